// The CANopen model's six tables in the image, and model 6 from a new project
// through its editors to the bank file.

#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EditorRows.h"
#include "ImageBytes.h"
#include "ProjectDir.h"
#include "compiler/CanOpenImage.h"
#include "compiler/ImageBuilder.h"
#include "editors/CANopenTables.h"
#include "editors/KNXAccess.h"
#include "editors/ParGen.h"
#include "shell/Errors.h"

using namespace tessera;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

using test::le;

// Stores the low byte first: set(r, 4, 0x2000, 2) writes 00 and 20 at offsets 4 and 5. Going past
// the end throws through at() and does not write outside the record.
void set(Bytes& b, std::size_t offset, std::uint32_t value, int width)
{
    for (int i = 0; i < width; ++i)
        b.at(offset + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(value >> (8 * i));
}

// The record layout, written out once more for the tests: an SDO entry or a
// PDO as the converter reads it.
struct SdoEntry {
    // The server tables have no device or poll column; their entries leave both at 0, which is
    // also what the record must hold.
    std::uint32_t device = 0, index = 0, sub = 0, n_byte = 1, poll = 0;
    std::array<std::uint32_t, 4> pos{};
    int on_change = -1;  // -1: a table without the flag; else 0 or 1
};
struct PdoEntry {
    // time is the TimeOut of a receive PDO or the Send_Time of a transmit PDO; both land at offset
    // 8.
    std::uint32_t cob = 0, dim = 1, time = 0;
    std::array<std::uint32_t, 8> pos{};
    // Same meaning as in SdoEntry: -1 for the receive table, which has no such column.
    int on_change = -1;
};

// Builds the expected 32 bytes without calling the compiler's own packing, so that a mistake there
// cannot hide in the expectation. Whatever is not set stays 0, including positions the entry does
// not use.
Bytes sdo_record(const SdoEntry& e)
{
    Bytes r(32, 0);
    set(r, 4, e.index, 2);
    set(r, 6, e.sub, 1);
    set(r, 7, e.device, 1);
    set(r, 8, e.poll, 4);
    // Only 1, 2 or 4 positions are stored: an N Byte of 3 is rounded down to 2 positions, while
    // byte 28 still keeps the 3.
    const std::uint32_t used = e.n_byte >= 4 ? 4 : e.n_byte >= 2 ? 2 : 1;
    for (std::uint32_t k = 0; k < used; ++k)
        set(r, 20 + 2 * k, e.pos[k], 2);
    set(r, 28, e.n_byte, 1);
    // Byte 29 is 3 for "Y", 1 for "N" and stays 0 in a table without the flag.
    if (e.on_change >= 0)
        set(r, 29, e.on_change ? 3 : 1, 1);
    return r;
}

Bytes pdo_record(const PdoEntry& e)
{
    Bytes r(32, 0);
    set(r, 0, e.cob, 4);
    set(r, 8, e.time, 4);
    // At least one position is written, and never more than eight, so byte 28 is not overrun. The
    // two halves join without a gap: k = 3 lands at 18 and k = 4 at 20.
    for (std::uint32_t k = 0; k < 8 && k < std::max<std::uint32_t>(e.dim, 1); ++k)
        set(r, k < 4 ? 12 + 2 * k : 20 + 2 * (k - 4), e.pos[k], 2);
    set(r, 28, e.dim, 1);
    if (e.on_change >= 0)
        set(r, 29, e.on_change ? 3 : 1, 1);
    return r;
}

// The six tables, each from its first byte: 512, 512, 256, 256, 128, 128 records.
constexpr std::array<std::size_t, 6> kTableStart = {0, 16384, 32768, 40960, 49152, 53248};

// read() parses the three documents of the scratch project into tables and packs them into image,
// where field() picks out a number. Table numbers used throughout are 0 and 1 for SDO server read
// and write, 2 and 3 for SDO client read and write, 4 for receive PDOs and 5 for transmit PDOs.
// Write the documents before calling read().
class CanOpenImageTest : public ::testing::Test {
protected:
    void read()
    {
        compiler::read_canopen_tables(scratch.project().file(SectionFile::SdoServerCanOpen),
                                      scratch.project().file(SectionFile::SdoClientCanOpen),
                                      scratch.project().file(SectionFile::PdoCanOpen), tables);
        // Filled with a value other than 0, so that bytes pack() fails to write show up in place
        // of the zeros expected for unused records.
        image.assign(compiler::kCanOpenTablesSize, 0xEE);
        tables.pack(image);
    }
    std::uint32_t field(std::size_t table, std::size_t record, std::size_t offset, int width) const
    {
        return le(image, kTableStart[table] + 32 * record + offset, width);
    }

    test::ScratchProject scratch;
    compiler::CanOpenTables tables;
    Bytes image;
};

}  // namespace

