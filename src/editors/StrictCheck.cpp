/*
 * Looks for values in a project's documents that do not fit the editors' own definitions, and
 * collects all findings instead of stopping at the first. A shared loading step reads the file and
 * compares the root name; then table documents are checked cell by cell against their EditorSpec,
 * and the settings document field by field against the model's ParGenField list. A document that
 * cannot be loaded yields no findings.
 */
#include "editors/StrictCheck.h"

#include <algorithm>
#include <charconv>

#include "editors/CANFrames.h"
#include "editors/CANopenTables.h"
#include "editors/DMXDefVal.h"
#include "editors/DNet.h"
#include "editors/J1939Frames.h"
#include "editors/KNXAccess.h"
#include "editors/ModbusAccess.h"
#include "editors/ParGen.h"
#include "shell/TextTrim.h"
#include "shell/Xml.h"

namespace tessera {

namespace fs = std::filesystem;

namespace {

// Loads the document and checks its root; false when there is no document to read.
bool read_for_strict(const fs::path& file, std::string_view root, LoadedDocument& loaded,
                     std::vector<StrictFinding>& findings)
{
    loaded = load_document(file);
    if (!loaded.ok())
        return false;  // missing: nothing to say; damaged: the ordinary check reports it
    // A wrong root name is reported but does not stop the check, so the content is still examined.
    // Row 0 marks a finding that belongs to no table row; real rows count from 1.
    if (loaded.root().name() != root)
        findings.push_back({file, 0, {},
                            "the root element is \"" + std::string(loaded.root().name()) + "\", not \"" +
                                std::string(root) + "\""});
    return true;
}

// Column 0 is skipped throughout, and a key_column of 0 or less means the table has no key to
// check. Only attributes that are present are judged.
void strict_rows(const TableSpec& table, const pugi::xml_node& parent, const fs::path& file,
                 std::vector<StrictFinding>& findings)
{
    int row = 0;
    for (const pugi::xml_node& element : parent.children(table.row_element.c_str())) {
        ++row;
        bool holds_values = false;
        for (std::size_t c = 1; c < table.columns.size(); ++c) {
            const Column& column = table.columns[c];
            const pugi::xml_attribute attribute = element.attribute(column.attribute.c_str());
            if (!attribute)
                continue;
            const std::string_view value = attribute.value();
            // Decides whether the row counts as filled. The key itself and tick boxes do not
            // count, nor does a cell of blanks, so a row with only a ticked box and no key is not
            // reported.
            if (static_cast<int>(c) != table.key_column && column.kind != ColumnKind::Check &&
                !trimmed_text(value).empty())
                holds_values = true;
            if (value.empty())
                continue;  // an emptied cell is written empty
            // Compared exactly, without trimming: "y" or " Y" is reported.
            if (column.kind == ColumnKind::Check && value != kTicked && value != kUnticked) {
                findings.push_back({file, row, column.attribute,
                                    "\"" + std::string(value) + "\" is neither \"Y\" nor \"N\""});
            } else if (column.kind == ColumnKind::List &&
                       std::find(column.words.begin(), column.words.end(), value) == column.words.end()) {
                std::string words;
                for (const std::string& word : column.words)
                    words += (words.empty() ? "\"" : ", \"") + word + "\"";
                findings.push_back({file, row, column.attribute,
                                    "\"" + std::string(value) + "\" is not one of " + words});
            }
        }
        if (table.key_column > 0) {
            const Column& key = table.columns[static_cast<std::size_t>(table.key_column)];
            // A missing attribute reads as empty text in pugixml, so an absent key and an empty
            // key are treated alike.
            const std::string_view text = element.attribute(key.attribute.c_str()).value();
            // A key of blanks is empty only under KeyRule::Trimmed. For example, if the third row
            // has the key "  " and another cell holds "5", that rule yields a finding for row 3,
            // while otherwise the blanks count as a key.
            const bool empty = table.key_rule == KeyRule::Trimmed ? trimmed_text(text).empty() : text.empty();
            if (empty && holds_values)
                findings.push_back({file, row, key.attribute,
                                    "the key is empty while other cells hold values: this row and the "
                                    "rows after it are not read"});
        }
    }
}

}  // namespace

std::vector<StrictFinding> strict_table_document(const EditorSpec& spec, const fs::path& file)
{
    std::vector<StrictFinding> findings;
    LoadedDocument loaded;
    if (!read_for_strict(file, spec.root, loaded, findings))
        return findings;
    for (const TableSpec& table : spec.tables) {
        // A table without a section name has its rows directly under the root. If a named section
        // is absent, the table is skipped without a finding.
        const pugi::xml_node parent =
            table.section.empty() ? loaded.root() : loaded.root().child(table.section.c_str());
        if (parent)
            strict_rows(table, parent, file, findings);
    }
    return findings;
}

std::vector<StrictFinding> strict_pargen_document(ModelType model, const fs::path& file)
{
    std::vector<StrictFinding> findings;
    LoadedDocument loaded;
    if (!read_for_strict(file, kParGenRoot, loaded, findings))
        return findings;
    for (const ParGenField* field : pargen_fields(model)) {
        // The name is copied into a std::string because pugixml needs a terminated string, which a
        // string_view does not promise. Elements missing from the document are passed over.
        const pugi::xml_node element = loaded.root().child(std::string(field->element).c_str());
        if (!element)
            continue;
        const std::string_view value = element.text().get();
        const std::string name(field->element);
        if (field->kind == ParGenKind::Choice) {
            int index = -1;
            // from_chars skips no blanks and accepts no plus sign, and the end test rejects
            // trailing characters, so "", " 3" and "3x" all fail. With the eight entries of
            // kModbusBaud, "7" passes and "8" is reported as not a choice from 0 to 7. Unlike an
            // empty table cell, an empty element is a finding.
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), index);
            const bool number = ec == std::errc() && end == value.data() + value.size();
            if (!number || index < 0 || index >= static_cast<int>(field->choices.size()))
                findings.push_back({file, 0, name,
                                    "\"" + std::string(value) + "\" is not a choice from 0 to " +
                                        std::to_string(static_cast<int>(field->choices.size()) - 1)});
        } else if (field->kind == ParGenKind::Check && value != "0" && value != "1") {
            findings.push_back({file, 0, name, "\"" + std::string(value) + "\" is neither \"0\" nor \"1\""});
        }
    }
    return findings;
}

