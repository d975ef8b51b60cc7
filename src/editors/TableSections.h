#pragma once

// The table editors by their section document, for commands that work on one
// table of a project given by name (spreadsheet export and import).

#include <memory>
#include <string_view>
#include <vector>

#include "editors/TableEditor.h"

namespace tessera {

struct TableSection {
    SectionFile file;
    bool (*applies)(ModelType model);
    std::unique_ptr<TableEditor> (*make)(ModelType model, RowClipboard& clipboard);
};

// Every table editor's section, in the order of the main window's steps.
const std::vector<TableSection>& table_sections();

// The section whose document is named `name` ("KNX_SetAccess.xml", or the
// same without ".xml"; case does not matter), or nullptr.
const TableSection* find_table_section(std::string_view name);

}  // namespace tessera
