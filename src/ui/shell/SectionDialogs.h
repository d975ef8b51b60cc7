#pragma once

namespace tessera::ui {

class TFTesseraFirmWare;

// Creates the section dialogs of the model once and plugs each into its step
// button; called at the end of the main window's construction, after the
// project dialogs, options and About box.
void plug_section_dialogs(TFTesseraFirmWare& window);

}  // namespace tessera::ui
