#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "lang/LangStrings.h"

namespace tessera {

// Where in a table a check failed: the table's grid name, the row (1-based, as
// the grid numbers it) and the grid column. Windows select that cell.
struct CellPlace {
    std::string table;
    int row = 0;
    int column = 0;
    bool operator==(const CellPlace&) const = default;
};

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

    // The cell the message is about (table checks); it never changes the text.
    Message& at(CellPlace place)
    {
        place_ = std::move(place);
        return *this;
    }
    const std::optional<CellPlace>& place() const { return place_; }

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

    // Two messages are equal when they read the same; the place is not compared.
    bool operator==(const Message& other) const { return parts_ == other.parts_; }

private:
    std::vector<std::variant<int, std::string>> parts_;
    std::optional<CellPlace> place_;
};

// A check's verdict: empty when everything passed, else the first failure.
using CheckResult = std::optional<Message>;

}  // namespace tessera
