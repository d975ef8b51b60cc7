#pragma once

// Keys the table windows take alike: undo and redo of their edits, and the
// page switches of a spreadsheet, from inside the grid. Internal to the table
// windows.

#include <QKeySequence>
#include <QList>
#include <QShortcut>

namespace tessera::ui::table_keys {

inline QList<QKeySequence> undo()
{
    return {QKeySequence(QKeySequence::Undo)};
}

// The platform's redo keys and Ctrl+Y, each once: the same keys on two
// shortcuts would make both ambiguous.
inline QList<QKeySequence> redo()
{
    const QKeySequence platform(QKeySequence::Redo);
    const QKeySequence ctrl_y(Qt::CTRL | Qt::Key_Y);
    QList<QKeySequence> keys;
    if (!platform.isEmpty())
        keys.append(platform);
    if (platform != ctrl_y)
        keys.append(ctrl_y);
    return keys;
}

// Ctrl+Tab and Ctrl+PgDn: the next page.
inline QList<QKeySequence> next_page()
{
    return {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)};
}

// Ctrl+Shift+Tab (which some platforms report as Ctrl+Backtab) and Ctrl+PgUp: the previous page.
inline QList<QKeySequence> previous_page()
{
    return {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_Backtab),
            QKeySequence(Qt::CTRL | Qt::Key_PageUp)};
}

// A shortcut of `owner` on `keys`, calling `handler`.
template <class Owner>
void add_shortcut(Owner* owner, const QKeySequence& keys, void (Owner::*handler)())
{
    auto* shortcut = new QShortcut(keys, owner);
    QObject::connect(shortcut, &QShortcut::activated, owner, handler);
}

// The same for each of `keys`.
template <class Owner>
void add_shortcuts(Owner* owner, const QList<QKeySequence>& keys, void (Owner::*handler)())
{
    for (const QKeySequence& k : keys)
        add_shortcut(owner, k, handler);
}

} // namespace tessera::ui::table_keys
