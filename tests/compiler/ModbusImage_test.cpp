/*
 * Checks that Modbus master rows written as XML become the right 32-byte records, first in the
 * in-memory table and then in the compiled bank.bin. Row text is wrapped into a document, written
 * to a scratch project and passed to read_modbus_table or compile_project; the resulting bytes are
 * compared with records encoded here on their own. The serial and TCP masters have separate
 * documents and partly different rules, so most helpers take the master as a parameter. The later
 * tests cover a full table, the capacity limit, failed compiles that must leave the old output
 * alone, and the path from the editors through save to the image.
 */
#include "compiler/ModbusImage.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ImageBytes.h"
#include "ProjectDir.h"
#include "compiler/ImageBuilder.h"
#include "editors/ModbusAccess.h"
#include "lang/LangStrings.h"
#include "shell/Errors.h"

using namespace tessera;
using namespace tessera::compiler;
namespace fs = std::filesystem;

namespace {

// The record layout, written out byte by byte from the layout table: the
// expected bytes never come from the compiler's own writers.
struct Rec {
    // Every field defaults to zero, so an expected record names just what differs from zero.
    // Designated initialisers must follow declaration order, so moving a field here breaks the
    // cases below. The fields are wider than their slots in the record; encode() does the cutting.
    std::uint32_t position = 0, bit = 0, poll = 0, slave = 0, function = 0, address = 0, npoint = 0, port = 0;
    std::array<std::uint32_t, 4> ip{};  // dotted numbers, first to last
    std::uint32_t max_error = 0, length = 0, options = 0;
};

// Multi-byte fields go out least significant byte first and are cut to their slot: position 300
// (0x012C) gives b[0] = 0x2C and b[1] = 0x01, while a slave of 257 would leave 1 in b[8].
std::array<std::uint8_t, 32> encode(const Rec& r)
{
    // Zero-filled because bytes 20 to 23, 28 and 29 are not assigned below. A comparison against
    // this array therefore also demands zeros in those places.
    std::array<std::uint8_t, 32> b{};
    auto u8 = [](std::uint32_t v) { return static_cast<std::uint8_t>(v & 0xFF); };
    b[0] = u8(r.position), b[1] = u8(r.position >> 8);
    b[2] = u8(r.bit), b[3] = u8(r.bit >> 8);
    b[4] = u8(r.poll), b[5] = u8(r.poll >> 8), b[6] = u8(r.poll >> 16), b[7] = u8(r.poll >> 24);
    b[8] = u8(r.slave);
    b[9] = u8(r.function);
    b[10] = u8(r.address), b[11] = u8(r.address >> 8);
    b[12] = u8(r.npoint), b[13] = u8(r.npoint >> 8);
    b[14] = u8(r.port), b[15] = u8(r.port >> 8);
    // The address as one number with the first dotted number most significant: last first.
    b[16] = u8(r.ip[3]), b[17] = u8(r.ip[2]), b[18] = u8(r.ip[1]), b[19] = u8(r.ip[0]);
    b[24] = u8(r.max_error), b[25] = u8(r.max_error >> 8), b[26] = u8(r.max_error >> 16),
    b[27] = u8(r.max_error >> 24);
    b[30] = u8(r.length);
    b[31] = u8(r.options);
    return b;
}

// Copies record number index, counted from zero, out of a table or a whole bank image; this works
// on the bank because the record table starts at its offset 0. There is no bounds check, so
// callers first assert the count or the file size.
std::array<std::uint8_t, 32> record_at(std::span<const std::uint8_t> bytes, std::size_t index)
{
    std::array<std::uint8_t, 32> r{};
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(index * 32), 32, r.begin());
    return r;
}

using test::file_bytes;

// Reads four bytes, least significant first; offset + 3 must lie inside the span. The top byte is
// cast before its shift because it would otherwise be promoted to a signed int, where a value of
// 0x80 or more reaches the sign bit.
std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t offset)
{
    return b[offset] | (b[offset + 1] << 8) | (b[offset + 2] << 16) | (static_cast<std::uint32_t>(b[offset + 3]) << 24);
}

// Each master looks for its rows under its own root element, so document() has to pick the name
// that matches the file it is written to.
const char* kSerialRoot = "EtherNetIP_to_Modbus";
const char* kTcpRoot = "PROFINET_Master_to_Modbus_TCP_Master";

// Wraps ready-made row elements in both sections. An empty string gives a section that is present
// but has no rows, which is a different case from a missing section. The text is inserted
// unescaped, so callers must pass valid XML.
std::string document(ModbusMaster master, const std::string& read_rows, const std::string& write_rows)
{
    const std::string root = master == ModbusMaster::Serial ? kSerialRoot : kTcpRoot;
    return "<" + root + "><Modbus_Read>" + read_rows + "</Modbus_Read><Modbus_Write>" + write_rows +
           "</Modbus_Write></" + root + "><!--SW_VERSION = 1.200-->";
}

