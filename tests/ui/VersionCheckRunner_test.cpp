/*
 * Checks that a background version check can be abandoned quickly and that its outcome comes back
 * as a signal. The first test points a real HTTP request at a local server that never replies,
 * then destroys the runner in mid-request. The second uses plain functions that return or throw,
 * and waits in the event loop for the result.
 */
#include "ui/shell/VersionCheckRunner.h"

#include <QSignalSpy>
#include <QTest>
#include <arpa/inet.h>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/HttpGet.h"

namespace tessera::ui {
namespace {

using namespace std::chrono_literals;

// A web server on 127.0.0.1 that takes connections (the kernel completes them)
// and never answers.
class SilentServer {
public:
    SilentServer()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof addr;
        // The port is left at 0, so bind picks a free one and getsockname must follow to read it
        // back for url().
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), size) != 0 || ::listen(fd_, 4) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &size) != 0)
            throw std::runtime_error("cannot listen on 127.0.0.1");
        port_ = ntohs(addr.sin_port);
    }
    ~SilentServer() { ::close(fd_); }
    // A copy would close the same descriptor a second time.
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
    int fd_ = -1;
    unsigned short port_ = 0;
};

TEST(VersionCheckRunner, ClosingDuringACheckDoesNotWaitForTheServer)
{
    SilentServer server;
    auto runner = std::make_unique<VersionCheckRunner>();
    QSignalSpy finished(runner.get(), &VersionCheckRunner::finished);
    // The address is captured by value because the task runs apart from this function; the stop
    // token is handed to the request so that it can be cut short.
    ASSERT_TRUE(runner->start([url = server.url()](std::stop_token stop) {
        return http_get(url, 30s, 1 << 20, stop).has_value();
    }));
    QTest::qWait(200);  // the request is under way
    EXPECT_TRUE(runner->running());

    const auto start = std::chrono::steady_clock::now();
    // Destroying the runner has to stop the request and must not emit finished.
    runner.reset();
    // Far less than the request's 30 s limit.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_EQ(finished.count(), 0);
}

TEST(VersionCheckRunner, ResultArrivesOnTheOwnersThreadAndAFailureIsNoNewerVersion)
{
    VersionCheckRunner runner;
    QSignalSpy finished(&runner, &VersionCheckRunner::finished);
    ASSERT_TRUE(runner.start([](std::stop_token) { return true; }));
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_FALSE(runner.running());

    ASSERT_TRUE(runner.start([](std::stop_token) -> bool { throw std::runtime_error("no network"); }));
    // No events are processed between the two starts, so the first task still occupies the runner
    // even if it has already thrown.
    EXPECT_FALSE(runner.start([](std::stop_token) { return true; }));  // one at a time
    ASSERT_TRUE(finished.wait(5000));
    // The spy keeps both signals, so entry 1 is the throwing task, reported as false.
    EXPECT_FALSE(finished.at(1).at(0).toBool());
}

}  // namespace
}  // namespace tessera::ui
