/*
 * Creates the main window and stores the model number it serves.
 */
#include "ui/MainWindow.h"

namespace tessera::ui {

TFTesseraFirmWare::TFTesseraFirmWare(int model, QWidget* parent) : QMainWindow(parent), model_(model)
{
}

}  // namespace tessera::ui
