/*
 * Checks how KNX access rows in a project's XML become 20-byte little-endian records. `row` builds
 * the text of one row, `write_rows` wraps rows into a document in the scratch project, and `read`
 * parses that document into `tables`, from which `field` and `options` pick single values. A test
 * therefore calls write_rows, then read, then compares. The two address encoders are tested
 * directly, without a project.
 */
#include "compiler/KnxImage.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProjectDir.h"
#include "shell/Errors.h"

using namespace tessera;
using namespace tessera::compiler;

namespace {

using Attributes = std::map<std::string, std::string>;

// A row as the KNX access dialog writes it, with the given attributes changed
// (an empty value in `drop` removes the attribute).
std::string row(const Attributes& changes = {}, const std::vector<std::string>& drop = {})
{
    // A complete, enabled row that reads without error, so a test states only what differs from
    // it. Its options word is 0x0020, from the group form of the destination.
    Attributes a = {
        {"Enable", "Y"},          {"APCI", "WRITE"},       {"Priority", "LOW"},
        {"Extended", "N"},        {"Source_Address", "1.1.1"}, {"Destination_Address", "1/2/3"},
        {"ReTest", "N"},          {"On_Command", "N"},     {"On_Change", "N"},
        {"On_Timer", "N"},        {"Poll_Time", "0"},      {"Format", "NONE"},
        {"Bit_Mode", "NO"},       {"Position", "0"},       {"Length", "1"},
    };
    for (const auto& [k, v] : changes)
        a[k] = v;
    // Erasing follows the changes, so a name given in both arguments ends up absent.
    for (const auto& k : drop)
        a.erase(k);
    std::string text = "<row";
    for (const auto& [k, v] : a)
        text += " " + k + "=\"" + v + "\"";
    return text + "/>";
}

class KnxImageTest : public ::testing::Test {
protected:
    void write_rows(const std::vector<std::string>& rows)
    {
        // The read section holds an enabled row in every document. A reader that mixed up the two
        // sections would therefore show in the counts or in the order of the write records.
        std::string text = "<KNX_SetAccess><KNX_in_Read>" + row({{"APCI", "READ"}}) + "</KNX_in_Read><KNX_in_Write>";
        for (const auto& r : rows)
            text += r;
        scratch.write(SectionFile::KnxSetAccess, text + "</KNX_in_Write></KNX_SetAccess>");
    }
    void read(ModelType model = 5, std::uint16_t dmx_in = 0)
    {
        // Both tables start with non-zero filler, so a byte that neither clear() nor the reader
        // sets cannot pass for a zero.
        tables.read.fill(0x11);
        tables.write.fill(0x22);
        tables.clear();
        read_knx_table(model, scratch.project().file(SectionFile::KnxSetAccess), dmx_in, tables);
    }
    // Takes `offset` within a 20-byte record of the write table. It starts at the highest byte, so
    // F4 01 at offset 0 gives 0x01F4, which is 500.
    std::uint32_t field(std::size_t record, std::size_t offset, int width) const
    {
        std::uint32_t v = 0;
        for (int i = width - 1; i >= 0; --i)
            v = (v << 8) | tables.write[record * 20 + offset + static_cast<std::size_t>(i)];
        return v;
    }
    // In the cases below, 0x20 marks a group destination and 0x40 a numeric bit mode. Change,
    // retest and command together add 0x0B, and Extended with SWAP32 adds 0x2010.
    std::uint32_t options(std::size_t record) const { return field(record, 10, 2); }

    test::ScratchProject scratch;
    KnxTables tables;
};

}  // namespace

TEST(KnxAddressEncoding, IndividualAndGroupForms)
{
    // Three parts take 5, 3 and 8 bits: 1 * 2048 + 2 * 256 + 3 = 0x0A03. With two parts the second
    // has 11 bits: 2048 + 300 = 0x092C. A bare number is already the 16-bit value.
    EXPECT_EQ(encode_group_address("1/2/3"), 0x0A03);
    EXPECT_EQ(encode_group_address("1/300"), 0x092C);
    EXPECT_EQ(encode_group_address("4660"), 4660);
    EXPECT_EQ(encode_group_address(" 31 / 7 / 255 "), 0xFFFF);
    EXPECT_EQ(encode_group_address("32/9/256"), 0x0100);      // masked to 0/1/0
    EXPECT_EQ(encode_group_address("1/2/3/4"), 0x0A00);       // c is "3/4": not a number
    EXPECT_EQ(encode_group_address("1/x"), 0x0800);
    // Here the parts take 4, 4 and 8 bits, and a two-part address leaves the middle one 0. Text
    // that is no number gives 0, and 70000 keeps its low 16 bits, 4464.
    EXPECT_EQ(encode_individual_address("1.1.5"), 0x1105);
    EXPECT_EQ(encode_individual_address("1.5"), 0x1005);
    EXPECT_EQ(encode_individual_address("16.17.300"), 0x012C);  // 0, 1, 44 after masking
    EXPECT_EQ(encode_individual_address(" 4660 "), 4660);
    EXPECT_EQ(encode_individual_address("abc"), 0);
    EXPECT_EQ(encode_individual_address("70000"), 70000 & 0xFFFF);
}

