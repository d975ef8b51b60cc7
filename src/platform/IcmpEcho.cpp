#include "platform/IcmpEcho.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace tessera {

namespace {

constexpr std::uint8_t kEchoRequest = 8;
constexpr std::uint8_t kEchoReply = 0;
constexpr std::size_t kIcmpHeaderBytes = 8;
constexpr std::size_t kIpv4MinHeaderBytes = 20;
// The longest stretch a cancellable wait goes without looking at its flag.
constexpr std::chrono::milliseconds kCancelSlice{10};

std::uint16_t internet_checksum(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        sum += static_cast<std::uint32_t>(data[i] << 8 | data[i + 1]);
    if (size % 2)
        sum += static_cast<std::uint32_t>(data[size - 1] << 8);
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

std::uint16_t read_u16be(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

void write_u16be(std::uint8_t* p, std::uint16_t value)
{
    p[0] = static_cast<std::uint8_t>(value >> 8);
    p[1] = static_cast<std::uint8_t>(value & 0xFF);
}

}  // namespace

IcmpEchoClient::IcmpEchoClient()
{
    // The datagram kind needs no privilege where net.ipv4.ping_group_range
    // admits our group; the raw kind needs CAP_NET_RAW.
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd_ >= 0) {
        kind_ = SocketKind::Datagram;
    } else {
        const std::string datagram_error = std::strerror(errno);
        fd_ = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (fd_ >= 0) {
            kind_ = SocketKind::Raw;
        } else {
            open_error_ = "no ICMP socket permitted (datagram: " + datagram_error +
                          "; raw: " + std::strerror(errno) + ")";
        }
    }
    // A raw socket sees every echo reply on the machine: our identifier tells
    // ours apart. (The datagram kind's identifier is set by the kernel.)
    identifier_ = static_cast<std::uint16_t>((static_cast<unsigned>(::getpid()) ^
                                              reinterpret_cast<std::uintptr_t>(this) >> 4) &
                                             0xFFFF);
}

IcmpEchoClient::~IcmpEchoClient()
{
    if (fd_ >= 0)
        ::close(fd_);
}

EchoResult IcmpEchoClient::echo(const std::string& address, std::chrono::milliseconds timeout,
                                 const std::atomic<bool>* cancel)
{
    using Status = EchoResult::Status;
    if (fd_ < 0)
        return {Status::Error, 0, open_error_};

    sockaddr_in target{};
    target.sin_family = AF_INET;
    if (::inet_pton(AF_INET, address.c_str(), &target.sin_addr) != 1)
        return {Status::Error, 0, "not an IPv4 address: " + address};

    const std::uint16_t sequence = ++sequence_;
    std::vector<std::uint8_t> packet(kPacketBytes, 0);
    packet[0] = kEchoRequest;
    packet[1] = 0;
    write_u16be(&packet[4], identifier_);
    write_u16be(&packet[6], sequence);
    for (std::size_t i = kIcmpHeaderBytes; i < packet.size(); ++i)
        packet[i] = static_cast<std::uint8_t>(i & 0xFF);
    write_u16be(&packet[2], internet_checksum(packet.data(), packet.size()));

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    ssize_t sent;
    do {
        sent = ::sendto(fd_, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&target),
                        sizeof target);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0)
        return {Status::Error, 0, std::strerror(errno)};

    std::array<std::uint8_t, 65536> buffer{};
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || (cancel && cancel->load()))
            return {Status::NoReply, 0, {}};
        pollfd waiting{fd_, POLLIN, 0};
        const auto slice = cancel ? std::min(left, kCancelSlice) : left;
        const int ready = ::poll(&waiting, 1, static_cast<int>(slice.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return {Status::Error, 0, std::strerror(errno)};
        if (ready == 0)
            continue;  // the time-out (or the flag) is looked at above

        sockaddr_in from{};
        socklen_t from_size = sizeof from;
        const ssize_t got = ::recvfrom(fd_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from),
                                       &from_size);
        // A failed read (an interruption, or an ICMP error for our request
        // such as "unreachable" on the datagram kind) is no reply: keep waiting
        // until the time-out.
        if (got < 0)
            continue;
        const std::uint8_t* icmp = buffer.data();
        std::size_t icmp_size = static_cast<std::size_t>(got);
        if (kind_ == SocketKind::Raw) {
            if (icmp_size < kIpv4MinHeaderBytes)
                continue;
            const std::size_t ip_header = static_cast<std::size_t>(buffer[0] & 0x0F) * 4;
            if (ip_header < kIpv4MinHeaderBytes || icmp_size < ip_header)
                continue;
            icmp += ip_header;
            icmp_size -= ip_header;
        }
        if (icmp_size < kIcmpHeaderBytes || icmp[0] != kEchoReply)
            continue;
        if (from.sin_addr.s_addr != target.sin_addr.s_addr)
            continue;
        if (read_u16be(icmp + 6) != sequence)
            continue;
        if (kind_ == SocketKind::Raw && read_u16be(icmp + 4) != identifier_)
            continue;
        // The kernel checks the checksum of what reaches a datagram socket,
        // but hands raw sockets every packet as it came.
        if (kind_ == SocketKind::Raw && internet_checksum(icmp, icmp_size) != 0)
            continue;
        // A reply echoes the request's data: anything else answers no request of ours.
        if (icmp_size != packet.size() ||
            !std::equal(packet.begin() + kIcmpHeaderBytes, packet.end(), icmp + kIcmpHeaderBytes))
            continue;
        return {Status::Reply, icmp_size - kIcmpHeaderBytes, {}};
    }
}

}  // namespace tessera
