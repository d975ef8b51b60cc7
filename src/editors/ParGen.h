#pragma once

// Communication settings ("ParGen.xml"): the field tables of every group, the
// document reader and writer, and the check run before saving.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lang/Message.h"
#include "shell/ModelCatalogue.h"
#include "shell/ProjectStore.h"
#include "shell/Xml.h"

namespace tessera {

inline constexpr std::string_view kParGenFileName = "ParGen.xml";
inline constexpr std::string_view kParGenRoot = "Par_Gen";

// How a field is edited and stored.
enum class ParGenKind {
    Choice,  // drop-down list; stored as the zero-based index of the chosen item
    Check,   // check box; stored as "1" or "0"
    Text,    // edit field; stored exactly as typed
    Octet,   // one octet of an IP address, mask or gateway; "." moves to the next octet
    Name,    // station name: at most 15 characters, letters lower-cased as typed
    Fixed,   // read-only; always shows its default and is never read from the document
};

inline constexpr int kStationNameMaxLength = 15;

// One item of a choice list: a text-table entry, or a literal when entry is 0.
struct ParGenChoice {
    int entry = 0;
    std::string_view text;
};

struct ParGenField {
    std::string_view control;  // the dialog's control name
    std::string_view element;  // child element of the root that stores it
    ParGenKind kind = ParGenKind::Text;
    std::string_view default_value;  // stored form: index of a choice, "0"/"1" for a check box
    int label_entry = 0;             // 0: the field sits beside the check box of its row
    int label_entry2 = 0;            // second label line, if any
    int row = 0;                     // fields with the same row number share one line of the group
    std::span<const ParGenChoice> choices;  // Choice only
    bool always_disabled = false;
};

struct ParGenGroup {
    CommGroup id;
    int caption_entry = 0;
    std::span<const ParGenField> fields;  // in document order
};

// The group table of one communication group (every CommGroup has one).
const ParGenGroup& pargen_group(CommGroup id);

// The model's groups in display order (top to bottom), whether currently shown or not.
std::vector<CommGroup> pargen_groups(ModelType model);

// The model's fields in the order the document stores them.
std::vector<const ParGenField*> pargen_fields(ModelType model);

// The field of the model stored under `element`, or nullptr.
const ParGenField* pargen_field(ModelType model, std::string_view element);

// The values of a model's fields, in document order, each in its stored form.
class ParGenValues final {
public:
    // Every field of the model at its default.
    explicit ParGenValues(ModelType model);

    ModelType model() const { return model_; }
    bool has(std::string_view element) const { return find(element) != nullptr; }

    // Stored text of a field; empty for an element the model does not have.
    const std::string& text(std::string_view element) const;
    // Sets a field's stored text as given (no trimming). Ignored for unknown elements.
    void set_text(std::string_view element, std::string value);

    // Index of a choice; -1 when no item is chosen (also for an unknown element).
    int choice(std::string_view element) const;
    void set_choice(std::string_view element, int index);

    bool checked(std::string_view element) const;
    void set_checked(std::string_view element, bool on);

    // Fields and values in document order.
    const std::vector<std::pair<const ParGenField*, std::string>>& entries() const { return values_; }

    bool operator==(const ParGenValues& other) const;

private:
    const std::pair<const ParGenField*, std::string>* find(std::string_view element) const;
    std::pair<const ParGenField*, std::string>* find(std::string_view element);

    ModelType model_;
    std::vector<std::pair<const ParGenField*, std::string>> values_;
};

// The document as every reader sees it: each root child element with its
// text. A file that is there but not well-formed has no elements; its status
// says so, and each reader decides (the dialog shows the defaults and says the
// file was unreadable, the command-line check reports it as bad input).
struct ParGenDocument {
    LoadedDocument::Status status = LoadedDocument::Status::Missing;
    std::string error;  // parser's description when Malformed
    std::vector<std::pair<std::string, std::string>> elements;  // root children, in order

    bool exists() const { return status == LoadedDocument::Status::Ok; }  // read and well-formed
    bool unreadable() const { return status == LoadedDocument::Status::Malformed; }
    // Text of the first root child of that name; nullopt when there is none.
    // The view lives as long as the document.
    std::optional<std::string_view> text(std::string_view element) const;
};

ParGenDocument parse_pargen_document(std::string_view text);
ParGenDocument load_pargen_document(const std::filesystem::path& path);

// The dialog's reading: by element name; a missing element gives the default;
// a choice that is not a number gives its default index, one outside the list
// leaves nothing chosen; a check box is checked exactly when its text is "1";
// fixed fields always keep their default.
ParGenValues pargen_values(const ParGenDocument& document, ModelType model);

struct ParGenRead {
    ParGenValues values;
    LoadedDocument::Status status;
    std::string error;
    bool unreadable() const { return status == LoadedDocument::Status::Malformed; }
};
ParGenRead read_pargen(const std::filesystem::path& path, ModelType model);

// Whether the M-Bus wired and wireless groups are shown (an M-Bus model and
// its presence choice is "Present").
bool mbus_wire_present(const ParGenValues& values);
bool mbus_wireless_present(const ParGenValues& values);

// The model's groups currently shown, in display order.
std::vector<CommGroup> pargen_visible_groups(const ParGenValues& values);

// The M-Bus option rule, run after either presence choice changed: when both
// are now "Not Present", the changed one is set back to "Present" and the
// message to show is returned.
CheckResult apply_mbus_option_rule(ParGenValues& values, std::string_view changed_element);

// The station name as the field keeps it while typing: letters lower-cased, at
// most 15 characters.
std::string station_name_as_typed(std::string_view text);

// The check run by OK: the first failure of the shown groups, in the fixed order.
CheckResult Controllo_Dati(const ParGenValues& values);

// The document written on OK: root, version comment, the model's elements.
void build_pargen_document(const ParGenValues& values, pugi::xml_document& doc);
std::string pargen_document_text(const ParGenValues& values);
// Replaces the file atomically. Throws IoError.
void write_pargen(const ParGenValues& values, const std::filesystem::path& path);

// The command line's check of this section: every known model has one. The
// project's document is read as the dialog reads it, except that a document
// that is not well-formed is reported (ParseError) rather than taken as missing.
bool pargen_check_applies(ModelType model);
CheckResult check_pargen_section(ModelType model, const Project& project);

}  // namespace tessera
