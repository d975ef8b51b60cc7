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
    std::vector<std::string> args(argv + 1, argv + argc);
    tessera::cli::Context context;
    context.model = TESSERA_MODEL_TYPE;
    context.program_dir = tessera::executable_dir();
    tessera::cli::Io io{std::cin, std::cout, std::cerr};
    return tessera::cli::run_cli(args, context, io);
}
