/*
 * Fetches one URL into memory through libcurl, bounded by a time-out, a size limit and a stop
 * token. http_get blocks while curl calls back into append_body for data and stop_requested for
 * cancellation; both work on objects living in http_get's own frame. Every failure gives the same
 * empty result, with no reason attached.
 */
#include "platform/HttpGet.h"

#include <memory>
#include <mutex>

#include <curl/curl.h>

namespace tessera {

namespace {

struct Body {
    std::string text;
    std::size_t limit;
    bool too_long = false;
};

std::size_t append_body(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* body = static_cast<Body*>(user);
    const std::size_t bytes = size * count;
    // A body of exactly the limit passes: with a limit of 100 and 60 bytes held, 40 more fit and
    // 41 end the transfer.
    if (body->text.size() + bytes > body->limit) {
        body->too_long = true;
        return 0;  // makes curl stop with a write error
    }
    body->text.append(data, bytes);
    return bytes;
}

// Asked by curl during the transfer; non-zero makes it stop with an error.
int stop_requested(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<const std::stop_token*>(user)->stop_requested() ? 1 : 0;
}

void init_curl_once()
{
    static std::once_flag once;
    // Global set-up must not be raced by threads making their first request together, so call_once
    // lets one run it while the others wait.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

std::optional<std::string> http_get(const std::string& url, std::chrono::milliseconds timeout,
                                    std::size_t max_body, std::stop_token stop)
{
    init_curl_once();
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(),
                                                                    &curl_easy_cleanup);
    if (!curl)
        return std::nullopt;
    Body body{{}, max_body};
    CURL* h = curl.get();
    const long timeout_ms = static_cast<long>(timeout.count());
    // The chain stops at the first option curl refuses, and no request is then sent. Without
    // NOPROGRESS set to 0 curl would not call stop_requested. NOSIGNAL keeps curl from using
    // signals for time-outs, which matters with several threads.
    const bool set_ok =
        curl_easy_setopt(h, CURLOPT_URL, url.c_str()) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, timeout_ms) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, timeout_ms) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &append_body) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &body) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &stop_requested) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, &stop) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L) == CURLE_OK &&
        // A name lookup still running at the time-out is left to finish on its
        // own instead of being waited for when the handle is cleaned up.
        curl_easy_setopt(h, CURLOPT_QUICK_EXIT, 1L) == CURLE_OK;
    if (!set_ok)
        return std::nullopt;
    if (curl_easy_perform(h) != CURLE_OK || body.too_long)
        return std::nullopt;
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    // Redirects are not followed, so a 3xx answer passes this test and its own body is returned.
    if (status >= 400)
        return std::nullopt;
    // A member is not moved implicitly on return; without std::move the text would be copied.
    return std::move(body.text);
}

}  // namespace tessera
