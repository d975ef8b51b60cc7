#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "lang/LangStrings.h"

namespace tessera {

// A user-visible message as the pieces it is concatenated from: text-table
// entries (fetched when the message is shown, so it follows the current
// language) and literal values such as a row number or a limit.
class Message final {
public:
    Message() = default;
    explicit Message(int entry) { parts_.emplace_back(entry); }

    Message& entry(int index)
    {
        parts_.emplace_back(index);
        return *this;
    }
    Message& value(std::string text)
    {
        parts_.emplace_back(std::move(text));
        return *this;
    }
    Message& value(long long number) { return value(std::to_string(number)); }

    std::string text(const LangStrings& strings) const
    {
        std::string out;
        for (const auto& part : parts_) {
            if (const int* index = std::get_if<int>(&part))
                out += strings[*index];
            else
                out += std::get<std::string>(part);
        }
        return out;
    }

    // The entry numbers, in order (for tests that check which entries a message uses).
    std::vector<int> entries() const
    {
        std::vector<int> out;
        for (const auto& part : parts_)
            if (const int* index = std::get_if<int>(&part))
                out.push_back(*index);
        return out;
    }

    bool operator==(const Message&) const = default;

private:
    std::vector<std::variant<int, std::string>> parts_;
};

// A check's verdict: empty when everything passed, else the first failure.
using CheckResult = std::optional<Message>;

}  // namespace tessera
