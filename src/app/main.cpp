// The desktop program for the built-in model type.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QScreen>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "compiler/ImageBuilder.h"
#include "compiler/ImageLayout.h"
#include "platform/HttpGet.h"
#include "platform/ProgramDir.h"
#include "shell/AtomicFile.h"
#include "shell/VersionCheck.h"
#include "ui/shell/AboutDialog.h"
#include "ui/common/AppState.h"
#include "knx/GroupAddressSource.h"
#include "ui/tables/CANFrameDialogs.h"
#include "ui/tables/KNXAccessDialog.h"
#include "ui/tables/KnxGroupImportDialog.h"
#include "ui/descriptors/InspectBankDialog.h"
#include "ui/shell/MainWindow.h"
#include "ui/mbus/MeterBusDialog.h"
#include "ui/shell/NewProjectDialog.h"
#include "mbus/RecordDecoder.h"
#include "ui/shell/OpenConfDialog.h"
#include "ui/descriptors/ProfinetFileNameDialog.h"
#include "ui/mbus/InsertKeyWirelessDialog.h"
#include "ui/mbus/ScanDecodeDialog.h"
#include "ui/mbus/WatchPanel.h"
#include "ui/shell/SoftOptionsDialog.h"
#include "ui/tables/TableDialog.h"

#ifndef TESSERA_MODEL_TYPE
#define TESSERA_MODEL_TYPE 5
#endif

