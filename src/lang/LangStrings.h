#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace tessera {

// The indexed table of user-interface texts. Every caption and message is
// fetched from here by number at the moment it is shown.
class LangStrings final {
public:
    static constexpr int kCount = 1500;

    LangStrings() { build_defaults(); }

    // Resets every entry to the built-in English text.
    void build_defaults();

    // Out-of-range indexes yield an empty text rather than reading outside.
    const std::string& operator[](int index) const;
    void set(int index, std::string text);

private:
    std::array<std::string, kCount> entries_;
};

// The built-in English text of entry `index` (a single blank for spare entries).
std::string_view english_default(int index);

}  // namespace tessera