// The loader's return value is not needed, since a wrong root has already been added to findings.
std::vector<StrictFinding> strict_root_only(const fs::path& file, std::string_view root)
{
    std::vector<StrictFinding> findings;
    LoadedDocument loaded;
    read_for_strict(file, root, loaded, findings);
    return findings;
}

// The same specs, in the same order, that section_checks() hands to strict_table_section. Built
// once, on first use.
const std::vector<EditorSpecGetter>& table_editor_specs()
{
    static const std::vector<EditorSpecGetter> specs = {
        knx_access_spec,  set_access_spec, modbus_tcp_master_set_access_spec,
        receive_can_spec, transmit_can_spec, sdo_server_spec, sdo_client_spec, pdo_spec,
        dnet_spec,        receive_j1939_spec, transmit_j1939_spec, dmx_defval_spec,
    };
    return specs;
}

// Searches the specs in order and returns the attribute of the first table with that name that has
// the column. Column 0, a column past the end and an unknown table all give an empty string.
std::string table_column_attribute(std::string_view table, int column)
{
    for (const EditorSpecGetter getter : table_editor_specs())
        for (const TableSpec& spec : getter().tables)
            if (spec.name == table && column > 0 && column < static_cast<int>(spec.columns.size()))
                return spec.columns[static_cast<std::size_t>(column)].attribute;
    return {};
}

}  // namespace tessera