TEST_F(KnxImageTest, MissingDocumentAndEmptySectionGiveEmptyTables)
{
    // Nothing has been written yet: an absent document counts as an empty table, not as an error.
    read();
    EXPECT_EQ(tables.write_count, 0u);
    write_rows({});
    read();
    EXPECT_EQ(tables.write_count, 0u);
    EXPECT_EQ(tables.read_count, 0u);
    // The 0x33 filler proves that pack() writes every byte, also for tables without records.
    std::vector<std::uint8_t> packed(kKnxTablesSize, 0x33);
    tables.pack(packed);
    for (std::size_t i = 0; i < packed.size(); ++i)
        ASSERT_EQ(packed[i], 0) << i;
}

TEST_F(KnxImageTest, OneRecordByteByByte)
{
    // Spellings are mixed on purpose: lower-case words are accepted, "$20" is hexadecimal, and a
    // numeric APCI is stored as that number.
    write_rows({row({{"On_Timer", "Y"}, {"Poll_Time", "500"}, {"Priority", "urgent"}, {"Length", "4"},
                     {"APCI", "144"}, {"Source_Address", "1.2.3"}, {"Destination_Address", "2/1/7"},
                     {"On_Change", "y"}, {"ReTest", "Y"}, {"On_Command", "Y"}, {"Position", "$20"}})});
    read();
    ASSERT_EQ(tables.write_count, 1u);
    const std::vector<std::uint8_t> expected = {
        0xF4, 0x01, 0, 0,  // poll 500
        0, 0, 0, 0,        // reserved
        2,                 // URGENT
        4,                 // length
        0x2B, 0x00,        // options: change, retest, command, group
        0x90, 0x00,        // APCI 144
        0x03, 0x12,        // 1.2.3
        0x07, 0x11,        // 2/1/7 = 2*2048 + 256 + 7
        0x20, 0x00,        // position 32
    };
    for (std::size_t i = 0; i < 20; ++i)
        EXPECT_EQ(tables.write[i], expected[i]) << "byte " << i;
    for (std::size_t i = 20; i < kKnxTableSize; ++i)
        ASSERT_EQ(tables.write[i], 0) << i;
}

TEST_F(KnxImageTest, EnableIsTrimmedAndUpperCased)
{
    // Length serves as a tag for the row. Tags 1, 4 and 5 survive: a missing Enable counts as
    // enabled, while an empty one does not.
    write_rows({row({{"Enable", " y "}, {"Length", "1"}}), row({{"Enable", "N"}, {"Length", "2"}}),
                row({{"Enable", ""}, {"Length", "3"}}), row({{"Length", "4"}}, {"Enable"}),
                row({{"Enable", "Y"}, {"Length", "5"}})});
    read();
    ASSERT_EQ(tables.write_count, 3u);
    EXPECT_EQ(field(0, 9, 1), 1u);
    EXPECT_EQ(field(1, 9, 1), 4u);
    EXPECT_EQ(field(2, 9, 1), 5u);
}

TEST_F(KnxImageTest, DestinationForms)
{
    // The separator decides the kind: dots give an individual address without the 0x20 bit,
    // slashes or a bare number a group address with it.
    write_rows({row({{"Destination_Address", "1/2/3"}}), row({{"Destination_Address", "1/300"}}),
                row({{"Destination_Address", "1.1.5"}}), row({{"Destination_Address", "4660"}}),
                row({{"Source_Address", "1.5"}})});
    read();
    EXPECT_EQ(field(0, 16, 2), 0x0A03u);
    EXPECT_EQ(options(0), 0x0020u);
    EXPECT_EQ(field(1, 16, 2), 0x092Cu);
    EXPECT_EQ(options(1), 0x0020u);
    EXPECT_EQ(field(2, 16, 2), 0x1105u);
    EXPECT_EQ(options(2), 0x0000u);
    EXPECT_EQ(field(3, 16, 2), 4660u);
    EXPECT_EQ(options(3), 0x0020u);
    EXPECT_EQ(field(4, 14, 2), 0x1005u);
}

