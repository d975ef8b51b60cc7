#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "cli/Command.h"
#include "platform/ProgramDir.h"

#ifndef TESSERA_MODEL_TYPE
#define TESSERA_MODEL_TYPE 5
#endif

int main(int argc, char** argv)
{
    // A closed pipe is a failed write (exit 3), not a silent death by signal.
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> args(argv + 1, argv + argc);
    tessera::cli::Context context;
    context.model = TESSERA_MODEL_TYPE;
    const tessera::ProgramLocation location = tessera::locate_program(tessera::executable_dir());
    context.program_dir = location.program_dir;
    context.installed = location.installed;
    if (location.installed)
        tessera::seed_language_files(location.shipped_dir, location.program_dir / "LANGUAGE");
    tessera::cli::Io io{std::cin, std::cout, std::cerr};
    return tessera::cli::run_cli(args, context, io);
}
