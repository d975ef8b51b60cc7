#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tessera {

// The serial ports present, as device paths in dev_dir, sorted by kind and
// then by number (ttyS2 before ttyS10). Found from the kernel's list of
// terminals in sys_class_tty without opening any port: opening one raises
// DTR and RTS, which resets many attached boards. A ttyS*, ttyUSB* or ttyACM*
// entry counts when a device stands behind it; a ttyS* whose UART type is 0
// is a placeholder without hardware and does not.
std::vector<std::string> serial_ports(const std::filesystem::path& sys_class_tty = "/sys/class/tty",
                                      const std::filesystem::path& dev_dir = "/dev");

}  // namespace tessera
