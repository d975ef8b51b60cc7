/*
 * Checks how read_can_tables() turns the receive and send frame documents into one table of 1024
 * records of 32 bytes. A test stores rows with receive() and send(), calls read(), which clears
 * the table and parses both documents, and then looks at single fields through u32(), u8() and
 * position(). Documents have to be written before read(), and a document that was not written
 * counts as having no rows. Numbers in a record are stored low byte first.
 */
#include "compiler/CanImage.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "ProjectDir.h"
#include "shell/Errors.h"

using namespace tessera;
using namespace tessera::compiler;

namespace {

class CanImageTest : public ::testing::Test {
protected:
    void receive(const std::string& rows)
    {
        scratch.write(SectionFile::CanRecFrames, "<Receive_Frames>" + rows + "</Receive_Frames>");
    }
    void send(const std::string& rows)
    {
        scratch.write(SectionFile::CanSendFrames, "<Transmit_Frames>" + rows + "</Transmit_Frames>");
    }
    void read()
    {
        table.records.fill(0x5A);  // the clear step must overwrite everything
        // A wrong count to start from, so that the zero expected without documents has to come
        // from the code under test.
        table.count = 77;
        table.clear();
        read_can_tables(scratch.project().file(SectionFile::CanRecFrames),
                        scratch.project().file(SectionFile::CanSendFrames), table);
    }
    std::uint32_t u32(std::size_t record, std::size_t offset) const
    {
        // The top byte is widened before the shift: as an int, a byte of 0x80 or more shifted by
        // 24 would not fit, and the extended COB-ID below has 0x9F there.
        const auto* p = &table.records[record * 32 + offset];
        return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    }
    std::uint8_t u8(std::size_t record, std::size_t offset) const { return table.records[record * 32 + offset]; }
    // k counts from 1 like the attributes Byte1 to Byte8: position 1 is at byte 16 and position 8
    // at byte 30, the last two bytes of the record.
    std::uint16_t position(std::size_t record, int k) const
    {
        const auto* p = &table.records[record * 32 + 16 + 2 * static_cast<std::size_t>(k - 1)];
        return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
    }
    // An empty record is 16 zero bytes followed by eight positions of 0xFFFF, which means "no
    // position".
    void expect_empty(std::size_t record) const
    {
        for (std::size_t i = 0; i < 32; ++i)
            EXPECT_EQ(u8(record, i), i < 16 ? 0 : 0xFF) << "record " << record << " byte " << i;
    }

    test::ScratchProject scratch;
    CanTable table;
};

}  // namespace

TEST_F(CanImageTest, NoDocumentsGiveEmptyRecords)
{
    read();
    EXPECT_EQ(table.count, 0u);
    for (std::size_t r = 0; r < 1024; ++r)
        expect_empty(r);
}

TEST_F(CanImageTest, EnableMustBeExactlyUpperCaseYOrMissing)
{
    receive(R"(<row Enable="y" COBID="1"/><row COBID="2"/><row Enable="N" COBID="3"/>)"
            R"(<row Enable=" Y" COBID="4"/><row Enable="Y" COBID="5"/>)");
    read();
    // "y", "N" and " Y" are all skipped without leaving a gap: rows 2 and 5 become records 0 and
    // 1.
    ASSERT_EQ(table.count, 2u);
    EXPECT_EQ(u32(0, 0), 2u);
    EXPECT_EQ(u32(1, 0), 5u);
    expect_empty(2);
}

TEST_F(CanImageTest, ReceiveFramesComeBeforeSendFrames)
{
    receive(R"(<row Enable="Y" COBID="1" TimeOut="300" Dim="1"/><row COBID="2"/><row COBID="3"/>)");
    send(R"(<row Enable="Y" COBID="4" Time="50"/><row COBID="5"/>)");
    read();
    ASSERT_EQ(table.count, 5u);
    // The COB-IDs are numbered through both documents, so record r must hold r + 1 if the order is
    // right.
    for (std::size_t r = 0; r < 3; ++r) {
        EXPECT_EQ(u32(r, 0), r + 1);
        EXPECT_EQ(u8(r, 13), 0);
        EXPECT_EQ(u32(r, 4), 0u);
    }
    // A receive frame keeps its TimeOut at offset 8 and a send frame its Time at offset 4; the
    // other field stays 0.
    EXPECT_EQ(u32(0, 8), 300u);
    for (std::size_t r = 3; r < 5; ++r) {
        EXPECT_EQ(u32(r, 0), r + 1);
        EXPECT_EQ(u8(r, 13), 0x01);  // send frame, no trigger attribute
        EXPECT_EQ(u32(r, 8), 0u);
    }
    EXPECT_EQ(u32(3, 4), 50u);
    expect_empty(5);
}