// Must stay in step with the root chosen in document(): a test that writes one master's rows to
// the other master's file would find no records.
SectionFile file_of(ModbusMaster master)
{
    return master == ModbusMaster::Serial ? SectionFile::ModbusMSetAccess : SectionFile::ModbusTcpMSetAccess;
}

// GoogleTest builds a new fixture for each test, so scratch project and table are not shared
// between tests. Within one test read() can run many times over the same file and table, which is
// why it dirties and clears the table on each call.
class ModbusImageTest : public ::testing::Test {
protected:
    // Runs one full pass: write the document, reset the table, read it back. A ParseError from the
    // reader passes through to the caller, which the test for bad rows relies on.
    void read(ModbusMaster master, const std::string& read_rows, const std::string& write_rows)
    {
        scratch.write(file_of(master), document(master, read_rows, write_rows));
        table.records.fill(0x5A);  // the clear step must overwrite everything
        // A wrong count on purpose: if clear() left it alone, the count checks after the read
        // would fail.
        table.count = 77;
        table.clear();
        read_modbus_table(master, scratch.project().file(file_of(master)), table);
    }

    test::ScratchProject scratch;
    ModbusTable table;
};

// The slave's address and port in front of a TCP row.
const std::string kTcpHead = R"(IP_Address="10.0.0.1" Port="502" )";

// One row and the record it must produce. The write flag selects the section that receives the
// row, and with it the set of function codes and options that apply.
struct RowCase {
    ModbusMaster master;
    bool write;
    std::string attributes;  // the row's attributes
    Rec expected;
};

}  // namespace

// Calls the reader directly, since the fixture's read() would create the document first. A project
// without the file is not an error: the reader must return without throwing and leave the cleared
// table as it is.
TEST_F(ModbusImageTest, NoDocumentGivesAnEmptyTable)
{
    table.records.fill(0x5A);
    table.clear();
    read_modbus_table(ModbusMaster::Serial, scratch.project().file(SectionFile::ModbusMSetAccess), table);
    EXPECT_EQ(table.count, 0u);
    for (std::uint8_t b : table.records)
        ASSERT_EQ(b, 0);
}

