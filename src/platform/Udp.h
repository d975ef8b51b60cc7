#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tessera {

// An IPv4 address (host byte order) and a UDP port.
struct Ipv4Endpoint {
    std::uint32_t address = 0;
    std::uint16_t port = 0;

    bool operator==(const Ipv4Endpoint&) const = default;
};

// A dotted IPv4 address "a.b.c.d": four decimal numbers 0..255 of one to three
// digits, nothing else (no blanks, signs, names or shortened forms).
std::optional<std::uint32_t> parse_ipv4(std::string_view text);
std::string ipv4_text(std::uint32_t address);
inline bool is_loopback(std::uint32_t address) { return (address >> 24) == 127; }

// What one wait for a datagram gave.
struct UdpReceive {
    enum class Status {
        Datagram,  // `size` bytes from `from` are in the buffer
        Oversized, // a datagram longer than the buffer arrived and was dropped whole
        Timeout,   // nothing arrived in time
        Woken,     // wake() was called
        Error,     // the endpoint is not open or the system refused
    };
    Status status = Status::Timeout;
    std::size_t size = 0;
    Ipv4Endpoint from;
};

// A bound UDP endpoint. One thread sends and receives; wake() may be called
// from any thread at any time, also while the endpoint is closed.
class UdpTransport {
public:
    virtual ~UdpTransport() = default;

    // Binds `local_port` (0: any free port) on every interface, or on the
    // loopback interface only. Returns the reason on failure, empty on success.
    virtual std::string open(std::uint16_t local_port, bool loopback_only) = 0;
    virtual void close() = 0;
    // The port actually bound (0 while closed).
    virtual std::uint16_t local_port() const = 0;

    // Sends one datagram. Returns the reason on failure, empty on success.
    virtual std::string send(const Ipv4Endpoint& to, std::span<const std::uint8_t> bytes) = 0;

    // Waits up to `timeout_ms` for one datagram and copies it into `buffer`.
    // A timeout of 0 only looks at what is already queued.
    virtual UdpReceive receive(std::span<std::uint8_t> buffer, std::uint32_t timeout_ms) = 0;

    // Ends the current (or the next) receive wait early with Woken.
    virtual void wake() = 0;
};

// The operating system's UDP socket.
class UdpSocket final : public UdpTransport {
public:
    UdpSocket();
    ~UdpSocket() override;
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    std::string open(std::uint16_t local_port, bool loopback_only) override;
    void close() override;
    std::uint16_t local_port() const override { return port_; }
    std::string send(const Ipv4Endpoint& to, std::span<const std::uint8_t> bytes) override;
    UdpReceive receive(std::span<std::uint8_t> buffer, std::uint32_t timeout_ms) override;
    void wake() override;

private:
    int fd_ = -1;
    int wake_fd_ = -1; // eventfd, lives as long as the object
    std::uint16_t port_ = 0;
};

}  // namespace tessera
