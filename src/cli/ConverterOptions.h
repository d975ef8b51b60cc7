#pragma once

// What the commands that talk to the bus share: reading their numbers, the
// converter's address and ports, and the serial M-Bus master's port and the
// bus speed.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "mbus/MBusScanDecode.h"

namespace tessera::cli {

// A decimal number within [low, high], the whole text; nothing otherwise.
std::optional<long> parse_number(std::string_view text, long low, long high);

// The converter options every command that talks to the converter takes,
// and for the wired bus the serial master's instead.
struct ConverterOptions {
    std::string ip;
    std::optional<std::uint16_t> port;
    std::optional<std::uint16_t> local_port;
    std::string serial;       // --serial DEVICE
    std::optional<int> baud;  // --baud B
};

// True when `option` is one of --ip, --port, --local-port.
bool is_converter_option(std::string_view option);
// True for those and for --serial and --baud: the options of a command that
// reaches the wired bus through the converter or through a serial master.
bool is_wired_bus_option(std::string_view option);

// Takes the value of one of them into `options`; the reason when the value
// is not one the option takes.
std::optional<std::string> take_converter_option(std::string_view option, const std::string& value,
                                                 ConverterOptions& options);

// Checks that the options name one way to the wired bus (--ip or --serial,
// not both; the converter's ports only with --ip) and puts it into the
// transport fields of `settings` (hardware, address or device, ports, baud
// rate). The reason when they do not.
std::optional<std::string> apply_wired_bus_options(const ConverterOptions& options, mbus::ScanSettings& settings);

// --cut-after N: how many answer telegrams each meter is read for (0..250),
// into `settings`; the reason when N is not one of them.
std::optional<std::string> take_cut_after(const std::string& value, mbus::ScanSettings& settings);

// What to add to the message when the way to the wired bus does not open:
// for a serial master the ports present and where their lasting names are,
// for the converter the way out of a local port held by another program
// (local_port_hint).
std::string transport_hint(const mbus::ScanSettings& settings, const std::string& start_error);

}  // namespace tessera::cli
