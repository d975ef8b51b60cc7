#pragma once

#include <QColor>
#include <QIcon>

namespace tessera::ui {

// Simple line icons drawn at run time (no image files to ship).
enum class IconKind { Information, Options, Close, Scan };
QIcon drawn_icon(IconKind kind, const QColor& colour);

}  // namespace tessera::ui
