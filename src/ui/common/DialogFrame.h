#pragma once

// The frame the small dialogs share: the header band across the top over the
// dialog's own body, and OK and Cancel at the bottom right.

#include <initializer_list>

class QDialog;
class QHBoxLayout;
class QLayout;
class QMargins;
class QPushButton;
class QVBoxLayout;

namespace tessera::ui {

class HeaderBand;

// OK and Cancel at the right of a row of their own. OK is the default button,
// so Enter in a field acts as OK; Cancel never becomes the default.
QHBoxLayout* ok_cancel_row(QPushButton* ok, QPushButton* cancel);

// The dialog's layout: the header band edge to edge, `body` under it with the
// body margins of the small dialogs (16, 12).
QVBoxLayout* header_over_body(QDialog* dialog, HeaderBand* header, QVBoxLayout* body, int body_stretch = 0);

// The dialog's layout with the header band edge to edge at the top; the
// caller adds what goes under it.
QVBoxLayout* under_header(QDialog* dialog, HeaderBand* header);

// `buttons` at the right of a row of their own, inside `margins`.
QHBoxLayout* buttons_at_right(const QMargins& margins, std::initializer_list<QPushButton*> buttons);

}  // namespace tessera::ui