TEST_F(ModbusImageTest, OneRowEachRule)
{
    const auto S = ModbusMaster::Serial;
    const auto T = ModbusMaster::Tcp;
    // Several expected values come from cutting to the field width. 200 registers are 400 data
    // bytes, 0x190, and the one-byte length keeps 0x90 = 144. In the last case 257 registers give
    // 514, 0x202, so length is 2, while address 65537 becomes 1. Bit objects round up to whole
    // bytes: 9 need 2 and 17 need 3. An unmatched type counts as registers, with function 4 on the
    // serial read side but 0 on TCP. Options add up: 0x01 on change, 0x04 swap, 0x10 on command,
    // so all three give 0x15.
    const std::vector<RowCase> cases = {
        // Registers: function by type, two data bytes per register, no start bit on the serial master.
        {S, false,
         R"(Enable="Y" Slave_ID="7" Type="INPUT REGISTER" Address="100" NPoint="10" PollTime="1000" MaxError="3" Position="20" Bit="5" Swap="N")",
         {.position = 20, .poll = 1000, .slave = 7, .function = 4, .address = 100, .npoint = 10, .max_error = 3, .length = 20}},
        {S, false,
         R"(Slave_ID="1" Type=" coil status " Address="0" NPoint="10" PollTime="1" MaxError="0" Position="4" Bit="3" Swap="Y")",
         {.position = 4, .bit = 3, .poll = 1, .slave = 1, .function = 1, .npoint = 10, .length = 2, .options = 0x04}},
        {S, false, R"(Slave_ID="1" Type="Input Status" Address="0" NPoint="9" PollTime="1" MaxError="0" Position="0" Bit="0" Swap="y")",
         {.poll = 1, .slave = 1, .function = 2, .npoint = 9, .length = 2}},
        {S, false, R"(Slave_ID="1" Type="Holding Register" Address="0" NPoint="200" PollTime="1" MaxError="0" Position="0" Bit="")",
         {.poll = 1, .slave = 1, .function = 3, .npoint = 200, .length = 144}},
        {S, false, R"(Slave_ID="1" Type="Analog" Address="0" NPoint="3" PollTime="1" MaxError="0" Position="0")",
         {.poll = 1, .slave = 1, .function = 4, .npoint = 3, .length = 6}},
        {T, false, kTcpHead + R"(Slave_ID="1" Type="Analog" Address="0" NPoint="3" PollTime="1" MaxError="0" Position="0" Bit="0")",
         {.poll = 1, .slave = 1, .function = 0, .npoint = 3, .port = 502, .ip = {10, 0, 0, 1}, .length = 6}},
        // The TCP master upper-cases the type but does not trim it.
        {T, false, kTcpHead + R"(Slave_ID="1" Type=" COIL STATUS" Address="0" NPoint="3" PollTime="1" MaxError="0" Position="0" Bit="2")",
         {.bit = 2, .poll = 1, .slave = 1, .function = 0, .npoint = 3, .port = 502, .ip = {10, 0, 0, 1}, .length = 6}},
        {T, false, kTcpHead + R"(Slave_ID="1" Type="input status" Address="0" NPoint="17" PollTime="1" MaxError="0" Position="0" Bit="1")",
         {.bit = 1, .poll = 1, .slave = 1, .function = 2, .npoint = 17, .port = 502, .ip = {10, 0, 0, 1}, .length = 3}},
        // The TCP master carries the start bit of register rows too; an empty one is 0.
        {T, false, kTcpHead + R"(Slave_ID="1" Type="Holding Register" Address="0" NPoint="1" PollTime="1" MaxError="0" Position="0" Bit="6")",
         {.bit = 6, .poll = 1, .slave = 1, .function = 3, .npoint = 1, .port = 502, .ip = {10, 0, 0, 1}, .length = 2}},
        {T, false, kTcpHead + R"(Slave_ID="1" Type="Holding Register" Address="0" NPoint="1" PollTime="1" MaxError="0" Position="0" Bit="")",
         {.poll = 1, .slave = 1, .function = 3, .npoint = 1, .port = 502, .ip = {10, 0, 0, 1}, .length = 2}},
        // Address and port of the slave.
        {T, false,
         R"(IP_Address="192.168.0.20" Port="502" Slave_ID="1" Type="Input Register" Address="0" NPoint="1" PollTime="1" MaxError="0" Position="0" Bit="0")",
         {.poll = 1, .slave = 1, .function = 4, .npoint = 1, .port = 502, .ip = {192, 168, 0, 20}, .length = 2}},
        {T, false,
         R"(IP_Address=" 172 . 16.$FF.1 " Port="x" Slave_ID="1" Type="Input Register" Address="0" NPoint="1" PollTime="1" MaxError="0" Position="0" Bit="0")",
         {.poll = 1, .slave = 1, .function = 4, .npoint = 1, .port = 502, .ip = {172, 16, 255, 1}, .length = 2}},
        {T, false,
         R"(IP_Address="256.1.2.3" Slave_ID="1" Type="Input Register" Address="0" NPoint="1" PollTime="1" MaxError="0" Position="0" Bit="0")",
         {.poll = 1, .slave = 1, .function = 4, .npoint = 1, .port = 502, .ip = {0, 1, 2, 3}, .length = 2}},
        {T, false,
         R"(IP_Address="1.2.3.4" Port="65535" Slave_ID="1" Type="Input Register" Address="0" NPoint="1" PollTime="1" MaxError="0" Position="0" Bit="0")",
         {.poll = 1, .slave = 1, .function = 4, .npoint = 1, .port = 65535, .ip = {1, 2, 3, 4}, .length = 2}},
        // Write functions: single or multiple by the number of objects.
        {S, true, R"(Slave_ID="2" Type="COIL STATUS" Address="5" NPoint="1" PollTime="0" OnChange="N" MaxError="0" Position="9" Bit="7")",
         {.position = 9, .bit = 7, .slave = 2, .function = 5, .address = 5, .npoint = 1, .length = 1}},
        {S, true, R"(Slave_ID="2" Type="Coil Status" Address="5" NPoint="16" PollTime="0" OnChange="N" MaxError="0" Position="9" Bit="0")",
         {.position = 9, .slave = 2, .function = 15, .address = 5, .npoint = 16, .length = 2}},
        {S, true, R"(Slave_ID="2" Type="Holding Register" Address="5" NPoint="1" PollTime="0" OnChange="N" MaxError="0" Position="9" Bit="4")",
         {.position = 9, .slave = 2, .function = 6, .address = 5, .npoint = 1, .length = 2}},
        {S, true, R"(Slave_ID="2" Type="Holding Register" Address="5" NPoint="5" PollTime="0" OnChange="N" MaxError="0" Position="9" Bit="")",
         {.position = 9, .slave = 2, .function = 16, .address = 5, .npoint = 5, .length = 10}},
        {S, true, R"(Slave_ID="2" Type="Input Register" Address="5" NPoint="1" PollTime="0" OnChange="N" MaxError="0" Position="9")",
         {.position = 9, .slave = 2, .function = 6, .address = 5, .npoint = 1, .length = 2}},
        {T, true, kTcpHead + R"(Slave_ID="2" Type="Input Register" Address="5" NPoint="1" PollTime="0" OnChange="N" MaxError="0" Position="9" Bit="0")",
         {.position = 9, .slave = 2, .function = 0, .address = 5, .npoint = 1, .port = 502, .ip = {10, 0, 0, 1}, .length = 2}},
        // Options. Serial write: triggers trimmed and upper-cased, Swap exactly "Y".
        {S, true, R"(Slave_ID="1" Type="Holding Register" Address="0" NPoint="1" PollTime="0" OnChange=" y" OnCMD="y " MaxError="0" Position="0" Bit="" Swap="Y")",
         {.slave = 1, .function = 6, .npoint = 1, .length = 2, .options = 0x15}},
        {S, true, R"(Slave_ID="1" Type="Holding Register" Address="0" NPoint="1" PollTime="0" OnChange="Y" MaxError="0" Position="0" Bit="" Swap="y")",
         {.slave = 1, .function = 6, .npoint = 1, .length = 2, .options = 0x01}},
        // TCP write: triggers and Swap upper-cased, not trimmed.
        {T, true, kTcpHead + R"(Slave_ID="1" Type="Holding Register" Address="0" NPoint="1" PollTime="0" OnChange="y" OnCMD=" Y" MaxError="0" Position="0" Bit="" Swap="y")",
         {.slave = 1, .function = 6, .npoint = 1, .port = 502, .ip = {10, 0, 0, 1}, .length = 2, .options = 0x05}},
        {T, true, kTcpHead + R"(Slave_ID="1" Type="Holding Register" Address="0" NPoint="1" PollTime="0" OnChange=" Y" OnCMD="Y" MaxError="0" Position="0" Bit="" Swap=" Y")",
         {.slave = 1, .function = 6, .npoint = 1, .port = 502, .ip = {10, 0, 0, 1}, .length = 2, .options = 0x10}},
        // TCP read: Swap exactly "Y".
        {T, false, kTcpHead + R"(Slave_ID="1" Type="Input Register" Address="0" NPoint="1" PollTime="1" MaxError="0" Position="0" Bit="0" Swap="y")",
         {.poll = 1, .slave = 1, .function = 4, .npoint = 1, .port = 502, .ip = {10, 0, 0, 1}, .length = 2}},
        // Numbers kept in their field's width; hexadecimal and signs by the cell number rule.
        {S, false, R"(Slave_ID="257" Type="Input Register" Address="65537" NPoint="$101" PollTime="-1" MaxError="0x10000" Position="70000" Bit="")",
         {.position = 70000 & 0xFFFF, .poll = 0xFFFFFFFF, .slave = 1, .function = 4, .address = 1, .npoint = 257,
          .max_error = 0x10000, .length = 2}},
    };
    for (const RowCase& c : cases) {
        const std::string row = "<row " + c.attributes + "/>";
        // The other section stays empty, so the single record counted next can only come from the
        // row under test.
        read(c.master, c.write ? "" : row, c.write ? row : "");
        // An ASSERT here, because without exactly one record the comparisons below say nothing. It
        // ends the whole test, whereas the EXPECT lines let the remaining cases run.
        ASSERT_EQ(table.count, 1u) << c.attributes;
        EXPECT_EQ(record_at(table.records, 0), encode(c.expected)) << c.attributes;
        // The slot after the last record must be all zero, which shows both that the 0x5A fill was
        // cleared and that the row wrote nothing beyond its own 32 bytes.
        EXPECT_EQ(record_at(table.records, 1), encode({})) << c.attributes;
    }
}

