#include "ui/SectionDialogs.h"

#include "compiler/ImageBuilder.h"
#include "ui/BootTCPDialog.h"
#include "ui/CANFrameDialogs.h"
#include "ui/KNXAccessDialog.h"
#include "ui/MainWindow.h"
#include "ui/MeterBusDialog.h"
#include "ui/ParGenDialog.h"

namespace tessera::ui {

void plug_section_dialogs(TFTesseraFirmWare& window)
{
    // "Update Device": compile and write the bank file(s), then the update
    // dialog. A document that cannot be read ends the action in the general
    // error box, and the update dialog is not shown.
    TFBootTCP& boot = window.create_dialog<TFBootTCP>();
    window.set_section_action(SectionButton::UpdateDevice, [&window, &boot] {
        AppState& state = window.state();
        const compiler::CompileResult result = compiler::compile_project(state.model, state.project);
        if (!result.ok()) {
            state.boxes.error(&window, result.error_text());
            return;
        }
        show_modal(state, boot);
    });

    // One line per section dialog, in the order of the step buttons.
    window.add_section_dialog<TFParGen>(SectionButton::SetCommunication);
    window.add_section_dialog<TFKNXAccess>(SectionButton::KnxAccess);
    window.add_section_dialog<TFReceiveCAN>(SectionButton::ReceiveFramesCan);
    window.add_section_dialog<TFTransmitCAN>(SectionButton::SendFramesCan);
    if (is_mbus_model(window.state().model)) {
        // A network document that cannot be read is reported and the editor stays closed.
        TFMeter_Bus& mbus = window.create_dialog<TFMeter_Bus>();
        window.set_section_action(SectionButton::MBus, [&window, &mbus] {
            if (mbus.FormShow())
                run_dialog(window.state(), mbus);
        });
    }
    // Still to plug in as they land: the Modbus
    // tables (SetAccessModbus, SetAccessModbusTcp), CANopen/DeviceNet/
    // J1939/DMX dialogs; EdsFile (save dialog, then the EDS writer);
    // ProfinetXml (TFProfinetFileName, then the GSDML writer); Scan & Decode
    // through set_scan_decode_action.
}

}  // namespace tessera::ui
