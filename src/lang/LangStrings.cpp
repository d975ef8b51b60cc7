#include "lang/LangStrings.h"

namespace tessera {

void LangStrings::build_defaults()
{
    for (int i = 0; i < kCount; ++i)
        entries_[static_cast<std::size_t>(i)] = std::string(english_default(i));
}

const std::string& LangStrings::operator[](int index) const
{
    static const std::string empty;
    if (index < 0 || index >= kCount)
        return empty;
    return entries_[static_cast<std::size_t>(index)];
}

void LangStrings::set(int index, std::string text)
{
    if (index >= 0 && index < kCount)
        entries_[static_cast<std::size_t>(index)] = std::move(text);
}

}  // namespace tessera
