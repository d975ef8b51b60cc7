#pragma once

#include <filesystem>

namespace tessera {

// The folder that holds the running executable.
std::filesystem::path executable_dir();

}  // namespace tessera
