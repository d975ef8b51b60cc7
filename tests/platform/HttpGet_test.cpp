/*
 * Runs http_get against small servers on the loopback address and checks when it yields a body and
 * when it yields nullopt. OneShotServer serves one connection from its own thread, and its
 * request() joins that thread before handing out what was received. Failures look alike to the
 * caller, so the tests for the time limit and the stop token also rely on elapsed time. The name
 * lookup test runs inside separate network and mount namespaces and is skipped where these cannot
 * be made.
 */
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/HttpGet.h"
#include "NetNamespace.h"
#include "ScratchDir.h"

#include <fstream>
#include <sys/mount.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace tessera;
using namespace std::chrono_literals;

namespace {

// A one-shot HTTP server on 127.0.0.1: accepts one connection, records the
// request head and sends the canned answer (or nothing, when told to stay silent).
class OneShotServer {
public:
    explicit OneShotServer(std::string answer, bool silent = false)
        : answer_(std::move(answer)), silent_(silent)
    {
        // Binding and listening happen before the constructor returns, so a client can connect at
        // once, even if the thread has not reached accept yet.
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel pick a free port; getsockname reads back which one, for url().
        addr.sin_port = 0;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(listener_, 1) != 0)
            throw std::runtime_error("cannot listen");
        socklen_t len = sizeof addr;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        // Started last, when the members that serve() uses are all set.
        thread_ = std::thread([this] { serve(); });
    }
    ~OneShotServer()
    {
        stop();
        ::close(listener_);
    }

    std::string url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // The request head, once the server has finished.
    const std::string& request()
    {
        // Call this after http_get has returned: stop() shuts the listener down, which could cut
        // off a connection still to be accepted. The join also makes the server thread's writes to
        // request_ visible here.
        stop();
        return request_;
    }

private:
    void stop()
    {
        // The flag ends the silent wait, and the shutdown wakes an accept that no client came for;
        // without both the join could hang. Calling stop() twice is fine, as the destructor does
        // after request(): the thread is then no longer joinable.
        done_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        if (thread_.joinable())
            thread_.join();
    }

    // Closing the connection at the end marks the end of a body sent without Content-Length.
    // MSG_NOSIGNAL keeps a client that has already hung up from ending the test process with
    // SIGPIPE.
    void serve()
    {
        const int fd = ::accept(listener_, nullptr, nullptr);
        if (fd < 0)
            return;
        char buf[1024];
        // The head may arrive in several pieces, so reading goes on until the blank line that ends
        // it, or until the peer closes or an error occurs.
        while (request_.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            request_.append(buf, static_cast<std::size_t>(n));
        }
        // Holding the connection open gives the client neither data nor an end of stream, so only
        // its own limit or a stop can end the request.
        if (silent_) {
            while (!done_)
                std::this_thread::sleep_for(10ms);
        } else {
            ::send(fd, answer_.data(), answer_.size(), MSG_NOSIGNAL);
        }
        ::close(fd);
    }

    std::string answer_;
    bool silent_;
    int listener_ = -1;
    unsigned short port_ = 0;
    std::string request_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

TEST(HttpGet, ReturnsTheBodyOfAnHttp10Request)
{
    OneShotServer server("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nVER. 1.300");
    const auto answer = http_get(server.url("/home/download/GetversionSW.asp?nomesw=SW24105"));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, "VER. 1.300");
    const std::string& head = server.request();
    // A match at position 0 means that the request line comes first, with path and query
    // unchanged.
    EXPECT_EQ(head.rfind("GET /home/download/GetversionSW.asp?nomesw=SW24105 HTTP/1.0\r\n", 0), 0u)
        << head;
}

TEST(HttpGet, EmptyBodyIsAnEmptyAnswer)
{
    // An empty string is a value and differs from nullopt, which stands for no answer.
    OneShotServer server("HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n");
    EXPECT_EQ(http_get(server.url("/")), std::optional<std::string>(""));
}

TEST(HttpGet, ErrorStatusIsNoAnswer)
{
    for (const char* status : {"404 Not Found", "500 Internal Server Error"}) {
        // The body looks like a usable version text, so only the status can be the reason for
        // refusing it.
        OneShotServer server(std::string("HTTP/1.0 ") + status + "\r\n\r\nVER. 9.999");
        EXPECT_EQ(http_get(server.url("/")), std::nullopt) << status;
    }
}

