#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <string_view>

#include "platform/Clock.h"
#include "platform/IcmpEcho.h"

namespace tessera {

// The reachability check before an update: echo requests until two replies
// with data have come back or the overall time is up.
inline constexpr std::chrono::milliseconds kEchoTimeout{400};
inline constexpr std::chrono::milliseconds kPingOverall{10000};
inline constexpr int kPingSuccesses = 2;

struct PingResult {
    enum class Outcome {
        Found,         // the last reply carried data
        NotFound,      // no reply, or the last one carried no data
        AddressError,  // not a valid IPv4 address, or a request could not be sent
    };
    Outcome outcome = Outcome::NotFound;
    int requests = 0;
    int successes = 0;
    std::string address;  // the address the requests went to (dotted decimal)
    std::string error;    // AddressError: why

    // The text-table entry that reports the outcome: 69, 70 or 71.
    int entry() const;
};

// Checks `joined` (the four address fields joined with ".") with Valid_IP and,
// when it passes, sends echo requests to it until two replies carried data or
// more than kPingOverall has passed since the start. `cancel`, when set from
// another thread, ends the check at once, cutting short the wait for a reply.
PingResult Ping_Device(EchoClient& client, std::string_view joined, const Clock& clock,
                       const std::atomic<bool>* cancel = nullptr);

}  // namespace tessera
