#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tessera::test {

// Puts the stub update program (tools/stub_update.cpp) where a test expects
// the real one.
inline void install_stub_update(const std::filesystem::path& program)
{
    std::filesystem::copy_file(std::filesystem::path(TESSERA_TOOLS_DIR) / "stub_update", program,
                               std::filesystem::copy_options::overwrite_existing);
}

// The arguments the stub recorded, one per line.
inline std::vector<std::string> recorded_arguments(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

}  // namespace tessera::test
