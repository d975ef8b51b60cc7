/*
 * Lists serial devices by walking a sysfs directory, keeping entries whose name splits into a
 * known prefix plus a number and which have hardware behind them. The survivors are sorted and
 * returned as paths; no device node is opened or checked for existence.
 */
#include "platform/SerialPorts.h"

#include <algorithm>
#include <fstream>
#include <string_view>
#include <tuple>

namespace tessera {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPrefixes[] = {"ttyACM", "ttyS", "ttyUSB"};

// The kind and the number of a serial node name, or nothing for other names.
bool split_name(const std::string& name, std::string_view& prefix, unsigned long& number)
{
    for (std::string_view p : kPrefixes) {
        if (name.size() <= p.size() || name.compare(0, p.size(), p) != 0)
            continue;
        const std::string_view digits = std::string_view(name).substr(p.size());
        // The six-digit cap keeps std::stoul within range, so it cannot throw. A name such as
        // ttySAC0 matches ttyS but leaves "AC0", so it is refused here.
        if (digits.size() > 6 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        // The view points into kPrefixes, not into name, so it stays valid in the port list after
        // the caller's name string is gone.
        prefix = p;
        number = std::stoul(std::string(digits));
        return true;
    }
    return false;
}

// Whether hardware stands behind a terminal entry of sysfs.
bool has_hardware(const fs::path& entry)
{
    std::error_code ec;
    if (!fs::exists(entry / "device", ec))
        return false;
    // Serial-core ports report their UART type; 0 means no UART was found.
    std::ifstream type(entry / "type");
    long value = -1;
    // A missing or unreadable type file says nothing against the port, so the device link alone
    // decides.
    if (type >> value)
        return value != 0;
    return true;
}

}  // namespace

std::vector<std::string> serial_ports(const fs::path& sys_class_tty, const fs::path& dev_dir)
{
    struct Port {
        std::string_view prefix;
        unsigned long number;
        std::string path;
    };
    std::vector<Port> ports;
    std::error_code ec;
    fs::directory_iterator it(sys_class_tty, ec);
    // A missing directory gives an empty list, and an error midway ends the walk but keeps the
    // ports already found.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::string_view prefix;
        unsigned long number = 0;
        if (split_name(name, prefix, number) && has_hardware(it->path()))
            ports.push_back({prefix, number, (dev_dir / name).string()});
    }
    std::sort(ports.begin(), ports.end(), [](const Port& a, const Port& b) {
        return std::tie(a.prefix, a.number) < std::tie(b.prefix, b.number);
    });
    std::vector<std::string> out;
    out.reserve(ports.size());
    for (auto& port : ports)
        out.push_back(std::move(port.path));
    return out;
}

}  // namespace tessera
