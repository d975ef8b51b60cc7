// Test peer: saves a project's CAN receive table as the table dialog's OK
// does, so tests can kill a document save at any moment.
//
//   save_table PROJECT_DIR VARIANT
//
// Every row of the table gets cells made from VARIANT, so each variant gives
// one known complete document.

#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include "editors/CANFrames.h"
#include "shell/ProjectStore.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: save_table PROJECT_DIR VARIANT\n";
        return 2;
    }
    try {
        const std::string variant = argv[2];
        tessera::RowClipboard clipboard;
        tessera::ReceiveCAN editor(5, clipboard);
        editor.show(tessera::Project::at(argv[1]));
        tessera::Table& table = editor.table();
        for (int row = 1; row <= tessera::kCanFrameRows; ++row) {
            table.set_cell(row, tessera::can_rx_col::Enable, "Y");
            table.set_cell(row, tessera::can_rx_col::CobId, std::to_string(row));
            table.set_cell(row, tessera::can_rx_col::Type, std::string(tessera::kCan11Bit));
            table.set_cell(row, tessera::can_rx_col::Dim, "8");
            table.set_cell(row, tessera::can_rx_col::Mnemonic, "frame " + std::to_string(row) + " " + variant);
        }
        editor.save(true);
    } catch (const std::exception& e) {
        std::cerr << "save_table: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
