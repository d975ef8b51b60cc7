#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tessera {

// The outcome of one echo request.
struct EchoResult {
    enum class Status {
        Reply,    // an echo reply came back within the time-out
        NoReply,  // nothing came back in time
        Error,    // the request could not be sent (bad address, no socket, no route)
    };
    Status status = Status::NoReply;
    std::size_t data_bytes = 0;  // data carried by the reply (Reply only)
    std::string error;           // the reason (Error only)
};

// Sends one ICMP echo request and waits for its reply. An interface so that
// tests and windows can use a fake peer instead of the network.
class EchoClient {
public:
    virtual ~EchoClient() = default;
    // `address` is a dotted IPv4 address; no name lookup is done. `cancel`,
    // when given and set from another thread, ends the wait for the reply
    // early (within about 10 ms) as NoReply.
    virtual EchoResult echo(const std::string& address, std::chrono::milliseconds timeout,
                            const std::atomic<bool>* cancel) = 0;
};

// IPv4 ICMP echo over the operating system: an unprivileged ICMP datagram
// socket where the system allows it, a raw ICMP socket otherwise. A reply
// counts only when it comes from the address asked, answers this request and
// echoes its data unchanged (and, on the raw kind, whose checksum the kernel
// leaves unchecked, when its checksum is right). Not shared between threads.
class IcmpEchoClient final : public EchoClient {
public:
    static constexpr std::size_t kPacketBytes = 1024;  // ICMP header and data

    IcmpEchoClient();
    ~IcmpEchoClient() override;
    IcmpEchoClient(const IcmpEchoClient&) = delete;
    IcmpEchoClient& operator=(const IcmpEchoClient&) = delete;

    EchoResult echo(const std::string& address, std::chrono::milliseconds timeout,
                    const std::atomic<bool>* cancel = nullptr) override;

    // Which kind of socket the client uses; None when neither could be opened
    // (then every echo is an Error naming the reason).
    enum class SocketKind { None, Datagram, Raw };
    SocketKind socket_kind() const { return kind_; }
    const std::string& open_error() const { return open_error_; }

private:
    int fd_ = -1;
    SocketKind kind_ = SocketKind::None;
    std::string open_error_;
    std::uint16_t identifier_ = 0;
    std::uint16_t sequence_ = 0;
};

}  // namespace tessera
