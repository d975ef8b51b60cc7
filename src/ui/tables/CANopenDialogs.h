#pragma once

#include "editors/CANopenTables.h"
#include "ui/tables/TableDialog.h"

namespace tessera::ui {

// "Set SDO Server": the entries the converter offers as an SDO server ("SDO_Server_CANopen.xml").
class TFSet_SDO_Server_Access final : public TableDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFSet_SDO_Server_Access)

public:
    explicit TFSet_SDO_Server_Access(AppState& state, QWidget* parent = nullptr);

    Set_SDO_Server_Access& core() { return static_cast<Set_SDO_Server_Access&>(editor()); }
};

// "Set SDO Client": the entries the converter reads from and writes to other devices ("SDO_Client_CANopen.xml").
class TFSet_SDO_Client_Access final : public TableDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFSet_SDO_Client_Access)

public:
    explicit TFSet_SDO_Client_Access(AppState& state, QWidget* parent = nullptr);

    Set_SDO_Client_Access& core() { return static_cast<Set_SDO_Client_Access&>(editor()); }
};

// "Set PDO Access": the receive and transmit PDOs ("PDO_CANopen.xml").
class TFSet_PDO_Access final : public TableDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFSet_PDO_Access)

public:
    explicit TFSet_PDO_Access(AppState& state, QWidget* parent = nullptr);

    Set_PDO_Access& core() { return static_cast<Set_PDO_Access&>(editor()); }
};

// "EDS File": a save dialog in the project folder, then the data sheet at
// the chosen path. Errors (a damaged document, a path that cannot be
// written) go to an error box.
void Build_EDS_File(AppState& state, QWidget* parent);

}  // namespace tessera::ui
