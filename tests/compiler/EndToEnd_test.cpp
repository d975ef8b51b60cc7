// The CAN model's main road: a new project, its four editors, then the bank file.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "ProjectDir.h"
#include "compiler/ImageBuilder.h"
#include "editors/CANFrames.h"
#include "editors/KNXAccess.h"
#include "editors/ParGen.h"

using namespace tessera;
namespace fs = std::filesystem;

namespace {

std::uint32_t le(const std::vector<std::uint8_t>& b, std::size_t offset, int width)
{
    std::uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i)
        v = (v << 8) | b.at(offset + static_cast<std::size_t>(i));
    return v;
}

}  // namespace

TEST(CanModelEndToEnd, NewProjectThroughTheEditorsToTheBankFile)
{
    test::ScratchProject root;
    const ProgramPaths paths = ProgramPaths::beside(root.dir());
    paths.create_folders();
    Project project;
    ASSERT_FALSE(create_project(paths, "Plant", project));

    // Set Communication: 500 kbit/s (index 7) and the converter at 1.1.10.
    ParGenValues settings(5);
    settings.set_choice("CAN_BAUDRATE", 7);
    settings.set_text("KNX_ID_DEV", "1.1.10");
    ASSERT_FALSE(Controllo_Dati(settings));
    write_pargen(settings, project.file(SectionFile::ParGen));

    RowClipboard clipboard;
    {
        KNXAccess knx(5, clipboard);
        knx.show(project);
        Table& t = knx.table();
        namespace c = knx_col;
        for (auto [col, text] : std::vector<std::pair<int, const char*>>{
                 {c::SourceAdd, "1.1.10"}, {c::DestGroup, "2/1/7"}, {c::Apci, "Write"}, {c::Priority, "Low"},
                 {c::Format, "Swap16"}, {c::Extended, "N"}, {c::ReTest, "N"}, {c::OnCmd, "N"},
                 {c::OnChange, "Y"}, {c::OnTimer, "N"}, {c::Position, "20"}, {c::BitMode, "No"},
                 {c::Length, "2"}})
            t.set_cell(1, col, text);
        ASSERT_FALSE(knx.Controllo_dati());
        knx.save();
    }
    {
        ReceiveCAN receive(5, clipboard);
        receive.show(project);
        Table& t = receive.table();
        namespace c = can_rx_col;
        t.set_cell(1, c::CobId, "$181");
        t.set_cell(1, c::Type, "2.0A (11 bits)");
        t.set_cell(1, c::Dim, "2");
        t.set_cell(1, c::TimeOut, "1500");
        t.set_cell(1, c::Byte1, "20");
        t.set_cell(1, c::Byte1 + 1, "21");
        ASSERT_FALSE(receive.Controllo_dati());
        receive.save();
    }
    {
        TransmitCAN transmit(5, clipboard);
        transmit.show(project);
        Table& t = transmit.table();
        namespace c = can_tx_col;
        t.set_cell(1, c::CobId, "0x1FFFFFFF");
        t.set_cell(1, c::Type, "2.0B (29 bits)");
        t.set_cell(1, c::Dim, "1");
        t.set_cell(1, c::OnChange, "N");
        t.set_cell(1, c::OnCmd, "Y");
        t.set_cell(1, c::OnTimer, "Y");
        t.set_cell(1, c::Time, "100");
        t.set_cell(1, c::Byte1, "None");
        ASSERT_FALSE(transmit.Controllo_dati());
        transmit.save();
    }

    const compiler::CompileResult result = compiler::compile_project(5, project);
    ASSERT_EQ(result.status, compiler::CompileResult::Status::Ok) << result.error_text();
    const fs::path bank = project.ProjectDir / "bin" / "bank.bin";
    EXPECT_EQ(result.bank_files, std::vector<fs::path>{bank});
    std::ifstream in(bank, std::ios::binary);
    const std::vector<std::uint8_t> image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_EQ(image.size(), 55296u);

    // CAN record 0: receive frame 0x181, time-out 1500, length 2, positions 20 and 21.
    EXPECT_EQ(le(image, 0, 4), 0x181u);
    EXPECT_EQ(le(image, 8, 4), 1500u);
    EXPECT_EQ(le(image, 13, 1), 0u);
    EXPECT_EQ(le(image, 14, 1), 2u);
    EXPECT_EQ(le(image, 16, 4), 0x00150014u);
    EXPECT_EQ(le(image, 20, 4), 0xFFFFFFFFu);
    // CAN record 1: 29-bit send frame on command and timer every 100 ms, no positions.
    EXPECT_EQ(le(image, 32, 4), 0x9FFFFFFFu);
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
    EXPECT_EQ(le(image, k + 14, 2), 0x110Au);    // 1.1.10
    EXPECT_EQ(le(image, k + 16, 2), 0x1107u);    // 2/1/7
    EXPECT_EQ(le(image, k + 18, 2), 20u);
    // General block.
    const std::size_t g = 53248;
    EXPECT_EQ(le(image, g + 0, 4), 500000u);
    EXPECT_EQ(le(image, g + 40, 4), 0x0500A8C0u);  // 192.168.0.5, the settings' default
    EXPECT_EQ(le(image, g + 48, 4), 0xFFFFFFFFu);  // no gateway
    EXPECT_EQ(le(image, g + 112, 4), 2u);
    EXPECT_EQ(le(image, g + 456, 4), 1u);
    EXPECT_EQ(le(image, g + 462, 2), 0x110Au);
    std::uint32_t sum = 0;
    for (std::size_t i = g; i < g + 2044; ++i)
        sum += image[i];
    EXPECT_EQ(le(image, g + 2044, 4), sum);
}
