#pragma once

// Strict reading of section documents for the command line's `check --strict`:
// what the editors never write but the readers accept in their own way (a word
// in the wrong case or with blanks, a row whose key is empty while other cells
// hold values, a choice index outside its list, a root element of another
// document). The editors' own checks stay as they are; this only adds.

#include <filesystem>
#include <string>
#include <vector>

#include "editors/TableEditor.h"
#include "shell/ModelCatalogue.h"
#include "shell/ProjectStore.h"

namespace tessera {

struct StrictFinding {
    std::filesystem::path file;
    int row = 0;            // 1-based row element of its table; 0: not about a row
    std::string attribute;  // attribute or element; empty: the document as a whole
    std::string problem;    // English description
};

// The findings in one table editor's document (none for a missing document;
// a document that cannot be parsed is left to the ordinary check).
std::vector<StrictFinding> strict_table_document(const EditorSpec& spec, const std::filesystem::path& file);

// The findings in a "ParGen.xml" for the model.
std::vector<StrictFinding> strict_pargen_document(ModelType model, const std::filesystem::path& file);

// The findings of a document whose only strict rule is its root element.
std::vector<StrictFinding> strict_root_only(const std::filesystem::path& file, std::string_view root);

// Every table editor's declaration, for naming the attribute of a failing cell.
using EditorSpecGetter = const EditorSpec& (*)();
const std::vector<EditorSpecGetter>& table_editor_specs();

// The attribute of grid column `column` of the table whose grid name is
// `table` in any table editor, or "" when unknown.
std::string table_column_attribute(std::string_view table, int column);

// The section's strict findings for the command line (SectionCheck::strict).
template <const EditorSpec& (*Spec)()>
std::vector<StrictFinding> strict_table_section(ModelType, const Project& project)
{
    return strict_table_document(Spec(), project.file(Spec().file));
}

}  // namespace tessera
