#include "platform/SerialPorts.h"

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <tuple>

#include <fcntl.h>
#include <unistd.h>

namespace tessera {

namespace {

constexpr std::string_view kPrefixes[] = {"ttyACM", "ttyS", "ttyUSB"};

// The kind and the number of a serial node name, or nothing for other names.
bool split_name(const std::string& name, std::string_view& prefix, unsigned long& number)
{
    for (std::string_view p : kPrefixes) {
        if (name.size() <= p.size() || name.compare(0, p.size(), p) != 0)
            continue;
        const std::string_view digits = std::string_view(name).substr(p.size());
        if (digits.size() > 6 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        prefix = p;
        number = std::stoul(std::string(digits));
        return true;
    }
    return false;
}

}  // namespace

bool probe_serial_device(const std::filesystem::path& device)
{
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    // Present but in use, or not permitted for this user: still a port the
    // user may want to pick. A node without hardware behind it fails with
    // ENXIO or EIO and is left out.
    return errno == EACCES || errno == EBUSY || errno == EPERM;
}

std::vector<std::string> serial_ports(const std::filesystem::path& dev_dir,
                                      const SerialProbe& probe)
{
    struct Port {
        std::string_view prefix;
        unsigned long number;
        std::string path;
    };
    std::vector<Port> ports;
    std::error_code ec;
    std::filesystem::directory_iterator it(dev_dir, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::string_view prefix;
        unsigned long number = 0;
        if (!split_name(it->path().filename().string(), prefix, number))
            continue;
        if (probe && probe(it->path()))
            ports.push_back({prefix, number, it->path().string()});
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
