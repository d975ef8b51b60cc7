#pragma once

// What the scan and wmbus commands share: reading their numbers and the
// converter's address and ports.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessera::cli {

// A decimal number within [low, high], the whole text; nothing otherwise.
std::optional<long> parse_number(std::string_view text, long low, long high);

// The converter options every command that talks to the converter takes.
struct ConverterOptions {
    std::string ip;
    std::optional<std::uint16_t> port;
    std::optional<std::uint16_t> local_port;
};

// True when `option` is one of --ip, --port, --local-port.
bool is_converter_option(std::string_view option);

// Takes the value of one of them into `options`; the reason when the value
// is not one the option takes.
std::optional<std::string> take_converter_option(std::string_view option, const std::string& value,
                                                 ConverterOptions& options);

}  // namespace tessera::cli
