#pragma once

// The J1939 frame tables of the J1939 model: the parameter groups the
// converter receives, and which of their bytes it keeps
// ("J1939_Rec_Frames.xml"), and the groups it sends with their triggers
// ("J1939_Send_Frames.xml").

#include "editors/TableEditor.h"

namespace tessera {

inline constexpr int kJ1939Rows = 62;
// The data bytes all rows of one table may hold together.
inline constexpr int kJ1939MaxBytes = 512;

namespace j1939_rx_col {
// Grid columns of the receive table.
enum : int { DataPage = 1, Pgn, SourceAddress, TransportProtocol, StartByte, NumBytes, CancelData, Mnemonic };
}  // namespace j1939_rx_col

namespace j1939_tx_col {
// Grid columns of the transmit table.
enum : int { Priority = 1, DataPage, Pgn, SourceAddress, NumBytes, OnRequest, OnDataChange, OnTimer, SendTimer, Mnemonic };
}  // namespace j1939_tx_col

const EditorSpec& receive_j1939_spec();
const EditorSpec& transmit_j1939_spec();

// The J1939 frame steps belong to the J1939 model only.
bool j1939_frames_apply(ModelType model);
std::string_view j1939_frames_version(ModelType model);

// Receive Frames.
class ReceiveJ1939 final : public TableEditor {
public:
    ReceiveJ1939(ModelType model, RowClipboard& clipboard);
    CheckResult Controllo_dati() const override;

    // The bytes all rows may hold together, the same for every load.
    int NUM_BYTE_IN = kJ1939MaxBytes;
};

// Send Frames.
class TransmitJ1939 final : public TableEditor {
public:
    TransmitJ1939(ModelType model, RowClipboard& clipboard);
    CheckResult Controllo_dati() const override;

    int NUM_BYTE_OUT = kJ1939MaxBytes;

protected:
    // An empty Num Byte reads "8"; an older row's T_Type stands for the three triggers.
    void row_element_loaded(int t, int row, const pugi::xml_node& element) override;
};

}  // namespace tessera
