#include "platform/ProgramDir.h"

#include <system_error>

namespace tessera {

std::filesystem::path executable_dir()
{
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return std::filesystem::current_path();
    return self.parent_path();
}

}  // namespace tessera
