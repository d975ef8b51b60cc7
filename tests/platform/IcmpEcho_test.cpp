#include "platform/IcmpEcho.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <vector>

#include "NetNamespace.h"

namespace tessera {
namespace {

using namespace std::chrono_literals;

TEST(IcmpEcho, LoopbackAnswersWithTheRequestData)
{
    IcmpEchoClient client;
    if (client.socket_kind() == IcmpEchoClient::SocketKind::None)
        GTEST_SKIP() << "this environment permits neither an unprivileged ICMP socket nor a raw one: "
                     << client.open_error();
    for (int i = 0; i < 3; ++i) {
        const EchoResult r = client.echo("127.0.0.1", 400ms);
        ASSERT_EQ(r.status, EchoResult::Status::Reply) << r.error;
        EXPECT_EQ(r.data_bytes, IcmpEchoClient::kPacketBytes - 8);
    }
}

TEST(IcmpEcho, TextThatIsNotADottedAddressIsAnErrorWithoutLookup)
{
    IcmpEchoClient client;
    for (const char* address : {"localhost", "1.2.3", "", "127.0.0.1; rm -rf /"}) {
        const EchoResult r = client.echo(address, 400ms);
        EXPECT_EQ(r.status, EchoResult::Status::Error) << address;
        EXPECT_FALSE(r.error.empty());
    }
}

// How the forger answers an echo request.
enum class Forgery {
    Faithful,       // a proper reply
    BadChecksum,    // right identifier and sequence, data changed, checksum not
    OtherData,      // right identifier, sequence and checksum, other data
};

// The Internet checksum by its arithmetic rather than by folding carries:
// the one's complement sum of the 16-bit words is their plain sum modulo
// 0xFFFF (with 0xFFFF for a non-zero multiple), and the checksum is its
// complement.
std::uint16_t checksum(const std::uint8_t* data, std::size_t size)
{
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < size; ++i)
        total += i % 2 ? std::uint64_t{data[i]} : std::uint64_t{data[i]} << 8;
    const std::uint64_t ones_sum = total == 0 ? 0 : (total - 1) % 0xFFFF + 1;
    return static_cast<std::uint16_t>(0xFFFF - ones_sum);
}

// Answers every echo request on the namespace's loopback in its own way from
// a raw socket, while the kernel itself answers none.
class Forger {
public:
    explicit Forger(Forgery how) : how_(how)
    {
        fd_ = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (fd_ >= 0)
            thread_ = std::thread([this] { run(); });
    }
    ~Forger()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }

private:
    void run()
    {
        std::vector<std::uint8_t> buffer(65536);
        while (!stop_) {
            pollfd waiting{fd_, POLLIN, 0};
            if (::poll(&waiting, 1, 20) <= 0)
                continue;
            const ssize_t got = ::recv(fd_, buffer.data(), buffer.size(), 0);
            if (got < 20)
                continue;
            const std::size_t header = static_cast<std::size_t>(buffer[0] & 0x0F) * 4;
            if (static_cast<std::size_t>(got) < header + 8 || buffer[header] != 8)
                continue;  // only requests
            std::vector<std::uint8_t> reply(buffer.begin() + static_cast<long>(header), buffer.begin() + got);
            reply[0] = 0;
            reply[2] = reply[3] = 0;
            if (how_ == Forgery::OtherData)
                reply.back() ^= 0xFF;
            const std::uint16_t sum = checksum(reply.data(), reply.size());
            reply[2] = static_cast<std::uint8_t>(sum >> 8);
            reply[3] = static_cast<std::uint8_t>(sum & 0xFF);
            if (how_ == Forgery::BadChecksum)
                reply.back() ^= 0xFF;
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ::sendto(fd_, reply.data(), reply.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        }
    }

    Forgery how_;
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// In a namespace whose kernel answers no echo: whether each kind of forged
// reply counts as an answer, for the socket kind `datagram` selects.
int forged_replies_in_namespace(bool datagram)
{
    if (!test::set_net_sysctl("ipv4/icmp_echo_ignore_all", "1") ||
        !test::set_net_sysctl("ipv4/ping_group_range", datagram ? "0 2147483647" : "1 0"))
        return test::kNoNamespace;
    const struct {
        Forgery how;
        EchoResult::Status expected;
    } cases[] = {
        {Forgery::Faithful, EchoResult::Status::Reply},
        {Forgery::BadChecksum, EchoResult::Status::NoReply},
        {Forgery::OtherData, EchoResult::Status::NoReply},
    };
    int failures = 0;
    for (const auto& c : cases) {
        Forger forger(c.how);
        IcmpEchoClient client;
        const auto kind = datagram ? IcmpEchoClient::SocketKind::Datagram : IcmpEchoClient::SocketKind::Raw;
        if (!forger.ok() || client.socket_kind() != kind)
            return test::kNoNamespace;
        const EchoResult r = client.echo("127.0.0.1", 300ms);
        if (r.status != c.expected) {
            std::fprintf(stderr, "forgery %d on the %s kind: status %d, expected %d\n", static_cast<int>(c.how),
                         datagram ? "datagram" : "raw", static_cast<int>(r.status), static_cast<int>(c.expected));
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}

TEST(IcmpEcho, ForgedRepliesDoNotCountOnTheRawSocket)
{
    const int rc = test::run_in_network_namespace([] { return forged_replies_in_namespace(false); });
    if (rc == test::kNoNamespace)
        GTEST_SKIP() << "cannot create a network namespace with a raw ICMP socket here";
    EXPECT_EQ(rc, 0);
}

TEST(IcmpEcho, ReplyWithOtherDataDoesNotCountOnTheDatagramSocket)
{
    const int rc = test::run_in_network_namespace([] { return forged_replies_in_namespace(true); });
    if (rc == test::kNoNamespace)
        GTEST_SKIP() << "cannot create a network namespace with an ICMP datagram socket here";
    EXPECT_EQ(rc, 0);
}

TEST(IcmpEcho, CancelEndsTheWaitForAReply)
{
    const int rc = test::run_in_network_namespace([] {
        if (!test::set_net_sysctl("ipv4/icmp_echo_ignore_all", "1"))
            return test::kNoNamespace;
        IcmpEchoClient client;
        if (client.socket_kind() == IcmpEchoClient::SocketKind::None)
            return test::kNoNamespace;
        // Nobody answers: the whole time-out passes without the flag...
        auto start = std::chrono::steady_clock::now();
        if (client.echo("127.0.0.1", 200ms).status != EchoResult::Status::NoReply ||
            std::chrono::steady_clock::now() - start < 150ms) {
            std::fprintf(stderr, "unanswered echo did not wait for its time-out\n");
            return 1;
        }
        // ...and the flag, set from another thread, ends a long wait early.
        std::atomic<bool> cancel{false};
        std::thread canceller([&cancel] {
            std::this_thread::sleep_for(50ms);
            cancel = true;
        });
        start = std::chrono::steady_clock::now();
        const EchoResult r = client.echo("127.0.0.1", 20s, &cancel);
        const auto waited = std::chrono::steady_clock::now() - start;
        canceller.join();
        if (r.status != EchoResult::Status::NoReply || waited > 10s) {
            std::fprintf(stderr, "cancelled echo waited %lld ms\n",
                         static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count()));
            return 1;
        }
        return 0;
    });
    if (rc == test::kNoNamespace)
        GTEST_SKIP() << "cannot create a network namespace with an ICMP socket here";
    EXPECT_EQ(rc, 0);
}

}  // namespace
}  // namespace tessera
