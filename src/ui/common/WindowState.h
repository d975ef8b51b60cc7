#pragma once

// Window sizes and column widths remembered between runs, in a small state
// file of the program's own beside the settings ("TesseraWindows.ini"; the
// settings document "Tessera.xml" keeps its fixed content). A missing or
// unreadable file only means the windows open at their built-in sizes.

#include <QByteArray>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>
#include <filesystem>
#include <vector>

class QWidget;

namespace tessera::ui {

inline constexpr const char* kWindowStateFileName = "TesseraWindows.ini";
std::filesystem::path window_state_file(const std::filesystem::path& program_dir);

struct WindowState {
    QByteArray geometry;               // QWidget::saveGeometry()
    std::vector<std::vector<int>> widths;  // per table, per grid column
};

// Reads the state of the window named `name`; empty when none was saved.
WindowState read_window_state(const std::filesystem::path& file, const QString& name);
// Writes it; a file that cannot be written is left alone (nothing the user must act on).
void write_window_state(const std::filesystem::path& file, const QString& name, const WindowState& state);

// The largest size of `wanted` whose frame (`frame` around the client area)
// fits into the screen's available geometry.
QSize clamp_to_screen(QSize wanted, const QRect& available, const QMargins& frame);
// Resizes and moves `window` so that it lies within its screen's available geometry.
void fit_to_screen(QWidget& window);

}  // namespace tessera::ui
