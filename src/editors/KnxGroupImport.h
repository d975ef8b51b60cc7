#pragma once

// Group addresses into the KNX access table, from the group-address CSV
// export of the KNX engineering tool (or, through knx/, its project file).
// The export comes in two forms: one line per address ("Group name",
// "Address", ..., "DatapointType", ...) and three levels ("Main", "Middle",
// "Sub", "Address", ..., or only those four), where the lines of main and
// middle groups carry addresses such as "1/-/-" and are not addresses to
// import. With a header row the columns are found by their captions; the tool
// can also save the file without one, and then the form is told from the
// rows: the column that holds addresses of the shapes m/-/-, m/n/- and m/n/s
// in every line (the fourth for three levels, the second for one line per
// address). Blank fields may be written as a single space.
//
// Each address becomes a new row after the rows in use: destination the
// address, mnemonic its name, length and format proposed from the datapoint
// type, positions one after another from the first free byte of the data
// array, so that the table still passes its check. A plan says what would be
// added and what is skipped, and why, before anything changes.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editors/KNXAccess.h"
#include "lang/Message.h"

namespace tessera {

// What a datapoint type ("DPST-9-1", "DPT-9", "9.001", empty) proposes.
struct DptProposal {
    int main = 0;           // the main type number; 0 when none could be read
    bool bit_mode = false;  // a value of fewer than 8 bits, from bit 0 of its byte
    int length = 1;         // KNX value size: bits in bit mode, else bytes
    std::string format = "None";
    int bytes = 1;          // bytes the row takes in the data array
};
DptProposal propose_from_dpt(std::string_view dpt);

// One address line of the export.
struct GroupAddressLine {
    int line = 0;  // line of the file; 0 when the source has no lines (a project file)
    std::string address;
    std::string name;
    std::string dpt;
    bool range = false;  // a group range of a project file: listed, never imported
};

// Why a line is not imported (a LangStrings entry).
enum GroupSkipReason : int {
    kSkipGroupLevel = 1372,  // a main or middle group ("1/-/-")
    kSkipBadAddress = 1373,  // not a valid group address
    kSkipInTable = 1374,     // the table holds the address already
    kSkipTwice = 1375,       // an earlier line of the file has it
    kSkipNoRoom = 1376,      // the data array is full
    kSkipNoRow = 1377,       // the table is full
    kSkipRange = 1260,       // a group range of a project file
};

struct GroupImportRow {
    GroupAddressLine source;
    DptProposal proposal;
    int row = 0;       // table row it fills
    int position = 0;  // first byte in the data array
    std::vector<std::string> values;  // columns 1..C-1 of the new row
};

struct GroupImportSkip {
    GroupAddressLine source;
    int reason = 0;
};

struct GroupImportPlan {
    std::vector<GroupImportRow> added;
    std::vector<GroupImportSkip> skipped;
    std::optional<Message> error;  // the file is no export (or damaged): nothing at all
    bool ok() const { return !error; }
};

// Reads the export's address lines (both forms).
struct GroupAddressFile {
    std::vector<GroupAddressLine> lines;
    std::optional<Message> error;
};
GroupAddressFile read_group_addresses(std::string_view text);

// The plan for the editor's table as it stands (after a Show).
GroupImportPlan plan_group_import(const KNXAccess& editor, std::string_view text);
// The same for address lines read already (from a project file, say).
GroupImportPlan plan_group_import(const KNXAccess& editor, GroupAddressFile file);

// Writes the plan's rows into the table.
void apply_group_import(Table& table, const GroupImportPlan& plan);

// The plan as plain lines for a terminal ("+ 1/1/1 Light (DPST-1-1) row 3
// position 10 bit 0 length 1" / "- line 4 1/-/- a main or middle group").
std::string group_import_listing(const GroupImportPlan& plan, const LangStrings& lang);

}  // namespace tessera
