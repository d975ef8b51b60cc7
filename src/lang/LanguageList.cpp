#include "lang/LanguageList.h"

#include <algorithm>
#include <system_error>

namespace tessera {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kExtension = ".lng";

char fold(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool less_ignoring_case(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return fold(x) < fold(y); });
}

bool is_file(const fs::path& path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

}  // namespace

std::vector<std::string> list_languages(const fs::path& languageDir)
{
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(languageDir, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code status_ec;
        const fs::file_status status = it->status(status_ec);
        if (status_ec || !fs::is_regular_file(status))
            continue;
        if ((status.permissions() & fs::perms::owner_write) == fs::perms::none)
            continue;  // read-only
        const std::string file = it->path().filename().string();
        if (file.size() <= kExtension.size() || !file.ends_with(kExtension))
            continue;
        names.push_back(file.substr(0, file.size() - kExtension.size()));
    }
    // Ties (names equal but for case) keep a fixed order.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        if (less_ignoring_case(a, b))
            return true;
        if (less_ignoring_case(b, a))
            return false;
        return a < b;
    });
    return names;
}

std::optional<fs::path> language_flag(const fs::path& languageDir, const std::string& languageName)
{
    const fs::path own = languageDir / (languageName + ".bmp");
    if (is_file(own))
        return own;
    const fs::path fallback = languageDir / "DefaultFlag.bmp";
    if (is_file(fallback))
        return fallback;
    return std::nullopt;
}

std::string qt_language_code(std::string_view languageName)
{
    struct Known {
        std::string_view name;
        std::string_view code;
    };
    static constexpr Known kKnown[] = {
        {"deutsch", "de"}, {"german", "de"},          {"italiano", "it"},    {"italian", "it"},
        {"fran\xc3\xa7" "ais", "fr"}, {"francais", "fr"}, {"french", "fr"}, {"espa\xc3\xb1ol", "es"},
        {"espanol", "es"}, {"spanish", "es"},
    };
    std::string lower(languageName);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    for (const Known& known : kKnown)
        if (lower == known.name)
            return std::string(known.code);
    return {};
}

}  // namespace tessera