TEST_F(CanImageTest, SendTriggersAndPeriod)
{
    send(R"(<row COBID="1" OnChange="Y" OnTimer="Y" OnCMD="N" Time="1000"/>)"
         R"(<row COBID="2" OnChange="y" OnTimer="N" OnCMD="Y" Time="x"/>)");
    read();
    // Byte 13 adds up 1 for a send frame, 2 for OnChange, 4 for OnTimer and 8 for OnCMD. The first
    // row gives 1 + 2 + 4 = 7; in the second the lower-case "y" does not count, so 1 + 8 = 9.
    EXPECT_EQ(u8(0, 13), 0x07);
    EXPECT_EQ(u32(0, 4), 1000u);
    EXPECT_EQ(u8(1, 13), 0x09);
    // A Time that is not a number becomes 0 and the frame is kept.
    EXPECT_EQ(u32(1, 4), 0u);
}

TEST_F(CanImageTest, PositionsAboveTheLengthAreNone)
{
    receive(R"(<row COBID="1" Dim="2" Byte1="10" Byte2="11" Byte3="12"/>)"
            R"(<row COBID="2" Byte1="None" Byte2="$10" Byte8="7"/>)"
            R"(<row COBID="3" Dim="x" Byte1="70000" Byte3="1438"/>)");
    read();
    EXPECT_EQ(u8(0, 14), 2);
    EXPECT_EQ(position(0, 1), 10);
    EXPECT_EQ(position(0, 2), 11);
    for (int k = 3; k <= 8; ++k)
        EXPECT_EQ(position(0, k), 0xFFFF) << k;
    // No Dim: length 8; "None" and missing attributes: no position.
    EXPECT_EQ(u8(1, 14), 8);
    EXPECT_EQ(position(1, 1), 0xFFFF);
    EXPECT_EQ(position(1, 2), 16);
    EXPECT_EQ(position(1, 3), 0xFFFF);
    EXPECT_EQ(position(1, 8), 7);
    // Positions keep their low 16 bits: 70000 = 0x11170.
    EXPECT_EQ(u8(2, 14), 8);
    EXPECT_EQ(position(2, 1), 0x1170);
    EXPECT_EQ(position(2, 3), 1438);
}

TEST_F(CanImageTest, CobIdAndFrameType)
{
    // The x delimiter is needed because the rows themselves contain )" after "bits".
    receive(R"x(<row COBID="0x1FFFFFFF" CAN_Type=" 2.0B (29 bits) "/>)x"
            R"x(<row COBID="$7FF" CAN_Type="2.0A (11 bits)"/>)x"
            R"x(<row COBID="abc" CAN_Type="2.0b (29 bits)"/>)x"
            R"x(<row/>)x");
    read();
    ASSERT_EQ(table.count, 4u);
    // The 29-bit type sets bit 31 on top of the identifier: 0x1FFFFFFF becomes 0x9FFFFFFF. Blanks
    // around the type are ignored but its case is not, so "2.0b" sets no bit.
    EXPECT_EQ(u32(0, 0), 0x9FFFFFFFu);
    EXPECT_EQ(u32(1, 0), 2047u);
    EXPECT_EQ(u32(2, 0), 0u);
    EXPECT_EQ(u32(3, 0), 0u);
    EXPECT_EQ(u8(3, 14), 8);
    EXPECT_EQ(u32(3, 8), 0u);
}

TEST_F(CanImageTest, UnparsableDocumentStopsTheRead)
{
    send("<Transmit_Frames><row COBID=\"1\"></Transmit_Frames>");
    try {
        read();
        FAIL() << "no error";
    } catch (const ParseError& error) {
        EXPECT_EQ(error.file(), scratch.project().file(SectionFile::CanSendFrames));
    }
}

TEST_F(CanImageTest, MoreFramesThanTheTableHoldsIsAnError)
{
    std::string rows;
    for (int i = 0; i < 513; ++i)
        rows += "<row COBID=\"1\"/>";
    receive(rows);
    // One row is exactly 16 characters, so this cuts off 511 whole rows: 513 + 511 fills the 1024
    // records. One more send row below makes 1025 and must throw.
    send(rows.substr(0, 511 * 16));
    read();
    EXPECT_EQ(table.count, 1024u);
    send(rows.substr(0, 512 * 16));
    EXPECT_THROW(read(), ParseError);
}
