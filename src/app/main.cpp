#include <QApplication>

#include "ui/MainWindow.h"

#ifndef TESSERA_MODEL_TYPE
#define TESSERA_MODEL_TYPE 5
#endif

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    tessera::ui::TFTesseraFirmWare window(TESSERA_MODEL_TYPE);
    window.show();
    return QApplication::exec();
}
