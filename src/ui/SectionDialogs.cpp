#include "ui/SectionDialogs.h"

#include "ui/MainWindow.h"

namespace tessera::ui {

void plug_section_dialogs(TFTesseraFirmWare& window)
{
    // One line per dialog, in the order the windows are created at start-up:
    //   window.add_section_dialog<TFParGen>(SectionButton::SetCommunication);
    //   window.add_section_dialog<TFKNXAccess>(SectionButton::KnxAccess);
    // Actions that are not a plain dialog (compile then update dialog, EDS
    // and GSDML writers, Scan & Decode) go through set_section_action and
    // set_scan_decode_action.
    (void)window;
}

}  // namespace tessera::ui
