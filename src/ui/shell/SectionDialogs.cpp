#include "ui/shell/SectionDialogs.h"

#include "compiler/ImageBuilder.h"
#include "ui/update/BootTCPDialog.h"
#include "ui/tables/CANFrameDialogs.h"
#include "ui/tables/CANopenDialogs.h"
#include "ui/tables/DNetDialog.h"
#include "ui/tables/DefOffsetDialog.h"
#include "ui/tables/J1939FrameDialogs.h"
#include "ui/tables/DMXDefValDialog.h"
#include "ui/tables/KNXAccessDialog.h"
#include "ui/shell/MainWindow.h"
#include "ui/mbus/MeterBusDialog.h"
#include "ui/tables/ModbusAccessDialogs.h"
#include "ui/shell/ParGenDialog.h"
#include "ui/mbus/ScanDecodeDialog.h"
#include "ui/descriptors/ProfinetFileNameDialog.h"

namespace tessera::ui {

void plug_section_dialogs(TFTesseraFirmWare& window)
{
    // "Update Device": compile and write the bank file(s), then the update
    // dialog. A document that cannot be read ends the action in the general
    // error box, and the update dialog is not shown.
    TFBootTCP& boot = window.create_dialog<TFBootTCP>();
    window.set_section_action(SectionButton::UpdateDevice, [&window, &boot] {
        AppState& state = window.state();
        // While an update program runs, the bank file it transfers is left
        // alone: the dialog opens on that run instead.
        if (boot.update_running()) {
            show_modal(state, boot);
            return;
        }
        const compiler::CompileResult result = compiler::compile_project(state.model, state.project);
        if (!result.ok()) {
            state.boxes.error(&window, result.error_text());
            return;
        }
        // Nodes the image leaves out are named before the device is updated.
        if (!result.warnings.empty()) {
            std::string text;
            for (const Message& warning : result.warnings)
                text += (text.empty() ? "" : "\n") + warning.text(state.lang);
            state.boxes.warning(&window, text);
        }
        show_modal(state, boot);
    });

    // "Scan & Decode" of the M-Bus models (the main window has asked about
    // an existing network). The window owns the scan engine and its thread.
    if (is_mbus_model(window.state().model)) {
        TFScanDecode& scan = window.create_dialog<TFScanDecode>();
        window.set_scan_decode_action([&window, &scan] {
            AppState& state = window.state();
            scan.XML_Code_Dev = 15;
            scan.FileName_MBus = state.project.file(SectionFile::MBus);
            scan.Form_Type = 1;
            show_modal(state, scan);
        });
    }

    // One line per section dialog, in the order of the step buttons.
    window.add_section_dialog<TFParGen>(SectionButton::SetCommunication);
    window.add_section_dialog<TFKNXAccess>(SectionButton::KnxAccess);
    window.add_section_dialog<TFReceiveCAN>(SectionButton::ReceiveFramesCan);
    window.add_section_dialog<TFTransmitCAN>(SectionButton::SendFramesCan);
    window.add_section_dialog<TFSet_SDO_Server_Access>(SectionButton::SetSdoServer);
    window.add_section_dialog<TFSet_SDO_Client_Access>(SectionButton::SetSdoClient);
    window.add_section_dialog<TFSet_PDO_Access>(SectionButton::SetPdoAccess);
    window.set_section_action(SectionButton::EdsFile, [&window] { Build_EDS_File(window.state(), &window); });
    window.add_section_dialog<TFSetAccess>(SectionButton::SetAccessModbus);
    window.add_section_dialog<TFModbus_TCP_Master_Set_Access>(SectionButton::SetAccessModbusTcp);
    window.add_section_dialog<TFDNet>(SectionButton::DeviceNetNetwork);
    window.add_section_dialog<TFDefOffset>(SectionButton::DeviceNetOffset);
    window.add_section_dialog<TFReceiveJ1939>(SectionButton::ReceiveFramesJ1939);
    window.add_section_dialog<TFTransmitJ1939>(SectionButton::SendFramesJ1939);
    window.add_section_dialog<TFDMXDefVal>(SectionButton::DmxDefaultValue);
    TFProfinetFileName& profinet = window.create_dialog<TFProfinetFileName>();
    window.set_section_action(SectionButton::ProfinetXml,
                              [&window, &profinet] { PROFINET_XML(window.state(), &window, profinet); });
    if (is_mbus_model(window.state().model)) {
        // A network document that cannot be read is reported and the editor stays closed.
        TFMeter_Bus& mbus = window.create_dialog<TFMeter_Bus>();
        window.set_section_action(SectionButton::MBus, [&window, &mbus] {
            if (mbus.FormShow())
                run_dialog(window.state(), mbus);
        });
    }
}

}  // namespace tessera::ui