TEST_F(CanOpenImageTest, NoDocumentsGiveZeroTablesAndCounts)
{
    read();
    // 57344 bytes are 1792 records of 32, the sum of the six table sizes. A project without the
    // documents is valid and gives tables of zeros.
    EXPECT_EQ(image, Bytes(57344, 0));
    EXPECT_EQ(tables.counts, (std::array<std::uint32_t, 6>{}));
}

TEST_F(CanOpenImageTest, PositionsFollowNByteAndDimension)
{
    // The rows give more addresses than N Byte asks for, so the zeros checked below show that the
    // surplus is dropped. The indexes also cover three spellings of a number: $2000, decimal 8193
    // and 0x2002.
    scratch.write(SectionFile::SdoServerCanOpen,
                  R"(<SDO_Server_CANopen><SDO_Read><row Index="$2000" SubIndex="3" NByte="2" Address_B1="10" )"
                  R"(Address_B2="11" Address_B3="12" Address_B4="13" Mnemonic=""/></SDO_Read><SDO_Write>)"
                  R"(<row Index="8193" SubIndex="0" NByte="3" Address_B1="1" Address_B2="2" Address_B3="3" Address_B4="4"/>)"
                  R"(<row Index="0x2002" SubIndex="255" NByte="4" Address_B1="1" Address_B2="2" Address_B3="3" Address_B4="4"/>)"
                  R"(</SDO_Write></SDO_Server_CANopen>)");
    scratch.write(SectionFile::PdoCanOpen,
                  R"(<PDO_CANopen><Receive_PDO><row COB-ID="0x201" Dimension="3" Address_B1="1" Address_B2="2" )"
                  R"(Address_B3="3" Address_B4="4" Address_B5="5" Address_B6="6" Address_B7="7" Address_B8="8" )"
                  R"(TimeOut="500" Mnemonic=""/></Receive_PDO><Transmit_PDO><row COB-ID="0x181" Dimension="8" )"
                  R"(Address_B1="1" Address_B2="2" Address_B3="3" Address_B4="4" Address_B5="5" Address_B6="6" )"
                  R"(Address_B7="7" Address_B8="5999" Send_Time="1000" On_Change="y" Mnemonic=""/>)"
                  R"(<row COB-ID="0x182" Dimension="1" Address_B1="9" Send_Time="0" On_Change="Y"/>)"
                  R"(</Transmit_PDO></PDO_CANopen>)");
    read();
    // SDO server read, N Byte 2: positions 10, 11, then 0, 0.
    EXPECT_EQ(field(0, 0, 4, 2), 0x2000u);
    EXPECT_EQ(field(0, 0, 6, 1), 3u);
    EXPECT_EQ(field(0, 0, 20, 2), 10u);
    EXPECT_EQ(field(0, 0, 22, 2), 11u);
    EXPECT_EQ(field(0, 0, 24, 4), 0u);
    EXPECT_EQ(field(0, 0, 28, 1), 2u);
    // The server tables have no On_Change, so the flag byte is 0 and not the 1 of an "N".
    EXPECT_EQ(field(0, 0, 29, 1), 0u);
    // N Byte 3 takes bytes 1 and 2 only; N Byte 4 all four.
    EXPECT_EQ(field(1, 0, 20, 4), 0x00020001u);
    EXPECT_EQ(field(1, 0, 24, 4), 0u);
    // Two 16-bit positions read as one number: position 3 is in the low half and position 4 in the
    // high half.
    EXPECT_EQ(field(1, 1, 24, 4), 0x00040003u);
    EXPECT_EQ(field(1, 1, 6, 1), 255u);
    // Receive PDO, Dimension 3: offsets 12, 14, 16 hold positions 1..3, 18 to 26 are 0.
    EXPECT_EQ(field(4, 0, 0, 4), 0x201u);
    EXPECT_EQ(field(4, 0, 8, 4), 500u);
    EXPECT_EQ(field(4, 0, 12, 4), 0x00020001u);
    EXPECT_EQ(field(4, 0, 16, 2), 3u);
    for (std::size_t offset = 18; offset < 28; offset += 2)
        EXPECT_EQ(field(4, 0, offset, 2), 0u) << offset;
    EXPECT_EQ(field(4, 0, 29, 1), 0u);
    // Transmit PDO: On_Change compared exactly, "y" gives 1; "Y" gives 3.
    EXPECT_EQ(field(5, 0, 20, 2), 5u);
    EXPECT_EQ(field(5, 0, 26, 2), 5999u);
    EXPECT_EQ(field(5, 0, 29, 1), 1u);
    EXPECT_EQ(field(5, 1, 29, 1), 3u);
    EXPECT_EQ(field(5, 1, 12, 2), 9u);
    // Counts come in table order. The client document was never written, so its two counts are 0.
    EXPECT_EQ(tables.counts, (std::array<std::uint32_t, 6>{1, 2, 0, 0, 1, 2}));
}

