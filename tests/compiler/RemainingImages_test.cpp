// The images of the gateway models without a master or frame table: the DMX
// default values behind the general block, and the fields the other members
// leave at their fixed values.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ImageBytes.h"
#include "ProjectDir.h"
#include "compiler/ImageBuilder.h"
#include "shell/Errors.h"

using namespace tessera;
using namespace tessera::compiler;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kDmxBlock = 22528;     // KNX tables 20480 + general block 2048
constexpr std::size_t kGeneralBlock = 20480; // behind the two KNX tables

std::vector<std::uint8_t> bank_of(const test::ScratchProject& scratch)
{
    return test::file_bytes(scratch.dir() / "bin" / "bank.bin");
}

using test::le;

std::string dmx_rows(const std::vector<std::string>& rows)
{
    std::string text = "<DMX_Default_Values>";
    for (const std::string& row : rows)
        text += row;
    return text + "</DMX_Default_Values><!--SW_VERSION = 1.104-->";
}

std::string value_row(const std::string& value)
{
    return "<Row Default_Value=\"" + value + "\" Mnemonic=\"\"/>";
}

std::vector<std::uint8_t> compile_bank(ModelType model, const test::ScratchProject& scratch)
{
    const CompileResult result = compile_project(model, scratch.project());
    EXPECT_EQ(result.status, CompileResult::Status::Ok) << result.error_text();
    return bank_of(scratch);
}

} // namespace

TEST(DmxImage, TwentyFourChannelsFollowTheGeneralBlockAndTheRestIsZero)
{
    test::ScratchProject scratch;
    std::vector<std::string> rows;
    for (int i = 1; i <= 24; ++i)
        rows.push_back(value_row(std::to_string(i * 10)));
    scratch.write(SectionFile::DmxDefaultValues, dmx_rows(rows));
    for (ModelType model : {11, 1011}) {
        const auto bank = compile_bank(model, scratch);
        ASSERT_EQ(bank.size(), 23040u);
        for (std::size_t i = 0; i < 24; ++i)
            EXPECT_EQ(bank[kDmxBlock + i], (i + 1) * 10) << "channel " << i + 1;
        for (std::size_t i = 24; i < 512; ++i)
            ASSERT_EQ(bank[kDmxBlock + i], 0) << "channel " << i + 1;
        // The block lies outside the general block's checksum.
        EXPECT_EQ(le(bank, kGeneralBlock + 2044, 4), test::byte_sum(bank, kGeneralBlock, 2044));
        EXPECT_EQ(le(bank, kGeneralBlock + 480, 4), 0x68800u);
    }
}

TEST(DmxImage, EachValueIsTheLowByteOfTheCellNumber)
{
    struct Case {
        std::string row;
        std::uint8_t value;
    };
    const std::vector<Case> cases = {
        {value_row("300"), 44},
        {value_row("0x10"), 16},
        {value_row("$FF"), 255},
        {value_row("abc"), 0},
        {value_row(""), 0},
        {value_row("-1"), 255},
        {value_row("256"), 0},
        {value_row(" 7"), 7},
        {value_row("7 "), 0},
        {"<Row Mnemonic=\"no value\"/>", 0},
        {"<Other Default_Value=\"9\"/>", 9}, // the row's element name is not checked
    };
    test::ScratchProject scratch;
    std::vector<std::string> rows;
    for (const Case& c : cases)
        rows.push_back(c.row);
    scratch.write(SectionFile::DmxDefaultValues, dmx_rows(rows));
    const auto bank = compile_bank(11, scratch);
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(bank.at(kDmxBlock + i), cases[i].value) << cases[i].row;
}

TEST(DmxImage, TextBetweenRowsTakesAChannelOfZero)
{
    // Every child node of the root is a row; one that is no element gives 0.
    test::ScratchProject scratch;
    scratch.write(SectionFile::DmxDefaultValues, "<DMX_Default_Values>" + value_row("5") + "stray" +
                                                     value_row("6") + "</DMX_Default_Values>");
    const auto bank = compile_bank(11, scratch);
    EXPECT_EQ(bank[kDmxBlock], 5);
    EXPECT_EQ(bank[kDmxBlock + 1], 0);
    EXPECT_EQ(bank[kDmxBlock + 2], 6);
}

