// The CAN model's main road: a new project, its four editors, then the bank file.

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "EditorRows.h"
#include "ImageBytes.h"
#include "ProjectDir.h"
#include "compiler/ImageBuilder.h"
#include "editors/CANFrames.h"
#include "editors/KNXAccess.h"
#include "editors/ParGen.h"

using namespace tessera;
namespace fs = std::filesystem;

using test::le;

// Takes model 5 from an empty project to bytes on disk and checks the image at fixed offsets. The
// settings and the three table editors save into the project first, and the compile reads what
// they saved, so it has to come after the last save. The image is a 32768-byte CAN table of
// 32-byte records, two 10240-byte KNX tables of 20-byte records and the 2048-byte general block,
// 55296 bytes together.
TEST(CanModelEndToEnd, NewProjectThroughTheEditorsToTheBankFile)
{
    test::ScratchProject root;
    Project project;
    // A fatal assertion inside a helper ends only that helper. The wrapper ends the test too, so
    // nothing below runs on a half-made project.
    ASSERT_NO_FATAL_FAILURE(test::new_project(root, "Plant", project));

    // Set Communication: 500 kbit/s (index 7) and the converter at 1.1.10.
    ParGenValues settings(5);
    settings.set_choice("CAN_BAUDRATE", 7);
    settings.set_text("KNX_ID_DEV", "1.1.10");
    ASSERT_FALSE(Controllo_Dati(settings));
    write_pargen(settings, project.file(SectionFile::ParGen));

    RowClipboard clipboard;
    ASSERT_NO_FATAL_FAILURE(
        test::save_first_row<KNXAccess>(5, project, clipboard, test::knx_write_cells("20", "2")));
    ASSERT_NO_FATAL_FAILURE(test::save_first_row<ReceiveCAN>(5, project, clipboard,
                                                             {{can_rx_col::CobId, "$181"},
                                                              {can_rx_col::Type, "2.0A (11 bits)"},
                                                              {can_rx_col::Dim, "2"},
                                                              {can_rx_col::TimeOut, "1500"},
                                                              {can_rx_col::Byte1, "20"},
                                                              {can_rx_col::Byte1 + 1, "21"}}));
    ASSERT_NO_FATAL_FAILURE(test::save_first_row<TransmitCAN>(5, project, clipboard,
                                                              {{can_tx_col::CobId, "0x1FFFFFFF"},
                                                               {can_tx_col::Type, "2.0B (29 bits)"},
                                                               {can_tx_col::Dim, "1"},
                                                               {can_tx_col::OnChange, "N"},
                                                               {can_tx_col::OnCmd, "Y"},
                                                               {can_tx_col::OnTimer, "Y"},
                                                               {can_tx_col::Time, "100"},
                                                               {can_tx_col::Byte1, "None"}}));

    const compiler::CompileResult result = compiler::compile_project(5, project);
    ASSERT_EQ(result.status, compiler::CompileResult::Status::Ok) << result.error_text();
    const fs::path bank = project.ProjectDir / "bin" / "bank.bin";
    EXPECT_EQ(result.bank_files, std::vector<fs::path>{bank});
    const std::vector<std::uint8_t> image = test::file_bytes(bank);
    // Fatal, because the checks below read at fixed offsets up to byte 55295.
    ASSERT_EQ(image.size(), 55296u);

    // CAN record 0: receive frame 0x181, time-out 1500, length 2, positions 20 and 21.
    EXPECT_EQ(le(image, 0, 4), 0x181u);
    EXPECT_EQ(le(image, 8, 4), 1500u);
    EXPECT_EQ(le(image, 13, 1), 0u);
    EXPECT_EQ(le(image, 14, 1), 2u);
    // Positions are 16-bit slots, low byte first: 20 is 0x0014 in the low half and 21 is 0x0015 in
    // the high half. Slots without a position hold 0xFFFF.
    EXPECT_EQ(le(image, 16, 4), 0x00150014u);
    EXPECT_EQ(le(image, 20, 4), 0xFFFFFFFFu);
    // CAN record 1: 29-bit send frame on command and timer every 100 ms, no positions.
    EXPECT_EQ(le(image, 32, 4), 0x9FFFFFFFu);
    // Offset 4 of record 1. The receive time-out sits at offset 8 of its record, so the two times
    // don't share a field.
    EXPECT_EQ(le(image, 36, 4), 100u);
    EXPECT_EQ(le(image, 45, 1), 0x0Du);
    EXPECT_EQ(le(image, 46, 1), 1u);
    EXPECT_EQ(le(image, 48, 4), 0xFFFFFFFFu);
    // KNX write record 0 (after the read table).
    const std::size_t k = 32768 + 10240;
    EXPECT_EQ(le(image, k + 8, 1), 3u);          // Low
    EXPECT_EQ(le(image, k + 9, 1), 2u);          // length
    EXPECT_EQ(le(image, k + 10, 2), 0x1021u);    // Swap16, group, on change
    EXPECT_EQ(le(image, k + 12, 2), 0x80u);      // Write
    // Individual addresses pack as 4, 4 and 8 bits: 0x1, 0x1 and 0x0A.
    EXPECT_EQ(le(image, k + 14, 2), 0x110Au);    // 1.1.10
    // Group addresses pack as 5, 3 and 8 bits: 2 << 11 is 0x1000, 1 << 8 is 0x0100, and 7
    // completes 0x1107.
    EXPECT_EQ(le(image, k + 16, 2), 0x1107u);    // 2/1/7
    EXPECT_EQ(le(image, k + 18, 2), 20u);
    // General block.
    const std::size_t g = 53248;
    EXPECT_EQ(le(image, g + 0, 4), 500000u);
    // The address bytes lie in reading order, C0 A8 00 05, so the little-endian value looks
    // reversed.
    EXPECT_EQ(le(image, g + 40, 4), 0x0500A8C0u);  // 192.168.0.5, the settings' default
    EXPECT_EQ(le(image, g + 48, 4), 0xFFFFFFFFu);  // no gateway
    // Received and sent frames are counted together.
    EXPECT_EQ(le(image, g + 112, 4), 2u);
    EXPECT_EQ(le(image, g + 456, 4), 1u);
    EXPECT_EQ(le(image, g + 462, 2), 0x110Au);
    EXPECT_EQ(le(image, g + 2044, 4), test::byte_sum(image, g, 2044));
}