// Rows are identified by Slave_ID alone, as their other attributes are shared. Row 1 is enabled
// plainly, row 3 through " y " after trimming and upper-casing, and row 5 because a missing Enable
// counts as enabled; "N" and an empty value both drop the row. The XML comment between rows must
// not become a record either.
TEST_F(ModbusImageTest, EnabledRowsReadThenWriteWithoutGaps)
{
    const std::string reg = R"(Type="Input Register" Address="0" NPoint="1" PollTime="1" MaxError="0" Position="0" Bit="")";
    const std::string out = R"(Type="Holding Register" Address="0" NPoint="1" PollTime="0" OnChange="N" MaxError="0" Position="0" Bit="")";
    read(ModbusMaster::Serial,
         R"(<row Enable="Y" Slave_ID="1" )" + reg + R"(/><row Enable="N" Slave_ID="2" )" + reg +
             R"(/><!-- note --><row Enable=" y " Slave_ID="3" )" + reg + R"(/><row Enable="" Slave_ID="4" )" + reg +
             R"(/><row Slave_ID="5" )" + reg + "/>",
         R"(<row Enable="Y" Slave_ID="6" )" + out + "/>");
    ASSERT_EQ(table.count, 4u);
    const std::array<int, 4> slaves = {1, 3, 5, 6};
    // Byte 8 of a record is the slave number, so this checks the order of the packed records
    // without comparing them whole.
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(table.records[i * 32 + 8], slaves[i]) << i;
    // Byte 9 is the function code. Function 6, a single register write, shows that the fourth
    // record was built by the write rules and follows the read records directly.
    EXPECT_EQ(table.records[3 * 32 + 9], 6);
    EXPECT_EQ(record_at(table.records, 4), encode({}));
}

