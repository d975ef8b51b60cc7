#pragma once

#include "editors/J1939Frames.h"
#include "ui/tables/TableDialog.h"

namespace tessera::ui {

// "Receive Frames": the J1939 parameter groups the converter receives ("J1939_Rec_Frames.xml").
class TFReceiveJ1939 final : public TableDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFReceiveJ1939)

public:
    explicit TFReceiveJ1939(AppState& state, QWidget* parent = nullptr);

    ReceiveJ1939& core() { return static_cast<ReceiveJ1939&>(editor()); }
    QTableView* sga() const { return view(0); }
};

// "Send Frames": the J1939 parameter groups the converter sends ("J1939_Send_Frames.xml").
class TFTransmitJ1939 final : public TableDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFTransmitJ1939)

public:
    explicit TFTransmitJ1939(AppState& state, QWidget* parent = nullptr);

    TransmitJ1939& core() { return static_cast<TransmitJ1939&>(editor()); }
    QTableView* sga() const { return view(0); }
};

}  // namespace tessera::ui
