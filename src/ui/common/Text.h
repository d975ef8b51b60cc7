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

// A caption for a button, check box or tab: "&" marks a keyboard shortcut
// there, so a text such as "Scan & Decode" is doubled to show as written.
inline QString qcaption(std::string_view text)
{
    QString caption = qtext(text);
    caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return caption;
}

}  // namespace tessera::ui
