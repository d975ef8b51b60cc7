#pragma once

#include <QMainWindow>

namespace tessera::ui {

// The program's main window for one model type.
class TFTesseraFirmWare final : public QMainWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFTesseraFirmWare)

public:
    explicit TFTesseraFirmWare(int model, QWidget* parent = nullptr);
    int model() const { return model_; }

private:
    int model_;
};

}  // namespace tessera::ui
