#include "lang/LangStrings.h"

namespace tessera {

// Placeholder until the full table of English texts is in place.
std::string_view english_default(int /*index*/)
{
    return " ";
}

}  // namespace tessera