TEST(DmxImage, OnlyTheFirst512RowsAreUsed)
{
    test::ScratchProject scratch;
    std::vector<std::string> rows;
    for (int i = 1; i <= 600; ++i)
        rows.push_back(value_row(i <= 512 ? std::to_string(i % 200 + 1) : "99"));
    scratch.write(SectionFile::DmxDefaultValues, dmx_rows(rows));
    const auto bank = compile_bank(11, scratch);
    ASSERT_EQ(bank.size(), 23040u);
    for (std::size_t i = 0; i < 512; ++i)
        ASSERT_EQ(bank[kDmxBlock + i], (i + 1) % 200 + 1) << "channel " << i + 1;
}

TEST(DmxImage, ValuesOfAnEarlierCompileDoNotCarryOver)
{
    test::ScratchProject full;
    test::ScratchProject empty;
    full.write(SectionFile::DmxDefaultValues, dmx_rows(std::vector<std::string>(512, value_row("255"))));
    ImageBuilder builder;
    ASSERT_TRUE(builder.compile(11, full.project()));
    ASSERT_EQ(builder.ImageLength, 23040u);
    EXPECT_EQ(builder.image()[23039], 255);
    ASSERT_TRUE(builder.compile(1011, empty.project()));
    ASSERT_EQ(builder.ImageLength, 23040u);
    for (std::size_t i = kDmxBlock; i < 23040; ++i)
        ASSERT_EQ(builder.image()[i], 0) << i;
}

TEST(DmxImage, UnparsableDocumentStopsTheCompileAndWritesNothing)
{
    test::ScratchProject scratch;
    scratch.write(SectionFile::DmxDefaultValues, "<DMX_Default_Values><Row Default_Value=\"1\">");
    const CompileResult result = compile_project(11, scratch.project());
    EXPECT_EQ(result.status, CompileResult::Status::ParseFailed);
    EXPECT_EQ(result.file, scratch.project().file(SectionFile::DmxDefaultValues));
    EXPECT_FALSE(fs::exists(scratch.dir() / "bin" / "bank.bin"));
    EXPECT_TRUE(tables_left_empty(11).empty());
    EXPECT_TRUE(tables_left_empty(1011).empty());
}

TEST(RemainingImages, FieldsTheOtherMembersLeaveAtTheirFixedValues)
{
    test::ScratchProject scratch;
    scratch.write(
        SectionFile::ParGen,
        "<Par_Gen><EtherNetIP_Port>1234</EtherNetIP_Port><PROFINET_NAME_STA>plc7</PROFINET_NAME_STA>"
        "<PROFINET_NB_IN>100</PROFINET_NB_IN><PROFINET_NB_OUT>20</PROFINET_NB_OUT></Par_Gen>");

    auto bank = compile_bank(14, scratch);
    ASSERT_EQ(bank.size(), 2048u);
    for (std::size_t offset : {444u, 448u, 480u, 452u, 456u})
        EXPECT_EQ(le(bank, offset, 4), 0u) << offset;
    EXPECT_EQ(le(bank, 478, 2), 512u);

    bank = compile_bank(15, scratch);
    ASSERT_EQ(bank.size(), 22528u);
    EXPECT_EQ(le(bank, kGeneralBlock + 116, 4), 0u);
    EXPECT_EQ(le(bank, kGeneralBlock + 120, 4), 0u);
    EXPECT_EQ(std::string(bank.begin() + kGeneralBlock + 80, bank.begin() + kGeneralBlock + 85),
              std::string("plc7\0", 5));

    bank = compile_bank(13, scratch);
    EXPECT_EQ(le(bank, kGeneralBlock + 54, 2), 44818u);
    EXPECT_EQ(le(bank, kGeneralBlock + 56, 2), 44818u);

    bank = compile_bank(12, scratch);
    EXPECT_EQ(le(bank, kGeneralBlock + 116, 4), 100u);
    EXPECT_EQ(le(bank, kGeneralBlock + 120, 4), 20u);
    EXPECT_EQ(le(bank, kGeneralBlock + 476, 2), 0u);
    EXPECT_EQ(le(bank, kGeneralBlock + 478, 2), 512u);
}
