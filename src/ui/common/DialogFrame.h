#pragma once

// The frame the small dialogs share: the header band across the top over the
// dialog's own body, and OK and Cancel at the bottom right.

class QDialog;
class QHBoxLayout;
class QLayout;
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

}  // namespace tessera::ui
