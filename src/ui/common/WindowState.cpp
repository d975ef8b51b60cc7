#include "ui/common/WindowState.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QStringList>
#include <QWidget>
#include <algorithm>

namespace tessera::ui {

namespace {

// Before a window is first shown its frame is unknown: a title bar and borders of this size.
constexpr QMargins kAssumedFrame(8, 32, 8, 8);

}  // namespace

std::filesystem::path window_state_file(const std::filesystem::path& program_dir)
{
    return program_dir / kWindowStateFileName;
}

WindowState read_window_state(const std::filesystem::path& file, const QString& name)
{
    WindowState state;
    if (file.empty())
        return state;
    QSettings settings(QString::fromStdString(file.string()), QSettings::IniFormat);
    settings.beginGroup(name);
    state.geometry = settings.value(QStringLiteral("geometry")).toByteArray();
    const int tables = settings.beginReadArray(QStringLiteral("tables"));
    for (int t = 0; t < tables; ++t) {
        settings.setArrayIndex(t);
        std::vector<int> widths;
        const QStringList list = settings.value(QStringLiteral("widths")).toString().split(QLatin1Char(' '),
                                                                                            Qt::SkipEmptyParts);
        for (const QString& item : list) {
            bool ok = false;
            const int width = item.toInt(&ok);
            widths.push_back(ok ? width : 0);
        }
        state.widths.push_back(std::move(widths));
    }
    settings.endArray();
    settings.endGroup();
    return state;
}

void write_window_state(const std::filesystem::path& file, const QString& name, const WindowState& state)
{
    if (file.empty())
        return;
    QSettings settings(QString::fromStdString(file.string()), QSettings::IniFormat);
    settings.beginGroup(name);
    settings.setValue(QStringLiteral("geometry"), state.geometry);
    settings.beginWriteArray(QStringLiteral("tables"), static_cast<int>(state.widths.size()));
    for (std::size_t t = 0; t < state.widths.size(); ++t) {
        settings.setArrayIndex(static_cast<int>(t));
        QStringList list;
        for (int width : state.widths[t])
            list.append(QString::number(width));
        settings.setValue(QStringLiteral("widths"), list.join(QLatin1Char(' ')));
    }
    settings.endArray();
    settings.endGroup();
    settings.sync();
}

QSize clamp_to_screen(QSize wanted, const QRect& available, const QMargins& frame)
{
    const int width = available.width() - frame.left() - frame.right();
    const int height = available.height() - frame.top() - frame.bottom();
    return QSize(std::max(1, std::min(wanted.width(), width)), std::max(1, std::min(wanted.height(), height)));
}

void fit_to_screen(QWidget& window)
{
    QScreen* screen = window.screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    QMargins frame = kAssumedFrame;
    if (window.isVisible()) {
        const QRect outer = window.frameGeometry();
        const QRect inner = window.geometry();
        frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    }
    const QSize size = clamp_to_screen(window.size(), available, frame);
    if (size != window.size())
        window.resize(size);
    // Keep the whole frame on the screen.
    QPoint at = window.pos();
    const int right_limit = available.right() + 1 - size.width() - frame.right() - frame.left();
    const int bottom_limit = available.bottom() + 1 - size.height() - frame.bottom() - frame.top();
    at.setX(std::clamp(at.x(), available.left(), std::max(available.left(), right_limit)));
    at.setY(std::clamp(at.y(), available.top(), std::max(available.top(), bottom_limit)));
    if (at != window.pos())
        window.move(at);
}

}  // namespace tessera::ui