// The document has no Modbus_Read element at all, and its write row must still land in record 0.
// The table is used as constructed, without clear(), so the test also depends on a new ModbusTable
// starting with a count of zero.
TEST_F(ModbusImageTest, MissingSectionsAreEmpty)
{
    scratch.write(SectionFile::ModbusMSetAccess,
                  R"(<EtherNetIP_to_Modbus><Modbus_Write><row Slave_ID="9" Type="Holding Register" Address="0" )"
                  R"(NPoint="1" PollTime="0" OnChange="N" MaxError="0" Position="0"/></Modbus_Write></EtherNetIP_to_Modbus>)");
    read_modbus_table(ModbusMaster::Serial, scratch.project().file(SectionFile::ModbusMSetAccess), table);
    ASSERT_EQ(table.count, 1u);
    EXPECT_EQ(table.records[8], 9);
}

// Each bad row must end the read with a ParseError that names the file, the section, the row and
// the attribute, so that a user can find the cell.
TEST_F(ModbusImageTest, RowsTheRecordCannotBeMadeFromStopTheRead)
{
    struct Bad {
        ModbusMaster master;
        bool write;
        std::string attributes;
        std::string reason;
        std::string attribute;
    };
    // The empty Bit is deliberate: register rows accept it, while the same text behind a coil type
    // must fail as "not a number". That lets one string serve both kinds of case.
    const std::string regs = R"(Address="0" NPoint="1" PollTime="1" MaxError="0" Position="0" Bit="")";
    const auto S = ModbusMaster::Serial;
    const auto T = ModbusMaster::Tcp;
    // Each row carries one defect, so the reported attribute is unambiguous. Numbers are not
    // trimmed, hence "1 " fails for NPoint. An address with too few parts has its own reason, but
    // five parts or an empty part are reported as a part that is not a number.
    const std::vector<Bad> cases = {
        {S, false, R"(Type="Input Register" )" + regs, "required attribute missing in Modbus_Read", "Slave_ID"},
        {S, false, R"(Slave_ID="1" )" + regs, "required attribute missing in Modbus_Read", "Type"},
        {S, false, R"(Slave_ID="1" Type="Input Register" Address="0" NPoint="1" MaxError="0" Position="0")",
         "required attribute missing in Modbus_Read", "PollTime"},
        {S, false, R"(Slave_ID="x" Type="Input Register" )" + regs, "not a number in Modbus_Read", "Slave_ID"},
        {S, false, R"(Slave_ID="1" Type="Input Register" Address="0" NPoint="1 " PollTime="1" MaxError="0" Position="0")",
         "not a number in Modbus_Read", "NPoint"},
        // Coils and inputs need their start bit.
        {S, false, R"(Slave_ID="1" Type="Coil Status" )" + regs, "not a number in Modbus_Read", "Bit"},
        {S, true, R"(Slave_ID="1" Type="Coil Status" Address="0" NPoint="1" PollTime="1" OnChange="N" MaxError="0" Position="0")",
         "required attribute missing in Modbus_Write", "Bit"},
        {S, true, R"(Slave_ID="1" Type="Holding Register" )" + regs, "required attribute missing in Modbus_Write", "OnChange"},
        {T, false, R"(Slave_ID="1" Type="Input Register" )" + regs, "required attribute missing in Modbus_Read", "IP_Address"},
        {T, false, R"(IP_Address="1.2.3" Slave_ID="1" Type="Input Register" )" + regs,
         "the IP address has fewer than four parts in Modbus_Read", "IP_Address"},
        {T, false, R"(IP_Address="1.2.3.4.5" Slave_ID="1" Type="Input Register" )" + regs,
         "a part of the IP address is not a number in Modbus_Read", "IP_Address"},
        {T, true, R"(IP_Address="1..3.4" Slave_ID="1" Type="Holding Register" OnChange="N" )" + regs,
         "a part of the IP address is not a number in Modbus_Write", "IP_Address"},
    };
    // A valid row placed before the bad one, so that a reader which always reported the first row
    // would be caught. It carries an IP_Address for the TCP cases; the serial reader has to ignore
    // that attribute.
    const std::string good_read = R"(<row IP_Address="1.1.1.1" Slave_ID="1" Type="Input Register" )" + regs + "/>";
    for (const Bad& c : cases) {
        const std::string row = "<row " + c.attributes + "/>";
        try {
            read(c.master, good_read + (c.write ? "" : row), c.write ? row : "");
            // Reached only when the read did not throw. ADD_FAILURE records the problem and lets
            // the loop go on to the next case.
            ADD_FAILURE() << "read: " << c.attributes;
        } catch (const ParseError& e) {
            EXPECT_EQ(e.file(), scratch.project().file(file_of(c.master)));
            EXPECT_EQ(e.reason(), c.reason) << c.attributes;
            // Row numbers start at 1 and restart in each section: a bad read row comes second,
            // after good_read, while a bad write row is the first of its own section even though a
            // read row was parsed earlier.
            EXPECT_EQ(e.row(), c.write ? 1 : 2) << c.attributes;
            EXPECT_EQ(e.attribute(), c.attribute) << c.attributes;
        }
    }
    // A document that is not well-formed.
    scratch.write(SectionFile::ModbusMSetAccess, "<EtherNetIP_to_Modbus><Modbus_Read>");
    // Unclosed elements must raise the same exception type as a bad row, not pass as an empty
    // document.
    EXPECT_THROW(read_modbus_table(ModbusMaster::Serial, scratch.project().file(SectionFile::ModbusMSetAccess), table),
                 ParseError);
}

