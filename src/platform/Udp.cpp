/*
 * Converts IPv4 addresses between text and host-order integers, and wraps a UDP socket whose
 * blocking receive can be interrupted. The socket lives from open to close, while an eventfd made
 * in the constructor lasts as long as the object. receive polls both descriptors, and wake makes
 * the second one readable. open and send report failure as a non-empty string; receive reports
 * through its status.
 */
#include "platform/Udp.h"

#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tessera {

std::optional<std::uint32_t> parse_ipv4(std::string_view text)
{
    std::uint32_t address = 0;
    std::size_t pos = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (pos >= text.size() || text[pos] != '.')
                return std::nullopt;
            ++pos;
        }
        unsigned value = 0;
        std::size_t digits = 0;
        // Stopping at a fourth digit keeps value from overflowing on long input and still lets the
        // check below reject the part. Leading zeros are read as decimal, so "010" is 10.
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 4) {
            value = value * 10 + static_cast<unsigned>(text[pos] - '0');
            ++pos;
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255)
            return std::nullopt;
        address = address << 8 | value;
    }
    if (pos != text.size())
        return std::nullopt;
    return address;
}

std::string ipv4_text(std::uint32_t address)
{
    return std::to_string(address >> 24) + '.' + std::to_string(address >> 16 & 0xFF) + '.' +
           std::to_string(address >> 8 & 0xFF) + '.' + std::to_string(address & 0xFF);
}

// The eventfd is non-blocking, so neither draining it in receive nor writing to it in wake can
// stall.
UdpSocket::UdpSocket() { wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

UdpSocket::~UdpSocket()
{
    close();
    if (wake_fd_ >= 0)
        ::close(wake_fd_);
}

std::string UdpSocket::open(std::uint16_t local_port, bool loopback_only)
{
    // Any earlier socket is dropped first, so a failed open leaves the object closed rather than
    // on its old port.
    close();
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return std::string("no UDP socket: ") + std::strerror(errno);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(local_port);
    local.sin_addr.s_addr = htonl(loopback_only ? INADDR_LOOPBACK : INADDR_ANY);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        const std::string reason = std::string("UDP port ") + std::to_string(local_port) +
                                   " cannot be bound: " + std::strerror(errno);
        ::close(fd);
        return reason;
    }
    // Reading the bound address back yields the real port when local_port is 0 and the kernel
    // picked one.
    socklen_t length = sizeof local;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
    fd_ = fd;
    port_ = ntohs(local.sin_port);
    return {};
}

void UdpSocket::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    port_ = 0;
}

std::string UdpSocket::send(const Ipv4Endpoint& to, std::span<const std::uint8_t> bytes)
{
    if (fd_ < 0)
        return "the UDP endpoint is not open";
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(to.port);
    peer.sin_addr.s_addr = htonl(to.address);
    // The socket is non-blocking, so a full send buffer comes back as an error instead of a wait.
    const ssize_t sent = ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&peer),
                                  sizeof peer);
    if (sent < 0)
        return std::string("UDP send to ") + ipv4_text(to.address) + ':' + std::to_string(to.port) +
               " failed: " + std::strerror(errno);
    return {};
}

UdpReceive UdpSocket::receive(std::span<std::uint8_t> buffer, std::uint32_t timeout_ms)
{
    UdpReceive result;
    if (fd_ < 0) {
        result.status = UdpReceive::Status::Error;
        return result;
    }
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    // poll takes a signed int and treats negatives as no time limit, so large values are clamped:
    // 3000000000 becomes 2147483647 ms.
    const int wait = timeout_ms > INT_MAX ? INT_MAX : static_cast<int>(timeout_ms);
    const int ready = ::poll(fds, wake_fd_ >= 0 ? 2 : 1, wait);
    if (ready < 0) {
        // A signal shows up as Timeout before the full time has passed, so a caller that needs an
        // exact deadline must keep its own clock.
        result.status = errno == EINTR ? UdpReceive::Status::Timeout : UdpReceive::Status::Error;
        return result;
    }
    // Wake-ups are looked at before data. A datagram that arrived at the same moment stays queued
    // in the kernel for the next call.
    if (wake_fd_ >= 0 && (fds[1].revents & POLLIN)) {
        std::uint64_t count = 0;
        // Reading resets the counter to zero, so several wake calls before this point produce a
        // single Woken result.
        [[maybe_unused]] const ssize_t n = ::read(wake_fd_, &count, sizeof count);
        result.status = UdpReceive::Status::Woken;
        return result;
    }
    if (!(fds[0].revents & POLLIN)) {
        result.status = UdpReceive::Status::Timeout;
        return result;
    }
    sockaddr_in peer{};
    socklen_t peer_length = sizeof peer;
    // MSG_TRUNC makes the call return the datagram's real length, so a
    // datagram that did not fit is recognised and dropped rather than cut.
    const ssize_t n = ::recvfrom(fd_, buffer.data(), buffer.size(), MSG_TRUNC,
                                 reinterpret_cast<sockaddr*>(&peer), &peer_length);
    if (n < 0) {
        // Readiness from poll is no guarantee that a datagram can still be read; the non-blocking
        // socket then gives EAGAIN here instead of hanging.
        result.status = (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? UdpReceive::Status::Timeout
                                                                                      : UdpReceive::Status::Error;
        return result;
    }
    result.from = {ntohl(peer.sin_addr.s_addr), ntohs(peer.sin_port)};
    // The sender is already filled in, but size is left unset and the buffer holds the start of
    // the dropped datagram. An empty datagram passes this test and is delivered with size 0.
    if (static_cast<std::size_t>(n) > buffer.size()) {
        result.status = UdpReceive::Status::Oversized;
        return result;
    }
    result.status = UdpReceive::Status::Datagram;
    result.size = static_cast<std::size_t>(n);
    return result;
}

void UdpSocket::wake()
{
    if (wake_fd_ < 0)
        return;
    // The count stays in the eventfd until a receive drains it, so a wake sent while nobody is
    // waiting ends the next receive at once, even after a close and reopen.
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_fd_, &one, sizeof one);
}

}  // namespace tessera
