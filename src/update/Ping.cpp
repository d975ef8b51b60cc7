/*
 * Repeats echo requests to one address and condenses the replies into an outcome with a text-table
 * entry. The calling thread is blocked meanwhile; the cancel flag is the way to end it early from
 * another thread.
 */
#include "update/Ping.h"

#include "update/BootTCP.h"

namespace tessera {

int PingResult::entry() const
{
    switch (outcome) {
    case Outcome::Found: return 69;
    case Outcome::NotFound: return 70;
    case Outcome::AddressError: return 71;
    }
    return 71;
}

PingResult Ping_Device(EchoClient& client, std::string_view joined, const Clock& clock,
                       const std::atomic<bool>* cancel)
{
    PingResult result;
    const std::uint64_t start = clock.now_ms();

    // Nothing is sent to text that is not an address.
    const auto ip = Valid_IP(joined);
    if (!ip) {
        result.outcome = PingResult::Outcome::AddressError;
        result.error = "not a valid IPv4 address";
        return result;
    }
    result.address = ip->dotted();

    // The last reply recorded: 0 none yet, 1 a reply with data, 2 anything else.
    int ping = 0;
    do {
        const EchoResult echo = client.echo(result.address, kEchoTimeout, cancel);
        ++result.requests;
        if (echo.status == EchoResult::Status::Error) {
            result.outcome = PingResult::Outcome::AddressError;
            result.error = echo.error;
            return result;
        }
        // A reply without data counts like a timeout, but neither resets successes.
        ping = echo.status == EchoResult::Status::Reply && echo.data_bytes > 0 ? 1 : 2;
        if (ping == 1)
            ++result.successes;
        if (cancel && cancel->load())
            break;
    } while (result.successes < kPingSuccesses &&
             clock.now_ms() - start <= static_cast<std::uint64_t>(kPingOverall.count()));

    // The last reply decides, not the count: one good reply followed by silence until the time is
    // up gives NotFound with successes at 1. A cancelled check is judged the same way.
    result.outcome = ping == 1 ? PingResult::Outcome::Found : PingResult::Outcome::NotFound;
    return result;
}

}  // namespace tessera
