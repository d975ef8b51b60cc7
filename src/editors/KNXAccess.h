#pragma once

// The KNX access table ("KNX_SetAccess.xml"): which KNX address maps to which
// bytes (or bits) of the converter's data array, and how it is exchanged.

#include "editors/ParGen.h"
#include "editors/TableEditor.h"

namespace tessera {

namespace knx_col {
// Grid columns of the KNX table.
enum : int {
    Enable = 1, SourceAdd, DestGroup, Apci, Priority, Format, Extended, ReTest, OnCmd, OnChange,
    OnTimer, PollTime, Position, BitMode, Length, Mnemonic,
};
}  // namespace knx_col

inline constexpr int kKnxRows = 512;

// The declaration: columns, document, texts.
const EditorSpec& knx_access_spec();

// Whether the model has the KNX access step (every model but the Ethernet interfaces).
bool knx_access_applies(ModelType model);
// The version of the document's "SW_VERSION = " comment; empty: none.
std::string_view knx_access_version(ModelType model);

class KNXAccess final : public TableEditor {
public:
    KNXAccess(ModelType model, RowClipboard& clipboard);

    CheckResult Controllo_dati() const override;

    // The per-model limits worked out at every Show.
    int Max_Num_Byte = 1439;
    int DMX_Type = 1;  // 0 "IN", anything else "OUT"
    int Num_Byte_Read_InPROFI = 1438;
    int Num_Byte_Write_OutPROFI = 1438;

    bool is_dmx() const;
    // The DMX models in the "OUT" direction hide APCI, OnCMD and OnChange and save fixed words.
    bool dmx_out() const { return is_dmx() && DMX_Type == 1; }

    // Show steps 2 to 6: byte counts, DMX direction and hidden columns, from
    // the settings document's keys (a missing document, a missing key or a
    // value that is not a number: the model's defaults).
    void apply_settings(const ParGenDocument& settings);

protected:
    void prepare(const Project& project) override;
    void row_saving(int t, std::vector<std::string>& values) const override;
};

}  // namespace tessera
