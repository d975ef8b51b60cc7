#include "cli/ConverterOptions.h"

#include <charconv>

#include "cli/PortHint.h"
#include "platform/SerialLine.h"
#include "platform/SerialPorts.h"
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

bool is_wired_bus_option(std::string_view option)
{
    return is_converter_option(option) || option == "--serial" || option == "--baud";
}

std::optional<std::string> take_converter_option(std::string_view option, const std::string& value,
                                                 ConverterOptions& options)
{
    if (option == "--ip") {
        if (!parse_ipv4(value))
            return value + ": not an IPv4 address (a.b.c.d)";
        options.ip = value;
    } else if (option == "--serial") {
        if (value.empty())
            return "--serial needs the serial port's device, e.g. /dev/ttyUSB0";
        options.serial = value;
    } else if (option == "--baud") {
        const std::optional<long> n = parse_number(value, 1, 1'000'000);
        if (!n || !is_serial_baud(static_cast<int>(*n)))
            return "--baud must be one of 300, 600, 1200, 2400, 4800, 9600, 19200, 38400";
        options.baud = static_cast<int>(*n);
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

std::optional<std::string> apply_wired_bus_options(const ConverterOptions& options, mbus::ScanSettings& settings)
{
    if (!options.ip.empty() && !options.serial.empty())
        return "--serial and --ip exclude each other: the bus is reached through one of them";
    if (options.ip.empty() && options.serial.empty())
        return "--ip (the converter) or --serial (a serial M-Bus master) is required";
    if (!options.serial.empty() && (options.port || options.local_port))
        return "--port and --local-port go with --ip, not with --serial";
    settings.Baudrate = options.baud.value_or(settings.Baudrate);
    if (!options.serial.empty()) {
        settings.Select_Hardware = mbus::shSerial;
        settings.ComPort = options.serial;
        return std::nullopt;
    }
    settings.Select_Hardware = mbus::shEthernet;
    settings.IP_Address = options.ip;
    settings.converter_port = options.port.value_or(settings.converter_port);
    settings.local_port = options.local_port.value_or(settings.local_port);
    return std::nullopt;
}

std::string transport_hint(const mbus::ScanSettings& settings, const std::string& start_error)
{
    if (settings.Select_Hardware != mbus::shSerial)
        return local_port_hint(start_error);
    std::string ports;
    for (const std::string& p : serial_ports())
        ports += (ports.empty() ? "" : ", ") + p;
    return "\nserial ports present: " + (ports.empty() ? std::string("none") : ports) +
           " (a USB adapter's lasting name is under /dev/serial/by-id/)";
}

std::optional<std::string> take_cut_after(const std::string& value, mbus::ScanSettings& settings)
{
    const std::optional<long> n = parse_number(value, 0, 250);
    if (!n)
        return "--cut-after must be 0..250";
    settings.Cut_After = static_cast<int>(*n);
    return std::nullopt;
}

}  // namespace tessera::cli
