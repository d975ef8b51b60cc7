#pragma once

#include <chrono>
#include <optional>
#include <stop_token>
#include <string>

namespace tessera {

// One HTTP/1.0 GET request. Returns the body as text, or nothing on any
// failure: no connection, an error status (400 and above), a body larger than
// max_body bytes, or no complete answer within `timeout` (name lookup
// included: a name server that never answers does not hold the caller
// beyond it). Only http:// and https:// URLs are fetched; redirects are not
// followed. Blocks the calling thread: windows call it from a worker, and a
// stop requested through `stop` ends the request early (within about a
// second) as a failure.
std::optional<std::string> http_get(const std::string& url,
                                    std::chrono::milliseconds timeout = std::chrono::seconds(10),
                                    std::size_t max_body = 1 << 20, std::stop_token stop = {});

}  // namespace tessera
