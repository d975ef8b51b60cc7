#pragma once

// Text-table entries that every table window shows alike: the spreadsheet
// buttons, their file choosers and messages, and the question on leaving
// with changes. Internal to the table windows.

namespace tessera::ui::table_texts {

enum Entry : int {
    kImportCsv = 1361,
    kExportCsv,
    kCsvFilter = 1364,
    kCsvNotWritten,
    kCopyCells = 1382,
    kImportCsvHint,
    kExportCsvHint,
    kPasteCells = 1386,
    kDiscardChanges = 1411,
};

} // namespace tessera::ui::table_texts