TEST_F(CanOpenImageTest, UnreadableRowsStopTheReadWithFileRowAndAttribute)
{
    struct Case {
        SectionFile file;
        std::string text;
        // Rows count from 1 within their own section, so the second row of SDO_Write is 2 although
        // SDO_Read is empty. A document that cannot be parsed at all has row 0 and no attribute.
        int row;
        std::string attribute;
    };
    // The cases cover a missing attribute, a word in place of a number, a missing On_Change in the
    // client write table, an address that Dimension 2 requires but the row lacks, a blank COB-ID
    // and a document that breaks off.
    const std::vector<Case> cases = {
        {SectionFile::SdoServerCanOpen,
         R"(<r><SDO_Read/><SDO_Write><row Index="1" SubIndex="1" NByte="1" Address_B1="1"/>)"
         R"(<row Index="1" NByte="1" Address_B1="1"/></SDO_Write></r>)",
         2, "SubIndex"},
        {SectionFile::SdoServerCanOpen,
         R"(<r><SDO_Read><row Index="0x2000" SubIndex="1" NByte="2" Address_B1="1" Address_B2="two"/></SDO_Read></r>)",
         1, "Address_B2"},
        {SectionFile::SdoClientCanOpen,
         R"(<r><SDO_Read/><SDO_Write><row Device_ID="1" Index="1" SubIndex="1" NByte="1" Poll_Time="0" Address_B1="1"/>)"
         R"(</SDO_Write></r>)",
         1, "On_Change"},
        {SectionFile::PdoCanOpen,
         R"(<r><Receive_PDO><row COB-ID="1" Dimension="2" Address_B1="1" TimeOut="0"/></Receive_PDO></r>)", 1,
         "Address_B2"},
        {SectionFile::PdoCanOpen, R"(<r><Receive_PDO><row COB-ID=" " Dimension="1" Address_B1="1" TimeOut="0"/></Receive_PDO></r>)",
         1, "COB-ID"},
        {SectionFile::PdoCanOpen, "<r><Receive_PDO>", 0, ""},
    };
    for (const Case& c : cases) {
        // A new project for each case, because a bad document left from the case before could
        // raise its own error first.
        test::ScratchProject fresh;
        fresh.write(c.file, c.text);
        try {
            compiler::read_canopen_tables(fresh.project().file(SectionFile::SdoServerCanOpen),
                                          fresh.project().file(SectionFile::SdoClientCanOpen),
                                          fresh.project().file(SectionFile::PdoCanOpen), tables);
            // Unlike FAIL(), this does not leave the test, so the remaining cases still run.
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const ParseError& e) {
            EXPECT_EQ(e.file(), fresh.project().file(c.file)) << c.text;
            EXPECT_EQ(e.row(), c.row) << c.text;
            EXPECT_EQ(e.attribute(), c.attribute) << c.text;
        }
    }
}

