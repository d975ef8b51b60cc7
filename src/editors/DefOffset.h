#pragma once

// The DeviceNet offsets: where in the converter's data array every input and
// output byte of every slave of the network goes ("DNETM_DefOff.xml"). The
// slaves come from the network document; the offsets belong to them by
// position in that document, not by node ID.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <pugixml.hpp>

#include "editors/Table.h"
#include "lang/Message.h"
#include "shell/Errors.h"
#include "shell/ModelCatalogue.h"
#include "shell/ProjectStore.h"

namespace tessera {

// The word of a byte that is not passed on.
inline constexpr std::string_view kNoOffset = "None";

// The texts of one column of a slave's bytes. A cell at the column's fill
// text ("None", or empty) or at a plain decimal number holds no string of its
// own: a full network has 64 slaves of 65535 bytes each way, and almost every
// cell is one of those.
class CellTexts final {
public:
    CellTexts() = default;
    // `count` cells, each at `fill`.
    CellTexts(std::size_t count, std::string_view fill);

    std::size_t size() const { return codes_.size(); }
    bool empty() const { return codes_.empty(); }
    std::string at(std::size_t i) const;
    void set(std::size_t i, std::string_view text);
    // The cell as an integer (the cell number rule); none for "None" or other text.
    std::optional<std::int64_t> number(std::size_t i) const;
    // Every cell's text (small lists: tests and interchange of one page).
    std::vector<std::string> texts() const;
    // The cells replaced by `texts`, the count included; the fill text stays.
    CellTexts& operator=(const std::vector<std::string>& texts);

private:
    // Per cell: a number >= 0 is the cell's plain decimal text, kFill the fill text,
    // kOther a text kept in other_.
    static constexpr std::int32_t kFill = -1;
    static constexpr std::int32_t kOther = -2;
    std::vector<std::int32_t> codes_;
    std::unordered_map<std::uint32_t, std::string> other_;
    std::string fill_;
};

// One slave of the network with the placing of its bytes.
struct TSlave_DN {
    std::uint8_t ID = 0;
    std::uint16_t ByteIN = 0;
    std::uint16_t ByteOUT = 0;
    CellTexts SL_ByteIN;     // array position of each input byte, or "None"
    CellTexts SL_ByteIN_M;   // description of each input byte
    CellTexts SL_ByteOUT;    // array position of each output byte, or "None"
    CellTexts SL_ByteOUT_M;  // description of each output byte

    // A slave with every byte at "None" and no descriptions.
    static TSlave_DN make(std::uint8_t id, std::uint16_t byte_in, std::uint16_t byte_out);
};

// One page of a slave ("Byte IN" or "Byte OUT") as a table of the table
// engine, for spreadsheet interchange: a row per byte, in byte order, with
// the columns Offset and Mnemonic (headers 655/656 or 658/659), every row in
// use. Offsets keep any text: the check of OK judges them.
const TableSpec& byte_page_spec(bool output);
Table byte_page(const TSlave_DN& slave, bool output);
// The page's rows back into the slave's lists (the page has the slave's byte count).
void take_byte_page(TSlave_DN& slave, bool output, const Table& page);

// The slave list's row of a slave: the network document's texts as they stand.
struct SlaveListRow {
    std::string id, byte_in, byte_out, mnemonic;
};

class DefOffset final {
public:
    explicit DefOffset(ModelType model) : model_(model) {}

    ModelType model() const { return model_; }

    // The dialog's Show: drop the slaves of the last opening, then
    // Load_Slave_DN and Load_Offset_Slave_DN from the project. No slave is
    // selected afterwards (Slave_Before_Select -1). Load errors are kept
    // (network_error(), offsets_error()) and not thrown.
    void show(const Project& project);

    // The network document's rows as slaves (all offsets "None"). A document
    // that cannot be read, lacks an attribute or holds an ID or byte count
    // that is not an integer of the field's range leaves no slave at all.
    void Load_Slave_DN(const std::filesystem::path& file);
    void Load_Slave_DN_text(std::string_view text, const std::filesystem::path& name);
    // The offsets document's k-th Nodo_DNET to the k-th slave; bytes beyond a
    // slave's counts are ignored.
    void Load_Offset_Slave_DN(const std::filesystem::path& file);
    void Load_Offset_Slave_DN_text(std::string_view text, const std::filesystem::path& name);

    int MAX_BYTE_IN = 1439;
    int MAX_BYTE_OUT = 1439;
    // The index of the slave whose bytes the dialog shows, -1 for none.
    int Slave_Before_Select = -1;

    std::vector<TSlave_DN>& List_Slaves_DN() { return slaves_; }
    const std::vector<TSlave_DN>& List_Slaves_DN() const { return slaves_; }
    const std::vector<SlaveListRow>& slave_rows() const { return rows_; }

    // The items of an Offset cell: "None", then "0" to "MAX-1".
    std::vector<std::string> offset_items(bool output) const;

    // The first output byte that shares its array position with an earlier one.
    // Input bytes may share positions.
    CheckResult Check_Data() const;
    // The same clash as slave indexes and byte numbers, for the window to show it.
    struct OutputClash {
        std::size_t first_slave = 0, first_byte = 0;
        std::size_t second_slave = 0, second_byte = 0;
    };
    std::optional<OutputClash> output_clash() const;

    // The document OK writes, as text: written row by row, since a full
    // network's tree would take gigabytes.
    std::string text() const;

    const std::optional<ParseError>& network_error() const { return network_error_; }
    const std::optional<ParseError>& offsets_error() const { return offsets_error_; }
    // No offsets are saved while the network cannot be read: the message OK shows.
    Message network_error_message() const;
    // The question asked before a damaged offsets document is replaced.
    Message replace_damaged_question() const;

    const std::filesystem::path& file() const { return file_; }
    void set_file(std::filesystem::path file) { file_ = std::move(file); }

    enum class SaveOutcome { Saved, NetworkDamaged, DamagedNotReplaced };
    // Save_Offset_Slave_DN: writes file() atomically (throws IoError). Refused
    // while the network is damaged; a damaged offsets document is only
    // replaced with replace_damaged true.
    SaveOutcome Save_Offset_Slave_DN(bool replace_damaged = false);

private:
    void load_slaves(const pugi::xml_node& root, const std::filesystem::path& name);
    void load_offsets(const pugi::xml_node& root);
    // The offsets read element by element (see the reader in the source);
    // false when the document must be read whole instead.
    bool load_offsets_streamed(const std::function<std::size_t(char*, std::size_t)>& source);
    // Every slave's bytes back at None, without descriptions.
    void reset_offsets();

    ModelType model_;
    std::vector<TSlave_DN> slaves_;
    std::vector<SlaveListRow> rows_;
    std::filesystem::path file_;
    std::optional<ParseError> network_error_;
    std::optional<ParseError> offsets_error_;
};

// The command line's check of the offsets: loads the network and the offsets
// as Show does (either damaged throws ParseError), then Check_Data.
CheckResult check_def_offset(ModelType model, const Project& project);

}  // namespace tessera
