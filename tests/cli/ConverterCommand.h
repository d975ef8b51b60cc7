#pragma once

// What the tests of the commands that talk to a converter share: the
// converter simulator, and the arguments that point a command at it.

#include <string>
#include <vector>

#include "CliProcess.h"
#include "CliRun.h"
#include "MbusSim.h"
#include "ScratchDir.h"

namespace tessera::cli::test {

using tessera::test::MbusSim;
using tessera::test::ScratchDir;

// `command` at the simulator on 127.0.0.1 from any local port, then the
// command's own `options`, then `more`.
inline std::vector<std::string> converter_args(const std::string& command, const MbusSim& sim,
                                               const std::vector<std::string>& options,
                                               const std::vector<std::string>& more)
{
    std::vector<std::string> args{command, "--ip", "127.0.0.1", "--port", std::to_string(sim.port()), "--local-port", "0"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

}  // namespace tessera::cli::test