TEST_F(CanOpenImageTest, AttributesThatAreNotTakenAreNotRead)
{
    // N Byte 1 and Dimension 1: no Address_B2..; rows past a table's room are an error.
    scratch.write(SectionFile::SdoServerCanOpen,
                  R"(<r><SDO_Read><row Index="0x2000" SubIndex="1" NByte="1" Address_B1="7"/></SDO_Read></r>)");
    scratch.write(SectionFile::PdoCanOpen,
                  R"(<r><Transmit_PDO><row COB-ID="0x181" Dimension="1" Address_B1="1" Send_Time="5" On_Change="N"/></Transmit_PDO></r>)");
    // Would throw if the absent Address_B2 were asked for, since a required address that is
    // missing is an error.
    read();
    EXPECT_EQ(field(0, 0, 20, 2), 7u);
    EXPECT_EQ(field(5, 0, 8, 4), 5u);

    std::string rows;
    // The receive table has room for 128 records, so row 129 is the first that does not fit and
    // the one the error must name.
    for (int i = 0; i < 129; ++i)
        rows += R"(<row COB-ID="1" Dimension="1" Address_B1="1" TimeOut="0"/>)";
    scratch.write(SectionFile::PdoCanOpen, "<r><Receive_PDO>" + rows + "</Receive_PDO></r>");
    try {
        // The SDO document written above is still in place and valid, so the error can only come
        // from the PDO rows.
        read();
        ADD_FAILURE() << "129 receive PDOs fit";
    } catch (const ParseError& e) {
        EXPECT_EQ(e.row(), 129);
    }
}

