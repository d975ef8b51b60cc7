#include "descriptors/ProfinetFileName.h"

#include <cstdio>

#include "shell/TextTrim.h"

namespace tessera {

namespace {

constexpr int kBadCharacter = 1164;
constexpr int kNameTooLong = 1165;
// The longest file name (in bytes) the usual file systems take.
constexpr std::size_t kMaxFileName = 255;

// Separators of both path styles, and what the file systems of the engineering
// tools' machines refuse in a name.
bool refused_in_name(unsigned char c)
{
    if (c < 0x20 || c == 0x7F)
        return true;
    switch (c) {
    case '/':
    case '\\':
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
        return true;
    default:
        return false;
    }
}

} // namespace

bool gsdml_applies(ModelType model)
{
    return model == 12 || model == 1012;
}

GsdmlNameParts gsdml_name_parts(ModelType model, std::chrono::local_seconds when)
{
    using namespace std::chrono;
    GsdmlNameParts parts;
    if (model == 12)
        parts.first = "GSDML-V2.31-Velmora-HD24112";
    else if (model == 1012)
        parts.first = "GSDML-V2.31-Halvyra-HD24112";

    const year_month_day date{floor<days>(when)};
    // Room for any value the three fields can hold (a year of 11 characters,
    // a month and a day of 10), not only for real dates, so that no date can
    // cut the name short.
    char digits[48];
    std::snprintf(digits, sizeof digits, "-%04d%02u%02u.xml", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    parts.last = digits;
    return parts;
}

CheckResult check_gsdml_user_part(const GsdmlNameParts& parts, std::string_view user_part)
{
    if (trimmed_text(user_part).empty()) // left out of the name
        return std::nullopt;
    for (const char c : user_part)
        if (refused_in_name(static_cast<unsigned char>(c)))
            return Message(kBadCharacter);
    if (gsdml_file_name(parts, user_part).size() > kMaxFileName)
        return Message(kNameTooLong);
    return std::nullopt;
}

std::string gsdml_file_name(const GsdmlNameParts& parts, std::string_view user_part)
{
    if (trimmed_text(user_part).empty())
        return parts.first + parts.last;
    if (user_part.front() == '_')
        return parts.first + std::string(user_part) + parts.last;
    return parts.first + "_" + std::string(user_part) + parts.last;
}

} // namespace tessera