TEST_F(KnxImageTest, BitModeTimerAndFormat)
{
    // With a bit mode the position counts bits, 10 * 8 + 3 = 83; without one it is stored
    // unchanged. The poll time is 0 unless On_Timer is Y; then unreadable text gives 1000 and a
    // missing attribute 0.
    write_rows({row({{"Bit_Mode", "3"}, {"Position", "10"}}), row({{"Bit_Mode", "no"}, {"Position", "10"}}),
                row({{"On_Timer", "N"}, {"Poll_Time", "500"}}), row({{"On_Timer", "Y"}, {"Poll_Time", "abc"}}),
                row({{"Format", "SWAP32"}, {"Extended", "Y"}}), row({{"On_Timer", "Y"}}, {"Poll_Time"}),
                row({{"Format", " SWAP16"}, {"Position", "9000"}, {"Bit_Mode", "7"}})});
    read();
    EXPECT_EQ(field(0, 18, 2), 83u);
    EXPECT_EQ(options(0), 0x0060u);
    EXPECT_EQ(field(1, 18, 2), 10u);
    EXPECT_EQ(options(1), 0x0020u);
    EXPECT_EQ(field(2, 0, 4), 0u);
    EXPECT_EQ(field(3, 0, 4), 1000u);
    EXPECT_EQ(options(4), 0x2030u);
    EXPECT_EQ(field(5, 0, 4), 0u);
    // Words are not trimmed; positions keep 16 bits (9000 * 8 + 7 = 72007).
    EXPECT_EQ(options(6), 0x0060u);
    EXPECT_EQ(field(6, 18, 2), 72007u & 0xFFFFu);
}

TEST_F(KnxImageTest, DmxOutputDirectionIgnoresServiceAndTriggers)
{
    // For model 11 without DMX input channels, the APCI and the change and command bits stay 0
    // while retest is kept, so 0x2B becomes 0x22. The second row lacks APCI and On_Change and
    // still reads, because neither is required there.
    const std::string busy = row({{"APCI", "WRITE"}, {"On_Change", "Y"}, {"On_Command", "Y"}, {"ReTest", "Y"}});
    write_rows({busy, row({{"On_Change", "Y"}}, {"APCI", "On_Change"})});
    read(11, 0);
    ASSERT_EQ(tables.write_count, 2u);
    EXPECT_EQ(field(0, 12, 2), 0u);
    EXPECT_EQ(options(0), 0x0022u);
    // With input channels the row is read in full again.
    write_rows({busy});
    read(1011, 100);
    EXPECT_EQ(field(0, 12, 2), 0x80u);
    EXPECT_EQ(options(0), 0x002Bu);
    // Other models are not affected by the DMX count.
    read(5, 0);
    EXPECT_EQ(options(0), 0x002Bu);
}

TEST_F(KnxImageTest, MissingRequiredAttributeNamesRowAndAttribute)
{
    for (const char* name : {"APCI", "Priority", "Extended", "Destination_Address", "ReTest", "Source_Address",
                             "On_Change", "Bit_Mode", "Position", "Length"}) {
        // The complete first row puts the fault in the second, which shows that the reported row
        // number counts from 1.
        write_rows({row(), row({}, {name})});
        try {
            read();
            ADD_FAILURE() << name << ": no error";
        } catch (const ParseError& error) {
            EXPECT_EQ(error.file(), scratch.project().file(SectionFile::KnxSetAccess));
            EXPECT_EQ(error.row(), 2) << name;
            EXPECT_EQ(error.attribute(), name);
        }
    }
    // Optional attributes: nothing set, no error.
    write_rows({row({}, {"On_Command", "On_Timer", "Format", "Enable"})});
    EXPECT_NO_THROW(read());
    EXPECT_EQ(tables.write_count, 1u);
    // A disabled row is not read at all.
    write_rows({row({{"Enable", "N"}}, {"Length"})});
    EXPECT_NO_THROW(read());
}

TEST_F(KnxImageTest, TableHoldsAtMost512Rows)
{
    // The limit counts enabled rows: the disabled 513th is ignored, and only the next enabled one
    // throws.
    std::vector<std::string> rows(512, row());
    rows.push_back(row({{"Enable", "N"}}));
    write_rows(rows);
    read();
    EXPECT_EQ(tables.write_count, 512u);
    rows.push_back(row());
    write_rows(rows);
    EXPECT_THROW(read(), ParseError);
}

TEST_F(KnxImageTest, UnparsableDocument)
{
    // Neither element is closed, so parsing itself fails, unlike the absent file, which gives
    // empty tables.
    scratch.write(SectionFile::KnxSetAccess, "<KNX_SetAccess><KNX_in_Write>");
    EXPECT_THROW(read(), ParseError);
}
