#pragma once

// The DMX default values ("DMX_Default_Values.xml"): the value each DMX
// channel holds until something is received for it, with a description.
// One row per channel, as many as the channel count of the communication
// settings; every row is checked and saved, and there are no row operations.

#include "editors/ParGen.h"
#include "editors/TableEditor.h"

namespace tessera {

namespace dmx_col {
// Grid columns: 0 is the channel number.
enum : int { DefaultValue = 1, Mnemonic };
} // namespace dmx_col

inline constexpr int kDmxMaxChannels = 512;

const EditorSpec& dmx_defval_spec();

// The step belongs to the DMX models only.
bool dmx_defval_applies(ModelType model);
std::string_view dmx_defval_version(ModelType model);

// The channel count of the settings: `DMX_Num_Channels` as an integer; 512
// when the document is missing or unreadable, the key is missing, or its text
// is not a number. A count outside 1..512 (only a hand-edited document holds
// one) also gives 512: no row of a document is dropped for a count of 0, and
// a huge count cannot build a table of millions of rows.
int dmx_channel_count(const ParGenDocument& settings);

class DMXDefVal final : public TableEditor {
public:
    DMXDefVal(ModelType model, RowClipboard& clipboard);
    CheckResult Controllo_dati() const override;

    // Rows of the table: the channel count read at the last Show.
    int channels() const { return table().row_count(); }
    // Show step 1 on its own: a table of `count` channels, all "0".
    void set_channels(int count);

protected:
    void prepare(const Project& project) override;
};

} // namespace tessera