namespace {

// A project of 512 read and 512 write rows, every row enabled, with the
// values spread over the columns; the expected records are worked out here
// from the function-code, data-length and option tables.
struct FullProject {
    std::string text;
    // In image order: read row i is at index i and write row i at 512 + i.
    std::vector<std::array<std::uint8_t, 32>> records;
};

// Builds the XML and the expected records side by side from the same index i. For i = 5 the read
// row is an Input Status with slave 6, address 185, 6 points and poll 105, giving function 2 and
// length 1. The write row for i = 5 is a Holding Register with 6 points and poll 5, giving
// function 16, length 12 and options 0x11, since 5 is odd and divisible by 5 but not by 3.
FullProject full_project(ModbusMaster master)
{
    const bool tcp = master == ModbusMaster::Tcp;
    // The order matters: the expected read function is computed as 1 + i % 4, so each type has to
    // sit at its function code minus one.
    const char* read_types[] = {"Coil Status", "Input Status", "Holding Register", "Input Register"};
    const char* write_types[] = {"Coil Status", "Holding Register"};
    FullProject p;
    std::string sections[2];
    // Read rows first, then write rows, because the records are pushed in the order the table must
    // hold them.
    for (int write = 0; write <= 1; ++write) {
        for (std::uint32_t i = 0; i < 512; ++i) {
            const std::string type = write ? write_types[i % 2] : read_types[i % 4];
            const bool bits = type == "Coil Status" || type == "Input Status";
            Rec r;
            r.slave = 1 + i % 247;
            r.address = (i * 37) % 65536;
            r.npoint = bits ? 1 + i % 16 : 1 + i % 10;
            r.poll = write ? i : 100 + i;
            r.max_error = i % 4;
            r.position = (i * 2) % 1200;
            const std::uint32_t bit = i % 8;
            // Serial register rows expect 0 here, although the row text below always carries the
            // Bit value. They thereby check that the serial master ignores it, while TCP keeps it.
            r.bit = bits || tcp ? bit : 0;
            if (!write)
                r.function = 1 + i % 4;
            else if (bits)
                r.function = r.npoint == 1 ? 5 : 15;
            else
                r.function = r.npoint == 1 ? 6 : 16;
            // Adding 7 before the division rounds bits up to full bytes: 8 points need 1 byte, 9
            // need 2. Registers take two bytes each, so the largest value here is 20 and fits the
            // one-byte field.
            r.length = bits ? (r.npoint + 7) / 8 : 2 * r.npoint;
            const bool swap = i % 3 == 0, on_change = i % 2 == 1, on_cmd = i % 5 == 0;
            // The two trigger bits apply to write rows only, matching the row text, which leaves
            // OnChange and OnCMD out of read rows.
            r.options = (swap ? 0x04 : 0) | (write && on_change ? 0x01 : 0) | (write && on_cmd ? 0x10 : 0);
            std::string row = "<row Enable=\"Y\" ";
            if (tcp) {
                r.ip = {192, 168, i / 256 + write, i % 256};
                r.port = 502 + i % 3;
                row += "IP_Address=\"192.168." + std::to_string(i / 256 + write) + "." + std::to_string(i % 256) +
                       "\" Port=\"" + std::to_string(r.port) + "\" ";
            }
            row += "Slave_ID=\"" + std::to_string(r.slave) + "\" Type=\"" + type + "\" Address=\"" +
                   std::to_string(r.address) + "\" NPoint=\"" + std::to_string(r.npoint) + "\" PollTime=\"" +
                   std::to_string(r.poll) + "\" ";
            if (write)
                row += std::string("OnChange=\"") + (on_change ? "Y" : "N") + "\" OnCMD=\"" + (on_cmd ? "Y" : "N") + "\" ";
            // Mnemonic has no place in the record. It is included to have an attribute in every
            // row that must not affect the bytes.
            row += "MaxError=\"" + std::to_string(r.max_error) + "\" Position=\"" + std::to_string(r.position) +
                   "\" Bit=\"" + std::to_string(bit) + "\" Swap=\"" + (swap ? "Y" : "N") + "\" Mnemonic=\"r" +
                   std::to_string(i) + "\"/>";
            sections[write] += row;
            p.records.push_back(encode(r));
        }
    }
    p.text = document(master, sections[0], sections[1]);
    return p;
}

}  // namespace

