#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace tessera {

// One HTTP/1.0 GET request. Returns the body as text, or nothing on any
// failure: no connection, an error status (400 and above), a body larger than
// max_body bytes, or no complete answer within `timeout`. Only http:// and
// https:// URLs are fetched; redirects are not followed. Blocks the calling
// thread: windows call it from a worker.
std::optional<std::string> http_get(const std::string& url,
                                    std::chrono::milliseconds timeout = std::chrono::seconds(10),
                                    std::size_t max_body = 1 << 20);

}  // namespace tessera