namespace {

using tessera::ui::TFTesseraFirmWare;

bool has_display()
{
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
}

// Development aid for layout checks (scripts/screenshot.sh): after start-up,
// grab one window into a PNG and quit without touching the settings.
//   --screenshot FILE [main|options|about|new|open|mbus|mbus-var|mbus-last|setaccess|setaccess-write|
//                      dnet|offset|j1939rx|j1939tx|dmx|profinet|scan|scan-serial|scan-results|
//                      scan-wireless|scan-wireless-results|wireless-key|comm|knx|can-rx|can-tx|
//                      knx-import|knx-import-password|inspect|inspect-diff|inspect-bank2|watch]
// (mbus: the M-Bus network editor of the remembered project with its first
// node selected; mbus-var: the first variable of that node; mbus-last: the
// last node; setaccess: the Modbus master's table dialog, read page or write
// page; dnet, offset, j1939rx, j1939tx, comm (communication settings), knx
// (KNX access table): the section window opened from its step button over the
// remembered project; dmx: the DMX default values of the remembered project;
// profinet: the GSDML file-name dialog with a user part typed in), or any table
// dialog by its class name (TFSet_PDO_Access, ...), with "/2" for its second
// page; scan: the Scan & Decode window on its settings (scan-serial: with a
// serial M-Bus master chosen); scan-results: with two
// scanned meters; scan-wireless: its wireless settings; scan-wireless-results:
// two meters heard, one encrypted, the other's tree shown; wireless-key: the
// key dialog; can-rx, can-tx: the CAN frame tables over the remembered
// project, printing where they open; knx-import: the preview of a group-address
// import of the program folder's "group-addresses.csv" into the KNX table of
// the remembered project (knx-import-password: the password field a
// protected project file asks for first); inspect: the bank file window over the
// remembered project, compiled first (inspect-diff: compared with an edited
// copy; inspect-bank2: the M-Bus models' second bank); watch: the watch
// panel an hour into a watch of two meters
int take_screenshot(QApplication& app, TFTesseraFirmWare& window, const QString& file, const QString& which)
{
    window.show();
    QWidget* target = &window;
    if (which == QStringLiteral("options")) {
        window.options_dialog().FormShow();
        target = &window.options_dialog();
    } else if (which == QStringLiteral("about")) {
        target = window.findChild<tessera::ui::TFAbout*>();
    } else if (which == QStringLiteral("new")) {
        window.new_project_dialog().FormShow();
        target = &window.new_project_dialog();
    } else if (which == QStringLiteral("scan") || which == QStringLiteral("scan-results") ||
               which == QStringLiteral("scan-serial")) {
        auto* scan = window.findChild<tessera::ui::TFScanDecode*>();
        scan->FormShow();
        if (which == QStringLiteral("scan-serial"))
            scan->findChild<QComboBox*>(QStringLiteral("CB_HardwareType"))->setCurrentIndex(1);
        if (which == QStringLiteral("scan-results")) {
            // Two meters as a scan would list them.
            const std::uint8_t records[] = {0x04, 0x13, 0x40, 0xE2, 0x01, 0x00, 0x02, 0x5D, 0x3C, 0x11,
                                            0x04, 0x6D, 0x2D, 0x08, 0x0F, 0x36};
            const tessera::mbus::DecodeStamp stamp = tessera::mbus::decode_stamp(0);
            auto& slaves = window.state().scan_lists.wired;
            for (const std::uint16_t address : {3, 17}) {
                tessera::mbus::TSlave_MBus slave;
                slave.Primary_Addresss = address;
                slave.Secondary_Addresss = "1234567" + std::to_string(address % 10);
                slave.Manufacture = 1091;
                slave.descManufacture = "ABC";
                slave.Version = 2;
                slave.Medium = 7;
                tessera::mbus::decode_records(records, slave.List_Var, {stamp.date, stamp.time, "."});
                slaves.push_back(std::move(slave));
            }
            scan->show_results();
            scan->findChild<QTreeWidget*>()->topLevelItem(0)->setExpanded(true);
            scan->findChild<QTreeWidget*>()->topLevelItem(0)->child(0)->setExpanded(true);
        }
        target = scan;
    } else if (which.startsWith(QStringLiteral("scan-wireless")) || which == QStringLiteral("wireless-key")) {
        auto* scan = window.findChild<tessera::ui::TFScanDecode*>();
        scan->FormShow();
        scan->findChild<QComboBox*>(QStringLiteral("CB_ScanMethod"))->setCurrentIndex(1);
        target = scan;
        if (which == QStringLiteral("scan-wireless-results")) {
            // Two meters as a reception would list them.
            const std::uint8_t records[] = {0x0C, 0x13, 0x78, 0x56, 0x34, 0x12, 0x04, 0x6D, 0x2D, 0x08, 0x0F, 0x36};
            const tessera::mbus::DecodeStamp stamp = tessera::mbus::decode_stamp(0);
            auto& list = window.state().scan_lists.wireless;
            {
                auto guard = list.lock();
                for (const std::uint32_t address : {0x44332211u, 0x55332211u}) {
                    tessera::mbus::TSlave_wMBus slave;
                    slave.Message_Type = 0x44;
                    slave.LLA_Manufacturer = slave.ALA_Manufacturer = 0x0443;
                    slave.LLA_Manu_str = slave.ALA_Manu_str = "ABC";
                    slave.LLA_Address = slave.ALA_Address = address;
                    slave.LLA_Version = slave.ALA_Version = 1;
                    slave.LLA_DeviceType = slave.ALA_DeviceType = 7;
                    slave.RSSI = -82;
                    slave.DateTime = stamp.date + ' ' + stamp.time;
                    slave.Cripted = address == 0x55332211u;
                    if (!slave.Cripted)
                        tessera::mbus::decode_records(records, slave.List_Var, {stamp.date, stamp.time, "."});
                    list.list().push_back(std::move(slave));
                }
            }
            scan->show_wireless_results();
            scan->show_wireless_tree(0);
        } else if (which == QStringLiteral("wireless-key")) {
            auto& keys = scan->key_dialog();
            keys.FormShow();
            keys.findChild<QLineEdit*>(QStringLiteral("E_Key"))->setText(QStringLiteral("000102030405060708090A0B"));
            keys.show();
            target = &keys;
        }
    } else if (which == QStringLiteral("watch")) {
        // The watch panel an hour into a watch of two meters every 10 s: the
        // volume and flow temperature of meter 3, the volume of meter 17.
        static tessera::SteadyClock clock;
        static tessera::UdpSocket socket;
        tessera::mbus::ScanSettings s;
        s.Readout_Meters = {3, 17};
        auto* panel = new tessera::ui::TFWatchPanel(window.state(), clock, socket, s,
                                                    {{3, 0, "3", "Volume m3 (U0S0T0)", "m3", true},
                                                     {3, 1, "3", "Flow temperature °C (U0S0T0)", "°C", true},
                                                     {17, 0, "17", "Volume m3 (U0S0T0)", "m3", true}},
                                                    &window);
        const auto start = std::chrono::system_clock::now() - std::chrono::hours(1);
        for (int i = 0; i < 360; ++i) {
            for (const std::uint32_t meter : {3u, 17u}) {
                tessera::mbus::WatchReading r;
                r.meter = meter;
                r.at = start + std::chrono::seconds(10 * i);
                tessera::mbus::TVariable_MBus v;
                v.value_kind = tessera::mbus::kValueNumber;
                v.NumberStr = std::to_string((meter == 3 ? 123.456 : 87.1) + 0.002 * i * (meter == 3 ? 1 : 3));
                v.ValueStr = v.NumberStr;
                tessera::mbus::TVariable_MBus t = v;
                t.NumberStr = std::to_string(55.0 + 6.0 * std::sin(i / 30.0));
                t.ValueStr = t.NumberStr;
                r.records = {v, t};
                panel->add_reading(r);
            }
        }
        panel->FormShow();
        panel->redraw(true);
        target = panel;
    } else if (which == QStringLiteral("open")) {
        window.open_dialog().FormShow();
        target = &window.open_dialog();
    } else if (which.startsWith(QStringLiteral("mbus"))) {
        auto* editor = window.findChild<tessera::ui::TFMeter_Bus*>();
        if (!editor || !editor->FormShow())
            return 1;
        const int last = static_cast<int>(editor->Nodi_List().size()) - 1;
        if (which == QStringLiteral("mbus-last"))
            editor->select(last);
        else
            editor->select(0, which == QStringLiteral("mbus-var") ? 0 : -1);
        target = editor;
    } else if (which.startsWith(QStringLiteral("setaccess"))) {
        using tessera::ui::TableDialog;
        const bool tcp = tessera::base_model(window.model()) == 3;
        auto* dialog = window.findChild<TableDialog*>(tcp ? QStringLiteral("TFModbus_TCP_Master_Set_Access")
                                                          : QStringLiteral("TFSetAccess"));
        if (dialog == nullptr)
            return 1;
        dialog->FormShow();
        if (which.endsWith(QStringLiteral("-write")))
            dialog->set_active_table(1);
        target = dialog;
    } else if (which == QStringLiteral("can-rx") || which == QStringLiteral("can-tx")) {
        tessera::ui::TableDialog* table = nullptr;
        if (which == QStringLiteral("can-rx"))
            table = window.findChild<tessera::ui::TFReceiveCAN*>();
        else
            table = window.findChild<tessera::ui::TFTransmitCAN*>();
        if (!table)
            return 1;
        table->FormShow();
        target = table;
    } else if (which == QStringLiteral("knx-import") || which == QStringLiteral("knx-import-password")) {
        // The preview of group-address import, or (knx-import-password) the
        // password field a protected project file asks for first.
        auto* knx = window.findChild<tessera::ui::TFKNXAccess*>();
        if (knx == nullptr)
            return 1;
        knx->FormShow();
        const bool password = which == QStringLiteral("knx-import-password");
        const std::filesystem::path file =
            window.state().paths.ProgramDir / (password ? "plant.knxproj" : "group-addresses.csv");
        tessera::GroupSourceRead read;
        if (password) {
            read.archive = read.needs_password = true;
            read.file.error = tessera::Message(1264);
        } else {
            read = tessera::read_group_source(file, nullptr);
            if (read.file.error)
                return 1;
        }
        target = new tessera::ui::TFKnxGroupImport(window.state(), knx->core(), file, std::move(read), &window);
    } else if (which == QStringLiteral("dmx")) {
        auto* dialog = window.findChild<tessera::ui::TableDialog*>(QStringLiteral("TFDMXDefVal"));
        if (dialog == nullptr)
            return 1;
        dialog->FormShow();
        target = dialog;
    } else if (which.startsWith(QStringLiteral("inspect"))) {
        // The remembered project compiled, then its bank file read back;
        // inspect-diff compares it with a copy whose first KNX record points
        // to another group address, inspect-bank2 shows bank 2.
        auto& inspect = window.inspect_dialog();
        const tessera::Project& project = window.state().project;
        if (!project.is_open() || !tessera::compiler::compile_project(window.model(), project).ok())
            return 1;
        inspect.FormShow();
        if (which == QStringLiteral("inspect-bank2")) {
            inspect.open_bank(project.bin_dir() / "bank2.bin");
        } else if (which == QStringLiteral("inspect-diff")) {
            const auto bank = project.bin_dir() / "bank.bin";
            const auto edited = project.bin_dir() / "bank-edited.bin";
            std::filesystem::copy_file(bank, edited, std::filesystem::copy_options::overwrite_existing);
            std::fstream file(edited, std::ios::binary | std::ios::in | std::ios::out);
            std::size_t knx_write = 0;
            for (const auto& part : tessera::compiler::image_parts(window.model()))
                if (part.kind == tessera::compiler::ImagePartKind::KnxTables)
                    knx_write = part.offset + tessera::compiler::kKnxTableSize;
            file.seekp(static_cast<std::streamoff>(knx_write + tessera::compiler::knx::kDestination));
            file.put('\x07');
            file.close();
            inspect.compare_with(edited);
        }
        target = &inspect;
    } else if (which == QStringLiteral("profinet")) {
        auto* dialog = window.findChild<tessera::ui::TFProfinetFileName*>();
        if (dialog == nullptr)
            return 1;
        dialog->FormShow();
        dialog->E_XML_User()->setText(QStringLiteral("hall_2"));
        target = dialog;
    } else if (!which.isEmpty()) {
        const QStringList parts = which.split(QLatin1Char('/'));
        if (auto* table = window.findChild<tessera::ui::TableDialog*>(parts.front())) {
            table->FormShow();
            if (parts.size() > 1)
                table->set_active_table(parts[1].toInt() - 1);
            target = table;
        }
    }
    // A section window opens from its step button as a user opens it (the
    // program folder's remembered project must be open).
    const std::pair<const char*, tessera::SectionButton> sections[] = {
        {"dnet", tessera::SectionButton::DeviceNetNetwork},
        {"offset", tessera::SectionButton::DeviceNetOffset},
        {"j1939rx", tessera::SectionButton::ReceiveFramesJ1939},
        {"j1939tx", tessera::SectionButton::SendFramesJ1939},
        {"comm", tessera::SectionButton::SetCommunication},
        {"knx", tessera::SectionButton::KnxAccess},
    };
    for (const auto& [name, button] : sections) {
        if (which != QLatin1String(name))
            continue;
        int result = 1;
        QTimer::singleShot(700, &app, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal)
                result = modal->grab().save(file) ? 0 : 1;
            QApplication::exit(result);
        });
        QTimer::singleShot(0, &app, [&window, button = button] { window.Btn_Click(button); });
        QApplication::exec();
        return result;
    }
    if (target != &window)
        target->show();
    int result = 1;
    QTimer::singleShot(700, &app, [&] {
        if (target != &window) {
            const QRect frame = target->frameGeometry();
            const QRect screen = target->screen()->availableGeometry();
            std::printf("%s: %dx%d at %d,%d on a %dx%d screen\n", qPrintable(which), frame.width(), frame.height(),
                        frame.x(), frame.y(), screen.width(), screen.height());
        }
        result = target->grab().save(file) ? 0 : 1;
        QApplication::exit(result);
    });
    QApplication::exec();
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!has_display()) {
        std::fprintf(stderr,
                     "tessera: no display found (DISPLAY is not set); the command-line tool "
                     "tessera-cli offers the same actions without one.\n");
        return 2;
    }
    QApplication app(argc, argv);

    const tessera::ModelType model = TESSERA_MODEL_TYPE;
    tessera::ui::QtMessageBoxes boxes;
    const tessera::ProgramLocation location = tessera::locate_program(tessera::executable_dir());
    tessera::ui::AppState state(model, tessera::ProgramPaths::beside(location.program_dir), boxes);
    state.installed_copy = location.installed;
    if (location.installed)
        tessera::seed_language_files(location.shipped_dir, state.paths.LanguageDir);
    state.version_check = [model = state.model](std::stop_token stop) {
        return tessera::Check_Version(model, [&stop](const std::string& url) {
            return tessera::http_get(url, std::chrono::seconds(10), 1 << 20, stop);
        });
    };

    // A save that succeeded in a lesser way (in place, not atomically) is
    // told once the action that saved has finished.
    const tessera::WriteNoticeScope notices([&app, &boxes](const std::filesystem::path& target,
                                                           const std::string& text) {
        const std::string message = target.string() + ": " + text;
        QMetaObject::invokeMethod(
            &app, [&boxes, message] { boxes.warning(QApplication::activeWindow(), message); },
            Qt::QueuedConnection);
    });

    TFTesseraFirmWare window(state);

    const QStringList args = QApplication::arguments();
    const qsizetype shot = args.indexOf(QStringLiteral("--screenshot"));
    if (shot >= 0 && shot + 1 < args.size())
        return take_screenshot(app, window, args[shot + 1], shot + 2 < args.size() ? args[shot + 2] : QString());

    window.show();
    return QApplication::exec();
}
