#pragma once

// Filling a project through its editors in the end-to-end tests: a row typed
// as a user types it, checked, then saved as OK saves it.

#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ProjectDir.h"
#include "editors/KNXAccess.h"
#include "lang/LangStrings.h"

namespace tessera::test {

using RowCells = std::vector<std::pair<int, const char*>>;

// A project made as New Project makes it, in a program folder under `root`.
// Call it through ASSERT_NO_FATAL_FAILURE.
inline void new_project(const ScratchProject& root, const char* name, Project& project)
{
    const ProgramPaths paths = ProgramPaths::beside(root.dir());
    paths.create_folders();
    ASSERT_FALSE(create_project(paths, name, project));
}

// Types `cells` (grid column, text) into row 1 of the editor's first table,
// then checks and saves it. Call it through ASSERT_NO_FATAL_FAILURE.
template <typename Editor>
void save_first_row(ModelType model, const Project& project, RowClipboard& clipboard, const RowCells& cells)
{
    Editor editor(model, clipboard);
    editor.show(project);
    for (const auto& [col, text] : cells)
        editor.table().set_cell(1, col, text);
    const CheckResult failure = editor.Controllo_dati();
    ASSERT_FALSE(failure) << failure->text(LangStrings());
    editor.save();
}

// A KNX row writing group 2/1/7 from the converter at 1.1.10 on change, as a
// 16-bit swapped value of `length` bytes at data position `position`.
inline RowCells knx_write_cells(const char* position, const char* length)
{
    namespace c = knx_col;
    return {{c::SourceAdd, "1.1.10"}, {c::DestGroup, "2/1/7"}, {c::Apci, "Write"}, {c::Priority, "Low"},
            {c::Format, "Swap16"},    {c::Extended, "N"},      {c::ReTest, "N"},   {c::OnCmd, "N"},
            {c::OnChange, "Y"},       {c::OnTimer, "N"},       {c::Position, position}, {c::BitMode, "No"},
            {c::Length, length}};
}

}  // namespace tessera::test
