#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace tessera::ui {

// Core texts are UTF-8.
inline QString qtext(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace tessera::ui
