/*
 * Drives Ping_Device with a scripted echo client and a clock that moves only when a request is
 * made, so a check lasting over ten seconds runs at once. Each scripted answer adds its duration
 * to the clock that Ping_Device reads, which is how the overall time limit is reached. The last
 * test uses real ICMP against the loopback address and is skipped where no socket can be opened.
 */
#include "update/Ping.h"

#include <deque>
#include <gtest/gtest.h>

namespace tessera {
namespace {

// Time stands still until somebody adds to now; a loop waiting on this clock ends only if its echo
// client advances it.
class FakeClock final : public Clock {
public:
    std::uint64_t now_ms() const override { return now; }
    std::uint64_t now = 1000;
};

// A converter that answers from a script; each request takes `delay_ms` of the
// fake clock (the whole echo time-out when nothing comes back).
class ScriptedEcho final : public EchoClient {
public:
    // Must be given the same clock as Ping_Device, otherwise the requests would take no time from
    // its point of view.
    explicit ScriptedEcho(FakeClock& clock) : clock_(clock) {}

    EchoResult echo(const std::string& address, std::chrono::milliseconds timeout,
                    const std::atomic<bool>* cancel) override
    {
        addresses.push_back(address);
        cancel_seen = cancel;
        EXPECT_EQ(timeout, std::chrono::milliseconds(400));
        // The script is used up first, then the fallback answers for as long as requests keep
        // coming. An empty script therefore means a constant answer.
        EchoResult r = script.empty() ? fallback : script.front();
        if (!script.empty())
            script.pop_front();
        // Silence costs the full 400 ms; a reply or a send error costs 5 ms.
        clock_.now += r.status == EchoResult::Status::NoReply ? 400 : 5;
        return r;
    }

    std::deque<EchoResult> script;
    // Without any setup the converter stays silent.
    EchoResult fallback{EchoResult::Status::NoReply, 0, {}};
    std::vector<std::string> addresses;
    const std::atomic<bool>* cancel_seen = nullptr;

private:
    FakeClock& clock_;
};

// The second value is the amount of data in the reply. It separates this reply from the empty one
// below, which does not count as a success.
const EchoResult kReply{EchoResult::Status::Reply, 1016, {}};
const EchoResult kEmptyReply{EchoResult::Status::Reply, 0, {}};
const EchoResult kNoReply{EchoResult::Status::NoReply, 0, {}};

class PingTest : public ::testing::Test {
protected:
    // Declared before echo, which keeps a reference to it: members are built in this order and
    // destroyed in reverse.
    FakeClock clock;
    ScriptedEcho echo{clock};
};

// One reply is not enough; the check stops at the second success and does not use up the remaining
// time.
TEST_F(PingTest, ConverterThatAnswersNeedsTwoRequests)
{
    echo.fallback = kReply;
    const PingResult r = Ping_Device(echo, "192.168.2.205", clock);
    EXPECT_EQ(r.outcome, PingResult::Outcome::Found);
    EXPECT_EQ(r.entry(), 69);
    EXPECT_EQ(r.requests, 2);
    EXPECT_EQ(r.successes, 2);
}

TEST_F(PingTest, NoAnswerEndsAfterTheOverallTime)
{
    const PingResult r = Ping_Device(echo, "192.168.2.205", clock);
    EXPECT_EQ(r.outcome, PingResult::Outcome::NotFound);
    EXPECT_EQ(r.entry(), 70);
    // 400 ms per request; the check stops once more than 10 000 ms have passed.
    EXPECT_EQ(r.requests, 26);
    // After 25 requests exactly 10 000 ms have passed, which is not yet more than the limit, so a
    // 26th is sent and the check ends at 10 400 ms.
    EXPECT_EQ(clock.now - 1000, 26u * 400u);
}

TEST_F(PingTest, TheLastReplyDecides)
{
    // Late answers still find the device.
    echo.script = {kNoReply, kNoReply, kReply, kReply};
    EXPECT_EQ(Ping_Device(echo, "10.0.0.1", clock).outcome, PingResult::Outcome::Found);

    // A reply that carries no data is no success.
    ScriptedEcho empty(clock);
    empty.fallback = kEmptyReply;
    const PingResult r = Ping_Device(empty, "10.0.0.1", clock);
    EXPECT_EQ(r.outcome, PingResult::Outcome::NotFound);
    EXPECT_EQ(r.successes, 0);

    // One answer, then silence: the last recorded reply is no reply.
    ScriptedEcho once(clock);
    once.script = {kReply};
    EXPECT_EQ(Ping_Device(once, "10.0.0.1", clock).outcome, PingResult::Outcome::NotFound);
}

// The address is checked before the first request. The cases include an empty last part and a
// fifth part.
TEST_F(PingTest, InvalidAddressIsReportedWithoutSendingAnything)
{
    for (const char* joined : {"192.168.2.", "300.1.1.1", "1.2.3", "a.b.c.d", "...", "1.2.3.4.5"}) {
        SCOPED_TRACE(joined);
        const PingResult r = Ping_Device(echo, joined, clock);
        EXPECT_EQ(r.outcome, PingResult::Outcome::AddressError);
        EXPECT_EQ(r.entry(), 71);
        EXPECT_EQ(r.requests, 0);
    }
    EXPECT_TRUE(echo.addresses.empty());
}

// The client is handed the normalised form, without the blanks that Ping_Device accepts.
TEST_F(PingTest, RequestsGoToThePlainDottedAddress)
{
    echo.fallback = kReply;
    Ping_Device(echo, " 192 .168.2. 205", clock);
    ASSERT_FALSE(echo.addresses.empty());
    EXPECT_EQ(echo.addresses.front(), "192.168.2.205");
}

// A send error is not retried like a missing reply. The failed request is counted, hence 2, and
// its text is passed on in the result.
TEST_F(PingTest, SendFailureEndsTheCheckWithTheAddressError)
{
    echo.script = {kNoReply, EchoResult{EchoResult::Status::Error, 0, "Network is unreachable"}};
    const PingResult r = Ping_Device(echo, "10.0.0.1", clock);
    EXPECT_EQ(r.outcome, PingResult::Outcome::AddressError);
    EXPECT_EQ(r.requests, 2);
    EXPECT_EQ(r.error, "Network is unreachable");
}

TEST_F(PingTest, CancelEndsAfterTheRequestInProgress)
{
    // Set before the check begins, yet one request still goes out: the flag stops further
    // requests, not the first.
    std::atomic<bool> cancel{true};
    const PingResult r = Ping_Device(echo, "10.0.0.1", clock, &cancel);
    EXPECT_EQ(echo.cancel_seen, &cancel);  // the wait for the reply can be cut short too
    EXPECT_EQ(r.requests, 1);
    EXPECT_EQ(r.outcome, PingResult::Outcome::NotFound);
}

// The real echo client against this machine's loopback address.
TEST(PingLoopback, LocalHostIsFound)
{
    IcmpEchoClient client;
    // Whether ICMP sockets are permitted depends on the system and its settings, so their absence
    // skips the test instead of failing it.
    if (client.socket_kind() == IcmpEchoClient::SocketKind::None)
        GTEST_SKIP() << "this environment permits neither an unprivileged ICMP socket nor a raw one: "
                     << client.open_error();
    const SteadyClock clock;
    const PingResult r = Ping_Device(client, "127.0.0.1", clock);
    EXPECT_EQ(r.outcome, PingResult::Outcome::Found) << r.error;
    EXPECT_EQ(r.entry(), 69);
    EXPECT_EQ(r.successes, 2);
}

}  // namespace
}  // namespace tessera