// Models 1001 and 1003 must behave like their base models 1 and 3, choosing the same document and
// giving the same records. Each model gets a new scratch project, so a bank.bin left by the
// previous one cannot satisfy the checks.
TEST(ModbusImage, FullProjectsCompileToTheExpectedImage)
{
    for (ModelType model : {1, 1001, 3, 1003}) {
        const ModbusMaster master = base_model(model) == 1 ? ModbusMaster::Serial : ModbusMaster::Tcp;
        const FullProject full = full_project(master);
        test::ScratchProject scratch;
        scratch.write(file_of(master), full.text);
        const CompileResult result = compile_project(model, scratch.project());
        ASSERT_TRUE(result.ok()) << result.error_text();
        const std::vector<std::uint8_t> bank = file_bytes(scratch.dir() / "bin" / "bank.bin");
        // The size is the sum of the three parts checked below: 1024 records of 32 bytes (32768),
        // the KNX tables (20480) and the general block (2048). It must be asserted before the
        // fixed offsets are used.
        ASSERT_EQ(bank.size(), 55296u) << model;
        for (std::size_t i = 0; i < 1024; ++i)
            ASSERT_EQ(record_at(bank, i), full.records[i]) << "model " << model << " record " << i;
        // KNX tables empty, then the general block: record count and table address.
        for (std::size_t i = 32768; i < 32768 + 20480; ++i)
            ASSERT_EQ(bank[i], 0) << i;
        // The block starts at 32768 + 20480 = 53248, and the offsets below count from there. Its
        // last four bytes hold the sum of the 2044 bytes before them, so a change to any other
        // field in the block changes the sum as well.
        const std::span<const std::uint8_t> block(bank.data() + 53248, 2048);
        EXPECT_EQ(le32(block, 72), 1024u);
        EXPECT_EQ(le32(block, 196), 0x5B000u);
        EXPECT_EQ(le32(block, 2044), test::byte_sum(block, 0, 2044));
    }
}

// A project holding only the serial document must still compile for the TCP model, with a record
// count of zero and an empty first record, not with an error.
TEST(ModbusImage, SerialDocumentMeansNothingToTheTcpModelAndTheOtherWayRound)
{
    test::ScratchProject scratch;
    scratch.write(SectionFile::ModbusMSetAccess, full_project(ModbusMaster::Serial).text);
    ASSERT_TRUE(compile_project(3, scratch.project()).ok());
    const std::vector<std::uint8_t> bank = file_bytes(scratch.dir() / "bin" / "bank.bin");
    ASSERT_EQ(bank.size(), 55296u);
    EXPECT_EQ(le32(bank, 53248 + 72), 0u);
    EXPECT_EQ(record_at(bank, 0), encode({}));
    // The slave models have no table of their own.
    ASSERT_TRUE(compile_project(2, scratch.project()).ok());
    // This is the master image without its 32768 bytes of records: 55296 - 32768 = 22528. The
    // compile runs in the same project, so the size also shows that the longer file from before
    // was replaced.
    EXPECT_EQ(file_bytes(scratch.dir() / "bin" / "bank.bin").size(), 22528u);
}

