#pragma once

#include "editors/CANFrames.h"
#include "ui/tables/TableDialog.h"

namespace tessera::ui {

// "Receive Frames": the CAN frames the converter receives ("CAN_Rec_Frames.xml").
class TFReceiveCAN final : public TableDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFReceiveCAN)

public:
    explicit TFReceiveCAN(AppState& state, QWidget* parent = nullptr);

    ReceiveCAN& core() { return static_cast<ReceiveCAN&>(editor()); }
    QTableView* ACG_CAN_Receive() const { return view(0); }
};

// "Send Frames": the CAN frames the converter sends ("CAN_Send_Frames.xml").
class TFTransmitCAN final : public TableDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFTransmitCAN)

public:
    explicit TFTransmitCAN(AppState& state, QWidget* parent = nullptr);

    TransmitCAN& core() { return static_cast<TransmitCAN&>(editor()); }
    QTableView* ACG_CAN_Transmit() const { return view(0); }
};

}  // namespace tessera::ui