TEST(HttpGet, RedirectIsNotFollowed)
{
    // Unlike 404 and 500, a 302 counts as an answer: its own empty body comes back.
    OneShotServer server("HTTP/1.0 302 Found\r\nLocation: http://127.0.0.1:1/\r\n\r\n");
    EXPECT_EQ(http_get(server.url("/")), std::optional<std::string>(""));
}

TEST(HttpGet, RefusedConnectionIsNoAnswer)
{
    // A port that was just free: nothing listens there.
    unsigned short port = 0;
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port is left at 0, so the kernel picks one. The socket is closed without ever
        // listening, and a connection to that port is then refused.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        socklen_t len = sizeof addr;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        port = ntohs(addr.sin_port);
        ::close(fd);
    }
    EXPECT_EQ(http_get("http://127.0.0.1:" + std::to_string(port) + "/"), std::nullopt);
}

TEST(HttpGet, SilentServerTimesOut)
{
    OneShotServer server("", /*silent=*/true);
    EXPECT_EQ(http_get(server.url("/"), 300ms), std::nullopt);
}

// The steady clock is not moved by changes to the system time.
long long ms_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

TEST(HttpGet, StopEndsARequestThatWaitsForAnAnswer)
{
    OneShotServer server("", /*silent=*/true);
    std::stop_source stop;
    std::thread stopper([&stop] {
        std::this_thread::sleep_for(100ms);
        stop.request_stop();
    });
    const auto start = std::chrono::steady_clock::now();
    // A stop gives nullopt just as the time limit does, so the elapsed time below is what shows
    // that the stop took effect. 1 << 20 is the body limit, 1048576 bytes.
    EXPECT_EQ(http_get(server.url("/"), 30s, 1 << 20, stop.get_token()), std::nullopt);
    stopper.join();
    EXPECT_LT(ms_since(start), 10000);  // far less than the 30 s limit
}

// With a name server on the namespace's loopback that never answers, the time
// limit covers the name lookup: the call returns near it, not when the
// system's resolver gives up (about 10 s with its default two tries of 5 s).
TEST(HttpGet, TimeLimitCoversANameLookupThatNeverEnds)
{
    test::ScratchDir scratch("tessera-dns");
    const std::string resolv = (scratch.path() / "resolv.conf").string();
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before it is mounted over /etc/resolv.conf.
    std::ofstream(resolv) << "nameserver 127.0.0.1\noptions timeout:5 attempts:2\n";
    const int rc = test::run_in_network_namespace(
        [&resolv] {
            if (::mount(resolv.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0)
                return test::kNoNamespace;
            // A name server that takes every question and answers none.
            const int dns = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            // The socket is bound but not read. Questions queue up there; with no socket on port
            // 53 the kernel would report the port as unreachable and the lookup could fail early.
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            addr.sin_port = htons(53);
            if (dns < 0 || ::bind(dns, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
                return test::kNoNamespace;
            const auto start = std::chrono::steady_clock::now();
            const auto answer = http_get("http://version.tessera-test.invalid/", 1s);
            const long long took = ms_since(start);
            ::close(dns);
            // 4000 ms leaves slack above the 1 s limit and still lies well below the resolver's
            // own 10 s. The outcome travels back as the return code, which the test compares with
            // 0.
            if (answer || took > 4000) {
                std::fprintf(stderr, "lookup with a 1 s limit took %lld ms\n", took);
                return 1;
            }
            return 0;
        },
        /*own_mounts=*/true);
    if (rc == test::kNoNamespace)
        GTEST_SKIP() << "cannot create network and mount namespaces here";
    EXPECT_EQ(rc, 0);
}

TEST(HttpGet, OversizedBodyAndOtherSchemesAreRefused)
{
    {
        // 2000 bytes against a limit of 1000 must give nullopt, not the first 1000 bytes.
        OneShotServer server("HTTP/1.0 200 OK\r\n\r\n" + std::string(2000, 'x'));
        EXPECT_EQ(http_get(server.url("/"), 10s, 1000), std::nullopt);
    }
    EXPECT_EQ(http_get("file:///etc/hostname"), std::nullopt);
    EXPECT_EQ(http_get("not a url"), std::nullopt);
}

}  // namespace