// The limit applies to enabled rows of both sections together, not to each section: 513 read rows
// leave room for 511 write rows.
TEST(ModbusImage, MoreEnabledRowsThanTheTableHoldsStopTheCompile)
{
    test::ScratchProject scratch;
    const fs::path bank = scratch.dir() / "bin" / "bank.bin";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // compile runs. It stands for the output of an earlier compile.
    std::ofstream(bank) << "previous";
    // 1025 enabled rows: a hand-made document, the editor offers 512 + 512.
    const std::string row = R"(<row Slave_ID="1" Type="Input Register" Address="0" NPoint="1" PollTime="1" MaxError="0" Position="0" Bit=""/>)";
    // Lacks nearly all required attributes, so the compile can only get past it if a disabled row
    // is skipped before its attributes are checked.
    const std::string disabled = R"(<row Enable="N" Slave_ID="1"/>)";
    std::string read_rows;
    for (int i = 0; i < 513; ++i)
        read_rows += row;
    // Puts the disabled row first so that row number and enabled count differ by one: with 512
    // enabled rows, the last of them is row 513 of the section.
    const auto write_rows = [&disabled](int enabled) {
        std::string rows = disabled;
        for (int i = 0; i < enabled; ++i)
            rows += R"(<row Slave_ID="1" Type="Holding Register" Address="0" NPoint="1" PollTime="1" OnChange="N" MaxError="0" Position="0" Bit=""/>)";
        return rows;
    };
    scratch.write(SectionFile::ModbusMSetAccess, document(ModbusMaster::Serial, read_rows, write_rows(512)));

    CompileResult result = compile_project(1, scratch.project());
    EXPECT_EQ(result.status, CompileResult::Status::ParseFailed);
    // The 1025th enabled row is the 512th enabled write row. The reported number also counts the
    // disabled row ahead of it, which gives 513 and matches what is seen in the document.
    EXPECT_EQ(result.row, 513);
    EXPECT_NE(result.error_text().find("more than 1024 enabled rows"), std::string::npos) << result.error_text();
    EXPECT_NE(result.error_text().find("Modbus_Write"), std::string::npos) << result.error_text();
    // A failed compile must leave the earlier image byte for byte, neither emptied nor partly
    // overwritten.
    EXPECT_EQ(file_bytes(bank), std::vector<std::uint8_t>({'p', 'r', 'e', 'v', 'i', 'o', 'u', 's'}));

    // 1024 fit exactly.
    scratch.write(SectionFile::ModbusMSetAccess, document(ModbusMaster::Serial, read_rows, write_rows(511)));
    result = compile_project(1, scratch.project());
    ASSERT_TRUE(result.ok()) << result.error_text();
    EXPECT_EQ(le32(file_bytes(bank), 53248 + 72), 1024u);
}

// Closes the loop between the two ends: attribute names and values as saved by the editors must be
// those the reader understands. The other tests use hand-written XML and would not notice if the
// two drifted apart.
TEST(ModbusImage, WhatTheEditorsSaveIsWhatTheImageCarries)
{
    for (ModelType model : {1, 3}) {
        const bool tcp = model == 3;
        test::ScratchProject scratch;
        // Declared before the editor so that it is destroyed after it, as the editor is
        // constructed with a reference to it.
        RowClipboard clipboard;
        std::unique_ptr<ModbusAccessEditor> editor;
        if (tcp)
            editor = std::make_unique<Modbus_TCP_Master_Set_Access>(model, clipboard);
        else
            editor = std::make_unique<SetAccess>(model, clipboard);
        editor->show(scratch.project());
        // Looks the column up by attribute name, so the same calls work for the serial and the TCP
        // table, whose columns differ. Everything goes into row 1.
        const auto put = [&](int t, const char* attribute, const char* text) {
            Table& table = editor->table(t);
            table.set_cell(1, table.column_of(attribute), text);
        };
        for (int t : {kModbusRead, kModbusWrite}) {
            if (tcp) {
                put(t, "IP_Address", "10.1.2.3");
                put(t, "Port", "1502");
            }
            put(t, "Slave_ID", "17");
            put(t, "Type", "Coil Status");
            put(t, "Address", "300");
            put(t, "NPoint", "12");
            put(t, "PollTime", "250");
            put(t, "MaxError", "5");
            put(t, "Position", "40");
            put(t, "Bit", "6");
            put(t, "Swap", "Y");
        }
        put(kModbusWrite, "OnChange", "Y");
        put(kModbusWrite, "OnCMD", "Y");
        // An empty result means that the data check found nothing wrong. The streamed text is
        // evaluated only when the assertion fails, so the dereference never sees an empty result.
        ASSERT_FALSE(editor->Controllo_dati()) << editor->Controllo_dati()->text(LangStrings());
        // The save has to succeed before the compile, which reads the project's files and not the
        // editor's cells.
        ASSERT_EQ(editor->save(), TableEditor::SaveOutcome::Saved);

        ASSERT_TRUE(compile_project(model, scratch.project()).ok());
        const std::vector<std::uint8_t> bank = file_bytes(scratch.dir() / "bin" / "bank.bin");
        ASSERT_EQ(bank.size(), 55296u);
        // Twelve coils need (12 + 7) / 8 = 2 bytes. A coil type was chosen because it carries its
        // start bit on both masters, so one expected record serves both models.
        Rec read{.position = 40, .bit = 6, .poll = 250, .slave = 17, .function = 1, .address = 300, .npoint = 12,
                 .max_error = 5, .length = 2, .options = 0x04};
        if (tcp) {
            read.port = 1502;
            read.ip = {10, 1, 2, 3};
        }
        // The write row has the same cells plus both triggers. Twelve points select the
        // multiple-coil function 15, and the options become 0x15.
        Rec write = read;
        write.function = 15;
        write.options = 0x04 | 0x01 | 0x10;
        EXPECT_EQ(record_at(bank, 0), encode(read)) << model;
        EXPECT_EQ(record_at(bank, 1), encode(write)) << model;
        // Only the two filled rows may be counted; the rest of the editor tables must not turn
        // into records.
        EXPECT_EQ(le32(bank, 53248 + 72), 2u);
    }
}
