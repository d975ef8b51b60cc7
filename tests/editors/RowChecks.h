#pragma once

// Row-check tables for the frame editors: a row that passes, changed in a few
// cells, and the message and cell its check must give.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CheckText.h"
#include "editors/SectionCheck.h"
#include "editors/TableEditor.h"

namespace tessera::row_checks {

struct Cell {
    int col;
    std::string text;
};

struct Case {
    std::vector<Cell> changes;
    std::string expected;
    int focus = 0;  // the column a failure points at; 0: the last cell changed
};

// A row that passes every check of its table; put into a table, it may be
// changed in some cells.
struct GoodRow {
    std::vector<Cell> cells;

    void operator()(TableEditor& editor, int row, const std::vector<Cell>& changes = {}) const
    {
        Table& t = editor.table();
        for (const std::vector<Cell>* put : {&cells, &changes})
            for (const Cell& c : *put)
                t.set_cell(row, c.col, c.text);
    }
};

using tessera::test::expect_place;
using tessera::test::text_of;

// A receive and a transmit table of `model`, sharing one row clipboard.
template <class Receive, class Transmit, ModelType model>
class FrameTables : public ::testing::Test {
protected:
    RowClipboard clipboard;
    Receive receive{model, clipboard};
    Transmit transmit{model, clipboard};
};

// Each case on row 1 of a fresh table (`put` fills the row that passes and the
// changes), then its check: the message, and for a failure the cell of `table`
// it points at.
template <class Editor, class Put>
void expect_row_checks(Editor& editor, Put put, const char* table, const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        editor.reset_tables();
        put(editor, 1, c.changes);
        const CheckResult result = editor.Controllo_dati();
        EXPECT_EQ(text_of(result), c.expected) << c.expected;
        if (result)
            expect_place(result, CellPlace{table, 1, c.focus != 0 ? c.focus : c.changes.back().col});
    }
}

}  // namespace tessera::row_checks
