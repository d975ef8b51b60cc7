#pragma once

// The CAN frame tables of the CAN model: the frames the converter receives
// ("CAN_Rec_Frames.xml") and the frames it sends ("CAN_Send_Frames.xml"),
// each with its COB-ID, format, length and the data-array position of every
// data byte.

#include "editors/TableEditor.h"

namespace tessera {

inline constexpr int kCanFrameRows = 512;
inline constexpr std::string_view kCan11Bit = "2.0A (11 bits)";
inline constexpr std::string_view kCan29Bit = "2.0B (29 bits)";

namespace can_rx_col {
// Grid columns of the receive table.
enum : int { Enable = 1, CobId, Type, Dim, TimeOut, Byte1, Byte8 = Byte1 + 7, Mnemonic };
}  // namespace can_rx_col

namespace can_tx_col {
// Grid columns of the transmit table.
enum : int { Enable = 1, CobId, Type, Dim, OnChange, OnCmd, OnTimer, Time, Byte1, Byte8 = Byte1 + 7, Mnemonic };
}  // namespace can_tx_col

const EditorSpec& receive_can_spec();
const EditorSpec& transmit_can_spec();

// The CAN frame steps belong to the CAN model only.
bool can_frames_apply(ModelType model);
// The "SW_VERSION = " comment of the documents: only model 7 writes one.
std::string_view can_frames_version(ModelType model);

// Receive Frames.
class ReceiveCAN final : public TableEditor {
public:
    ReceiveCAN(ModelType model, RowClipboard& clipboard);
    CheckResult Controllo_dati() const override;

    int MAX_Byte = 1439;  // size of the data array

    // Header hints from column 1 on: entry of column c at index c-1.
    const std::vector<int>& Hint_ReceiveCAN() const { return hints_; }

protected:
    void prepare(const Project& project) override;

private:
    std::vector<int> hints_;
};

// Send Frames.
class TransmitCAN final : public TableEditor {
public:
    TransmitCAN(ModelType model, RowClipboard& clipboard);
    CheckResult Controllo_dati() const override;

    int MAX_Byte = 1439;

    const std::vector<int>& Hint_TransmitCAN() const { return hints_; }

protected:
    void prepare(const Project& project) override;
    // A missing Time reads "0" when the row's OnTimer is ticked, else empty.
    void row_loaded(int t, int row, const std::vector<bool>& present) override;

private:
    std::vector<int> hints_;
};

// The header hint entry of grid column `col` of a table (0: no hint), as the
// dialogs show it on hovering over a header cell.
int header_hint(const Table& table, int col);

}  // namespace tessera
