#include "editors/SectionCheck.h"

namespace tessera {

std::vector<SectionCheck> section_checks()
{
    // Each section editor adds its entry here, in work-step order.
    return {};
}

}  // namespace tessera
