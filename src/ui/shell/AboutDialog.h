#pragma once

#include <QDialog>

#include "ui/common/AppState.h"

namespace tessera::ui {

// The About box: the model's identity. Its captions are fixed, not translated.
class TFAbout final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFAbout)

public:
    explicit TFAbout(AppState& state, QWidget* parent = nullptr);

    void FormShow() {}
    void Set_Lang() {}  // nothing to translate

private:
    AppState& state_;
};

}  // namespace tessera::ui
