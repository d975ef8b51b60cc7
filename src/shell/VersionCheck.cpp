/*
 * Builds the maker's web addresses for a model and decides whether the version service offers
 * newer software. Check_Version forms the query, fetches it through the injected function and
 * passes the answer to is_newer_version, which compares both version texts as four-digit numbers.
 * Missing or unreadable data at any of these steps ends in false.
 */
#include "shell/VersionCheck.h"

#include <cctype>

#include "shell/CellNumber.h"
#include "shell/TextTrim.h"

namespace tessera {

namespace {

// Model types outside this range get an empty query address, which Check_Version takes as a reason
// not to ask.
bool is_maker_model(ModelType model) { return model >= 1 && model <= 15; }

}  // namespace

std::string version_query_url(ModelType model)
{
    if (!is_maker_model(model))
        return {};
    return std::string(kMakerWebHost) + "/home/download/GetversionSW.asp?nomesw=" +
           std::string(model_code(model));
}

std::string download_page_url(ModelType model)
{
    return std::string(kMakerWebHost) + "/Home/download/download.asp#" +
           model_download_anchor(model);
}

std::string home_page_url(ModelType model)
{
    const std::string query = model_web_query(model);
    return query.empty() ? std::string() : std::string(kMakerWebHost) + query;
}

int Conv_Version(std::string_view Ver_str)
{
    const std::size_t blank = Ver_str.find(' ');
    const std::string_view text =
        trimmed_text(blank == std::string_view::npos ? Ver_str : Ver_str.substr(blank + 1));
    if (text.size() < 5)
        return -1;
    // Position 1, the point, is skipped without being checked, and text after the fifth character
    // is ignored: "1.300b" gives 1300.
    const std::string digits{text[0], text[2], text[3], text[4]};
    // Digits only: a sign or a hexadecimal prefix among the four is no version.
    for (char c : digits)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return -1;
    return static_cast<int>(cell_integer_or(digits, -1));
}

bool is_newer_version(std::string_view answer, std::string_view local_version)
{
    // Trimming must come first: Conv_Version cuts at the first blank, so a leading one would leave
    // "VER." where the digits belong.
    const std::string_view body = trimmed_text(answer);
    std::string upper(body);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper.empty() || upper == "VER. 0.000")
        return false;
    const int local = Conv_Version(local_version);
    const int remote = Conv_Version(body);
    // Both must be readable. Without the test on `local`, its -1 would make every readable answer
    // look newer.
    return local >= 0 && remote >= 0 && remote > local;
}

bool Check_Version(ModelType model, const HttpGetFunction& get)
{
    const std::string url = version_query_url(model);
    // Calling an empty std::function would throw, so it is ruled out together with the empty
    // address.
    if (url.empty() || !get)
        return false;
    std::optional<std::string> answer;
    try {
        answer = get(url);
    } catch (const std::exception&) {
        return false;  // a failed request is no newer version
    }
    return answer && is_newer_version(*answer, model_version(model));
}

}  // namespace tessera
