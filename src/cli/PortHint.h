#pragma once

#include <string>
#include <string_view>

namespace tessera::cli {

// What to add to a failure to open the local UDP port: the way out when
// another program (a converter simulator on this machine, a second scan)
// holds the port already. Empty for other failures.
inline std::string local_port_hint(std::string_view start_error)
{
    if (start_error.find("cannot be bound") == std::string_view::npos)
        return {};
    return "; another program holds it (a simulator on this machine?): --local-port 0 takes any free port";
}

} // namespace tessera::cli
