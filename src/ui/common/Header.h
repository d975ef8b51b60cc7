#pragma once

#include <QFrame>

class QLabel;
class QHBoxLayout;

namespace tessera::ui {

// The coloured band at the top of the main window and of the dialogs: the
// model code (L_SW_Code) in large type and a description or heading line
// (L_SW_Desc) under it. Extra widgets (the main window's top-bar buttons) go
// on its right through trailing().
class HeaderBand final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HeaderBand)

public:
    explicit HeaderBand(QWidget* parent = nullptr);

    QLabel* L_SW_Code() const { return code_; }
    QLabel* L_SW_Desc() const { return desc_; }
    QHBoxLayout* trailing() const { return trailing_; }

private:
    QLabel* code_;
    QLabel* desc_;
    QHBoxLayout* trailing_;
};

}  // namespace tessera::ui
