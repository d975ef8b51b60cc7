#include "cli/ConverterOptions.h"

#include <charconv>

#include "platform/Udp.h"

namespace tessera::cli {

std::optional<long> parse_number(std::string_view text, long low, long high)
{
    long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

bool is_converter_option(std::string_view option)
{
    return option == "--ip" || option == "--port" || option == "--local-port";
}

std::optional<std::string> take_converter_option(std::string_view option, const std::string& value,
                                                 ConverterOptions& options)
{
    if (option == "--ip") {
        if (!parse_ipv4(value))
            return value + ": not an IPv4 address (a.b.c.d)";
        options.ip = value;
    } else if (option == "--port") {
        const std::optional<long> n = parse_number(value, 1, 65535);
        if (!n)
            return "--port must be 1..65535";
        options.port = static_cast<std::uint16_t>(*n);
    } else {
        const std::optional<long> n = parse_number(value, 0, 65535);
        if (!n)
            return "--local-port must be 0..65535 (0: any free port)";
        options.local_port = static_cast<std::uint16_t>(*n);
    }
    return std::nullopt;
}

}  // namespace tessera::cli