// Model 6 from a new project through its editors to a byte-exact bank file.
TEST(CanOpenModelEndToEnd, NewProjectThroughTheEditorsToTheBankFile)
{
    test::ScratchProject root;
    Project project;
    // An ASSERT inside a helper only leaves the helper; this wrapper stops the test as well.
    ASSERT_NO_FATAL_FAILURE(test::new_project(root, "Line", project));

    ParGenValues settings(6);
    // Comes back at offset 0 of the general block as 500000.
    settings.set_choice("CANopen_BAUDRATE", 6);  // 500 kbit/s
    settings.set_text("CANopen_IDDev", "17");
    // Comes back at offset 462 of the general block as 0x110A: 1 in the top four bits, 1 in the
    // next four and 10 in the low byte.
    settings.set_text("KNX_ID_DEV", "1.1.10");
    // The check gives back something only when it finds a problem, so an empty result means the
    // settings are fit to be written.
    ASSERT_FALSE(Controllo_Dati(settings));
    write_pargen(settings, project.file(SectionFile::ParGen));

    // The rows typed in the editors, and the records the converter must get.
    const std::vector<SdoEntry> server_read = {
        {0, 0x2000, 1, 1, 0, {10, 0, 0, 0}, -1},
        {0, 0x2000, 2, 2, 0, {11, 12, 0, 0}, -1},
        {0, 0x5FFF, 255, 4, 0, {1435, 1436, 1437, 1438}, -1},
    };
    const std::vector<SdoEntry> server_write = {{0, 0x3000, 0, 4, 0, {100, 101, 102, 103}, -1}};
    const std::vector<SdoEntry> client_read = {{5, 0x6000, 1, 2, 250, {200, 201, 0, 0}, -1},
                                               {127, 0x1000, 0, 1, 100000000, {202, 0, 0, 0}, -1}};
    // One entry with the flag set and one without in each table that has it, so that both byte 29
    // values, 3 and 1, reach the bank file.
    const std::vector<SdoEntry> client_write = {{9, 0xFFFF, 3, 4, 0, {300, 301, 302, 303}, 1},
                                                {9, 0x2100, 4, 1, 1000, {304, 0, 0, 0}, 0}};
    // Unused positions must be 0 here, because the record keeps zeros beyond Dimension. The second
    // entry uses all eight.
    const std::vector<PdoEntry> receive = {{0x201, 3, 65535, {400, 401, 402, 0, 0, 0, 0, 0}, -1},
                                           {0x7FF, 8, 0, {0, 1, 2, 3, 4, 5, 6, 5999}, -1}};
    const std::vector<PdoEntry> transmit = {{0x181, 2, 100000000, {500, 501, 0, 0, 0, 0, 0, 0}, 1},
                                            {0x000, 5, 20, {600, 601, 602, 603, 604, 0, 0, 0}, 0}};

    RowClipboard clipboard;
    // Typing the value as 0x text makes the whole path parse hexadecimal. The buffer needs at most
    // 11 characters: "0x", eight digits and the end mark.
    const auto hex = [](std::uint32_t v) {
        char b[16];
        std::snprintf(b, sizeof b, "0x%X", v);
        return std::string(b);
    };
    // Cells beyond N Byte or Dimension are filled with junk: the compile must not read them.
    const auto type_sdo = [&](Table& t, int row, const SdoEntry& e, bool client, bool write) {
        // Cells are filled from left to right through one running column number, so the order of
        // these calls must match the editor's columns. A client table adds the device in front and
        // the poll time after N Byte; a cell left out or added by mistake would shift all that
        // follow.
        int c = 1;
        if (client)
            t.set_cell(row, c++, std::to_string(e.device));
        t.set_cell(row, c++, hex(e.index));
        t.set_cell(row, c++, std::to_string(e.sub));
        t.set_cell(row, c++, std::to_string(e.n_byte));
        if (client)
            t.set_cell(row, c++, std::to_string(e.poll));
        // Only the client write table has this column; for the server write table the write flag
        // changes nothing.
        if (write && client)
            t.set_cell(row, c++, e.on_change ? "Y" : "N");
        // Must stay the same rule as in sdo_record(): a smaller number here would put junk into a
        // cell that the compile does read.
        const std::uint32_t used = e.n_byte >= 4 ? 4 : e.n_byte >= 2 ? 2 : 1;
        for (std::uint32_t k = 0; k < 4; ++k)
            t.set_cell(row, c++, k < used ? std::to_string(e.pos[k]) : "junk");
        // The last column takes free text.
        t.set_cell(row, c, "entry " + std::to_string(row));
    };
    const auto type_pdo = [&](Table& t, int row, const PdoEntry& e, bool transmit_table) {
        int c = 1;
        t.set_cell(row, c++, hex(e.cob));
        t.set_cell(row, c++, std::to_string(e.dim));
        // Unused position cells are left empty here, where type_sdo() types a word into them.
        for (std::uint32_t k = 0; k < 8; ++k)
            t.set_cell(row, c++, k < e.dim ? std::to_string(e.pos[k]) : "");
        t.set_cell(row, c++, std::to_string(e.time));
        if (transmit_table)
            t.set_cell(row, c++, e.on_change ? "Y" : "N");
    };
    {
        Set_SDO_Server_Access editor(6, clipboard);
        editor.show(project);
        // Table rows count from 1 and the entry lists from 0, hence the i + 1.
        for (std::size_t i = 0; i < server_read.size(); ++i)
            type_sdo(editor.table(kReadTable), static_cast<int>(i + 1), server_read[i], false, false);
        for (std::size_t i = 0; i < server_write.size(); ++i)
            type_sdo(editor.table(kWriteTable), static_cast<int>(i + 1), server_write[i], false, true);
        // The text after << is only evaluated when the assertion fails, so the second call is
        // dereferenced only if there is a problem to print.
        ASSERT_FALSE(editor.Controllo_dati()) << editor.Controllo_dati()->text(LangStrings());
        editor.save();
    }
    {
        Set_SDO_Client_Access editor(6, clipboard);
        editor.show(project);
        for (std::size_t i = 0; i < client_read.size(); ++i)
            type_sdo(editor.table(kReadTable), static_cast<int>(i + 1), client_read[i], true, false);
        for (std::size_t i = 0; i < client_write.size(); ++i)
            type_sdo(editor.table(kWriteTable), static_cast<int>(i + 1), client_write[i], true, true);
        // The check comes before save() in each block, so that a rejected row stops the test with
        // its message and not later as a strange difference in the bank file.
        ASSERT_FALSE(editor.Controllo_dati()) << editor.Controllo_dati()->text(LangStrings());
        editor.save();
    }
    {
        Set_PDO_Access editor(6, clipboard);
        editor.show(project);
        for (std::size_t i = 0; i < receive.size(); ++i)
            type_pdo(editor.table(kReadTable), static_cast<int>(i + 1), receive[i], false);
        for (std::size_t i = 0; i < transmit.size(); ++i)
            type_pdo(editor.table(kWriteTable), static_cast<int>(i + 1), transmit[i], true);
        ASSERT_FALSE(editor.Controllo_dati()) << editor.Controllo_dati()->text(LangStrings());
        editor.save();
    }
    ASSERT_NO_FATAL_FAILURE(
        test::save_first_row<KNXAccess>(6, project, clipboard, test::knx_write_cells("10", "1")));

    const compiler::CompileResult result = compiler::compile_project(6, project);
    ASSERT_EQ(result.status, compiler::CompileResult::Status::Ok) << result.error_text();
    const Bytes image = test::file_bytes(project.ProjectDir / "bin" / "bank.bin");
    // 57344 bytes of CANopen tables, 20480 bytes of KNX tables and the general block of 2048.
    ASSERT_EQ(image.size(), 79872u);

    // Starts from zeros, so records that no row fills must be zero in the bank file too.
    Bytes expected(57344, 0);
    // Puts record i at its place in a table: table 5, record 1 starts at 53248 + 32 = 53280.
    const auto place = [&](std::size_t table, std::size_t i, const Bytes& record) {
        std::copy(record.begin(), record.end(), expected.begin() + static_cast<std::ptrdiff_t>(kTableStart[table] + 32 * i));
    };
    for (std::size_t i = 0; i < server_read.size(); ++i)
        place(0, i, sdo_record(server_read[i]));
    for (std::size_t i = 0; i < server_write.size(); ++i)
        place(1, i, sdo_record(server_write[i]));
    for (std::size_t i = 0; i < client_read.size(); ++i)
        place(2, i, sdo_record(client_read[i]));
    for (std::size_t i = 0; i < client_write.size(); ++i)
        place(3, i, sdo_record(client_write[i]));
    for (std::size_t i = 0; i < receive.size(); ++i)
        place(4, i, pdo_record(receive[i]));
    for (std::size_t i = 0; i < transmit.size(); ++i)
        place(5, i, pdo_record(transmit[i]));
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(image[i], expected[i]) << "byte " << i << ": table record " << (i % 32) << " of offset " << i / 32;

    // KNX write record 0 follows the KNX read table.
    const std::size_t k = 57344 + 10240;
    EXPECT_EQ(le(image, k + 16, 2), 0x1107u);
    EXPECT_EQ(le(image, k + 18, 2), 10u);
    // The general block.
    const std::size_t g = 57344 + 20480;
    EXPECT_EQ(le(image, g + 0, 4), 500000u);
    EXPECT_EQ(le(image, g + 156, 4), 17u);
    // The number of rows typed into each table, in table order; adding an entry to a list above
    // means changing its count here.
    const std::array<std::uint32_t, 6> counts = {3, 1, 2, 2, 2, 2};
    // The gaps mirror the table sizes: 0x4000 is 512 records of 32 bytes, 0x2000 is 256 and 0x1000
    // is 128. For table 0, 77824 is 0x13000, and 0x68000 - 0x13000 = 0x55000.
    const std::array<std::uint32_t, 6> addresses = {0x55000, 0x59000, 0x5D000, 0x5F000, 0x61000, 0x62000};
    for (std::size_t t = 0; t < 6; ++t) {
        EXPECT_EQ(le(image, g + 172 + 4 * t, 4), counts[t]) << t;
        EXPECT_EQ(le(image, g + 224 + 4 * t, 4), addresses[t]) << t;
        // Each table's converter address is 0x68000 minus its distance from the general block.
        EXPECT_EQ(addresses[t], 0x68000u - (g - kTableStart[t]));
    }
    EXPECT_EQ(le(image, g + 40, 4), 0x02A8C0u | (205u << 24));  // no IP group on this model
    // The KNX tables continue the same address run: 0x62000 plus the 0x1000 of the last PDO table,
    // then 0x2800 (10240) further for the write table, which ends at 0x68000.
    EXPECT_EQ(le(image, g + 444, 4), 0x63000u);
    EXPECT_EQ(le(image, g + 448, 4), 0x65800u);
    EXPECT_EQ(le(image, g + 456, 4), 1u);
    EXPECT_EQ(le(image, g + 462, 2), 0x110Au);
    // The last four bytes of the block hold the sum of the 2044 bytes before them, so any change
    // to a field above changes this one as well.
    EXPECT_EQ(le(image, g + 2044, 4), test::byte_sum(image, g, 2044));

    // Compiling again gives the same file; a damaged document writes nothing.
    ASSERT_EQ(compiler::compile_project(6, project).status, compiler::CompileResult::Status::Ok);
    // The same project must give the same bytes, so nothing that varies between runs, such as a
    // time stamp, may enter the file.
    EXPECT_EQ(test::file_bytes(project.ProjectDir / "bin" / "bank.bin"), image);
    // The sections are left open, so the document cannot be parsed.
    std::ofstream(project.file(SectionFile::PdoCanOpen), std::ios::trunc) << "<PDO_CANopen><Receive_PDO>";
    const compiler::CompileResult failed = compiler::compile_project(6, project);
    EXPECT_EQ(failed.status, compiler::CompileResult::Status::ParseFailed);
    EXPECT_EQ(failed.file, project.file(SectionFile::PdoCanOpen));
    // The good file from the last compile has to survive a failed one unchanged.
    EXPECT_EQ(test::file_bytes(project.ProjectDir / "bin" / "bank.bin"), image);
}
