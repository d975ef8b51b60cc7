#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tessera {

// Whether a device node is a usable serial port: it can be opened for reading
// and writing, or exists but is busy or not ours to open.
using SerialProbe = std::function<bool(const std::filesystem::path& device)>;

// The probe on the real system: opens the node (without becoming its
// controlling terminal, without waiting for carrier) and closes it at once.
bool probe_serial_device(const std::filesystem::path& device);

// The serial ports present: the nodes ttyS*, ttyUSB* and ttyACM* of dev_dir
// that pass the probe, as full paths, sorted by kind and then by number
// (ttyS2 before ttyS10).
std::vector<std::string> serial_ports(const std::filesystem::path& dev_dir = "/dev",
                                      const SerialProbe& probe = probe_serial_device);

}  // namespace tessera
