#pragma once

// Reads a bank file back: every structure of the model's image decoded from
// the same layout constants the compiler writes with, and everything that does
// not fit the layout (a wrong length, a checksum that does not match, bytes
// that must be zero and are not) reported as a problem instead of trusted.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "shell/ModelCatalogue.h"

namespace tessera::inspect {

// One named value of a block or a record, in its text form.
struct Field {
    std::string name;
    std::string value;
    std::size_t offset = 0;  // of its first byte in the bank file
};

// A record of a table (or a node, a variable, a DMX channel).
struct Record {
    std::string name;  // "record 3", "node 1", "channel 12"
    std::size_t offset = 0;
    bool empty = false;  // holds what an unused record holds
    std::vector<Field> fields;
};

// A block (fields) or a table (records) of the image.
struct Structure {
    std::string name;  // "general block", "KNX write table", ...
    std::size_t offset = 0;
    std::size_t size = 0;
    std::vector<Field> fields;
    std::vector<Record> records;
    // The fields every unused record holds (unused records carry none of their own).
    std::vector<Field> empty_fields;

    const std::vector<Field>& fields_of(const Record& r) const { return r.empty ? empty_fields : r.fields; }
    std::size_t records_in_use() const;
    std::size_t records_empty() const { return records.size() - records_in_use(); }
};

// What finds a record by reading the list: its identifying field as
// "name value" (the KNX destination, the CAN COB-ID, the Modbus slave, the
// meter's identification number...), or empty when it has none.
std::string record_key(const Record& record);

struct Problem {
    enum class Kind {
        UnknownModel,   // no model given or told by the image, or one without image
        WrongLength,    // the file is not as long as the model's image
        BadChecksum,    // a block's checksum does not match its bytes
        NonZero,        // bytes where the layout has zeros
        Inconsistent,   // a count, offset or length that contradicts the rest
        ModelGuessed,   // the image fits several models; which one was taken
    };
    Kind kind;
    std::string structure;  // empty for the whole file
    std::size_t offset = 0;
    std::string text;       // English, for the command line
};

struct Inspection {
    ModelType model = 0;
    bool model_from_image = false;  // the image told the model (else the one asked for)
    int bank = 0;                   // M-Bus models: 1 or 2; others 0
    std::size_t length = 0;
    std::size_t expected_length = 0;  // 0 when it depends on the contents (bank 2)
    std::vector<Structure> structures;
    std::vector<Problem> problems;

    // The image could be read as the model's layout (problems may still exist).
    bool decoded() const { return !structures.empty(); }
    bool has(Problem::Kind kind) const;
};

// A bank file's bytes, or why they could not be read. Files larger than any
// image could be are not read whole: they are refused as too large.
struct BankFile {
    std::vector<std::uint8_t> bytes;
    std::string error;       // empty when read
    bool too_large = false;  // read, but longer than any bank file
};
inline constexpr std::size_t kLargestBankFile = 1 << 20;
BankFile read_bank_file(const std::filesystem::path& path);

// Decodes `bytes` as a bank file. `model` is the model asked for (--model N
// or the built-in one): used where the image does not tell its model, and
// to choose among the models an image fits. Never throws for bad bytes.
Inspection inspect_image(std::span<const std::uint8_t> bytes, ModelType model);

// The file the other bank of an M-Bus compile is written to, beside `bank`:
// bank1.bin and bank2.bin name each other; nothing for any other name.
std::optional<std::filesystem::path> partner_bank(const std::filesystem::path& bank);

// Bank 1's header carries what bank 2 holds (its count of wireless nodes,
// the M-Bus bit rate and parity). Adds an Inconsistent problem to `in` (bank
// 1 or bank 2) for each of them that `partner`, the other bank beside it,
// contradicts: the two were not written by one compile.
void check_bank_partner(Inspection& in, const Inspection& partner, const std::string& partner_name);

// A field whose value differs between two inspections of the same layout.
struct Change {
    std::string structure;
    std::string record;  // empty for a block field
    std::string field;
    std::string old_value;  // empty when the field is new (a bank 2 record added)
    std::string new_value;  // empty when the field is gone
};

// Field by field, in image order. Records are paired by their name (their
// place in the table).
std::vector<Change> diff_inspections(const Inspection& before, const Inspection& after);

}  // namespace tessera::inspect
