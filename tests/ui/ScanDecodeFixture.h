#pragma once

// The Scan & Decode window of a fresh M-Bus project whose converter is at
// 127.0.0.1, with helpers that find and press its widgets and wait for a scan.

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QString>
#include <QTimer>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "UiFixture.h"
#include "ui/mbus/InsertKeyWirelessDialog.h"
#include "ui/mbus/ScanDecodeDialog.h"

namespace tessera::ui {

class ScanDecodeTest : public testing::UiTest {
protected:
    void open(ModelType model, std::uint16_t converter_port)
    {
        state = make_state_in(model, program_dir.path() / "PROJECTS" / "Plant", "bin");
        state->settings.MBusConverterPort = converter_port;
        state->settings.MBusLocalPort = 0;
        testing::write_text_file(state->project.file(SectionFile::ParGen),
                        "<ParGen><Modbus_TCP_Slave_IP1>127</Modbus_TCP_Slave_IP1><Modbus_TCP_Slave_IP2>0"
                        "</Modbus_TCP_Slave_IP2><Modbus_TCP_Slave_IP3>0</Modbus_TCP_Slave_IP3>"
                        "<Modbus_TCP_Slave_IP4>1</Modbus_TCP_Slave_IP4></ParGen>");
        dialog = std::make_unique<TFScanDecode>(*state);
        dialog->FileName_MBus = state->project.file(SectionFile::MBus);
        dialog->FormShow();
        dialog->show();
    }
    template <class T> T* child(const char* name) { return testing::child<T>(*dialog, name); }
    bool visible(const char* name) { return child<QWidget>(name)->isVisible(); }
    void click(const char* name) { child<QPushButton>(name)->click(); }
    bool wait_finished(int ms = 20000)
    {
        QSignalSpy spy(dialog.get(), &TFScanDecode::scanFinished);
        return spy.wait(ms);
    }
    // Opens the key dialog with `opener` and types each text with OK; every
    // text but the last must leave the dialog open.
    void type_keys(QPushButton* opener, const std::vector<QString>& texts)
    {
        QTimer::singleShot(0, dialog.get(), [this, texts] {
            auto& keys = dialog->key_dialog();
            auto* field = keys.findChild<QLineEdit*>(QStringLiteral("E_Key"));
            for (std::size_t i = 0; i < texts.size(); ++i) {
                field->setText(texts[i]);
                keys.Btn_OKClick();
                if (i + 1 < texts.size())
                    EXPECT_TRUE(keys.isVisible()) << texts[i].toStdString();
            }
        });
        opener->click();
    }

    std::unique_ptr<AppState> state;
    std::unique_ptr<TFScanDecode> dialog;
};

}  // namespace tessera::ui
