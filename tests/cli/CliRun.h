#pragma once

// Runs tessera-cli in-process with string streams, for the command tests.

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "ScratchDir.h"
#include "cli/Command.h"

namespace tessera::cli::test {

struct CliRun {
    int code;
    std::string out;
    std::string err;
};

// `args` as typed after the program name, `input` on standard input; the
// program folder is the temporary folder.
inline CliRun run_cli(const std::vector<std::string>& args, const std::string& input, int model = 5)
{
    std::istringstream in(input);
    std::ostringstream out, err;
    Io io{in, out, err};
    Context context;
    context.model = model;
    context.program_dir = std::filesystem::temp_directory_path();
    const int code = tessera::cli::run_cli(args, context, io);
    return {code, out.str(), err.str()};
}

inline CliRun run_cli(const std::vector<std::string>& args, int model = 5)
{
    return run_cli(args, std::string(), model);
}

// What a command wrote to a file, byte for byte ("" when there is no file).
using tessera::test::read_file;

// The lines of an output, without their line ends.
inline std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

}  // namespace tessera::cli::test
