#pragma once

// The DeviceNet master's network: the slaves the converter polls, with their
// node ID and their numbers of input and output bytes ("DNETM_Net.xml").

#include "editors/TableEditor.h"

namespace tessera {

inline constexpr int kDNetRows = 64;

namespace dnet_col {
// Grid columns of the network table.
enum : int { Id = 1, NbIn, NbOut, Mnemonic };
}  // namespace dnet_col

const EditorSpec& dnet_spec();

// The network and offset steps belong to the DeviceNet master model only.
bool dnet_applies(ModelType model);
// The "SW_VERSION = " comment of both DeviceNet documents.
std::string_view dnet_version(ModelType model);

// DeviceNet Network.
class DNet final : public TableEditor {
public:
    DNet(ModelType model, RowClipboard& clipboard) : TableEditor(dnet_spec(), model, clipboard) {}
    // controllo_dati: ID, then the two byte counts, row by row.
    CheckResult Controllo_dati() const override;
};

}  // namespace tessera
