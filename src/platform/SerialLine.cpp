#include "platform/SerialLine.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

namespace tessera {

namespace {

struct BaudCode {
    int baud;
    speed_t code;
};
constexpr BaudCode kBauds[] = {{300, B300},   {600, B600},   {1200, B1200},   {2400, B2400},
                               {4800, B4800}, {9600, B9600}, {19200, B19200}, {38400, B38400}};

// The terminal's speed code of `baud`; nothing for a rate the line does not run at.
std::optional<speed_t> baud_code(int baud)
{
    for (const BaudCode& b : kBauds)
        if (b.baud == baud)
            return b.code;
    return std::nullopt;
}

// How long one write may wait for room in the driver's buffer before the
// line counts as failed; a request is a few dozen characters.
constexpr int kWriteWaitMs = 2000;

std::string system_reason(int error)
{
    return std::strerror(error);
}

// A pseudo-terminal's far end (UNIX 98 ptys, majors 136 to 143).
bool is_pseudo_terminal(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && major(st.st_rdev) >= 136 &&
           major(st.st_rdev) <= 143;
}

// Sets the line up. A pseudo-terminal carries no parity: the kernel drops the
// parity flag silently, and the C library reports that as EINVAL, although
// every other setting took.
bool set_line(int fd, const termios& tio)
{
    if (::tcsetattr(fd, TCSANOW, &tio) == 0)
        return true;
    if (errno != EINVAL || !is_pseudo_terminal(fd))
        return false;
    termios now{};
    return ::tcgetattr(fd, &now) == 0 && (now.c_cflag & CSIZE) == CS8 && (now.c_cflag & CREAD) != 0;
}

} // namespace

bool is_serial_baud(int baud)
{
    return baud_code(baud).has_value();
}

SerialPort::SerialPort()
{
    wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

SerialPort::~SerialPort()
{
    close();
    if (wake_fd_ >= 0)
        ::close(wake_fd_);
}

std::string SerialPort::open(const std::string& device, int baud)
{
    close();
    lost_.clear();
    const std::optional<speed_t> code = baud_code(baud);
    if (!code)
        return device + ": " + std::to_string(baud) + " baud is not one of 300 to 38400";
    // Non-blocking, so that a port waiting for carrier or a FIFO cannot hold
    // the open; never the controlling terminal, so a hang-up sends no signal.
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        if (e == ENOENT || e == ENODEV || e == ENXIO)
            return device + ": no such serial port";
        if (e == EBUSY)
            return device + ": busy, another program holds the port";
        if (e == EACCES || e == EPERM)
            return device + ": permission denied (the user must be in the port's group, usually dialout: "
                            "sudo usermod -aG dialout $USER, then log in again)";
        return device + ": cannot be opened: " + system_reason(e);
    }
    termios tio{};
    if (!::isatty(fd) || ::tcgetattr(fd, &tio) != 0) {
        ::close(fd);
        return device + ": not a terminal, so not a serial port";
    }
    // Another program holding the port with a lock, or this program twice.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        ::close(fd);
        if (e == EWOULDBLOCK)
            return device + ": busy, another program holds the port";
        return device + ": cannot be locked: " + system_reason(e);
    }
    if (::ioctl(fd, TIOCEXCL) != 0) {
        const int e = errno;
        ::close(fd);
        return device + ": cannot be opened for this program alone: " + system_reason(e);
    }
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARODD | CRTSCTS);
    tio.c_cflag |= CS8 | PARENB | CREAD | CLOCAL;
    tio.c_iflag &= ~static_cast<tcflag_t>(IGNPAR | PARMRK | IXON | IXOFF | IXANY);
    tio.c_iflag |= INPCK;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::cfsetispeed(&tio, *code) != 0 || ::cfsetospeed(&tio, *code) != 0 || !set_line(fd, tio)) {
        const int e = errno;
        ::close(fd);
        return device + ": cannot be set to " + std::to_string(baud) + " baud 8E1: " + system_reason(e);
    }
    ::tcflush(fd, TCIOFLUSH);
    fd_ = fd;
    device_ = device;
    return {};
}

void SerialPort::close()
{
    if (fd_ >= 0) {
        ::ioctl(fd_, TIOCNXCL);
        ::close(fd_);
    }
    fd_ = -1;
}

SerialRead SerialPort::lose(const std::string& why)
{
    if (lost_.empty())
        lost_ = device_ + ": " + why;
    return {SerialRead::Status::Lost, 0};
}

std::string SerialPort::write(std::span<const std::uint8_t> bytes)
{
    if (fd_ < 0)
        return "the serial port is not open";
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd_, POLLOUT, 0};
            if (::poll(&p, 1, kWriteWaitMs) > 0 && (p.revents & POLLOUT) != 0)
                continue;
            lose("the line takes no characters");
            return lost_;
        }
        lose(n < 0 ? system_reason(errno) : "the line takes no characters");
        return lost_;
    }
    return {};
}

SerialRead SerialPort::read(std::span<std::uint8_t> buffer, std::uint32_t timeout_ms)
{
    if (fd_ < 0)
        return {SerialRead::Status::Closed, 0};
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    const int timeout =
        timeout_ms > static_cast<std::uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(timeout_ms);
    const int ready = ::poll(fds, 2, timeout);
    if (ready < 0)
        return errno == EINTR ? SerialRead{SerialRead::Status::Timeout, 0} : lose(system_reason(errno));
    if ((fds[1].revents & POLLIN) != 0) {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t ignored = ::read(wake_fd_, &count, sizeof count);
        return {SerialRead::Status::Woken, 0};
    }
    if (ready == 0)
        return {SerialRead::Status::Timeout, 0};
    if ((fds[0].revents & POLLNVAL) != 0)
        return lose("the port was closed");
    // Characters still there are read before a hang-up counts.
    const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
    if (n > 0)
        return {SerialRead::Status::Bytes, static_cast<std::size_t>(n)};
    if (n < 0 && (errno == EAGAIN || errno == EINTR) && (fds[0].revents & (POLLHUP | POLLERR)) == 0)
        return {SerialRead::Status::Timeout, 0};
    // End of file or an error on a terminal: the device went away.
    return lose(n < 0 ? system_reason(errno) : "the port was hung up (unplugged?)");
}

void SerialPort::discard_input()
{
    if (fd_ >= 0)
        ::tcflush(fd_, TCIFLUSH);
}

void SerialPort::wake()
{
    if (wake_fd_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(wake_fd_, &one, sizeof one);
    }
}

} // namespace tessera
