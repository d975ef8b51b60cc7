#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

namespace tessera::test {

// Binds the UDP socket `fd` to a free port of 127.0.0.1; gives the port.
inline std::uint16_t bind_to_loopback(int fd)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    return ntohs(a.sin_port);
}

// Waits a moment (20 ms) for a datagram on `fd`, for the loop of a test peer
// that checks its stop flag in between; gives the datagram's length (0: none
// came) and its sender in `from`.
inline std::size_t receive_briefly(int fd, void* buffer, std::size_t size, sockaddr_in& from)
{
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0)
        return 0;
    socklen_t n = sizeof from;
    const ssize_t got = ::recvfrom(fd, buffer, size, 0, reinterpret_cast<sockaddr*>(&from), &n);
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

// A socket on 127.0.0.1 that takes datagrams and never answers: a converter
// that is not there.
struct SilentPeer {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    std::uint16_t port = bind_to_loopback(fd);
    SilentPeer() = default;
    ~SilentPeer() { ::close(fd); }
    SilentPeer(const SilentPeer&) = delete;
    SilentPeer& operator=(const SilentPeer&) = delete;
};

} // namespace tessera::test
