#pragma once

// Runs tessera-cli in-process with string streams, for the command tests.

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Command.h"

namespace tessera::cli::test {

struct CliRun {
    int code;
    std::string out;
    std::string err;
};

// `args` as typed after the program name; the program folder is the temporary folder.
inline CliRun run_cli(const std::vector<std::string>& args, int model = 5)
{
    std::istringstream in;
    std::ostringstream out, err;
    Io io{in, out, err};
    Context context;
    context.model = model;
    context.program_dir = std::filesystem::temp_directory_path();
    const int code = tessera::cli::run_cli(args, context, io);
    return {code, out.str(), err.str()};
}

}  // namespace tessera::cli::test
