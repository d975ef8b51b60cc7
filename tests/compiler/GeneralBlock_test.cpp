/*
 * Checks the 2048-byte general block that GeneralParams builds from a project's ParGen document. A
 * test writes a document into a scratch project, build reads it for one model and returns the
 * finished block, and le picks out fields by offset. Values come in layers: the initial table,
 * then defaults that depend on the model once a document exists, then the elements of the
 * document. The last four bytes hold the sum of the 2044 bytes before them, so a changed field
 * usually means a changed checksum too.
 */
#include "compiler/GeneralBlock.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ImageBytes.h"
#include "ProjectDir.h"
#include "shell/Errors.h"

using namespace tessera;
using namespace tessera::compiler;

namespace {

using Block = std::array<std::uint8_t, 2048>;

using test::le;

// Uses new GeneralParams on each call, so values from an earlier document can't show up in a later
// block. A project with no ParGen file is accepted as well and keeps the initial network values.
Block build(ModelType model, const test::ScratchProject& scratch)
{
    GeneralParams params;
    read_pargen(model, scratch.project().file(SectionFile::ParGen), params);
    Block block{};
    block.fill(0xAA);  // the builder must write every byte
    params.build_block(block);
    return block;
}

std::string pargen(const std::string& elements) { return "<Par_Gen>" + elements + "</Par_Gen>"; }

// One expected field: `width` bytes at `offset`, which read low byte first give `value`.
struct Field {
    std::size_t offset;
    int width;
    std::uint32_t value;
};

}  // namespace

// Marks the bytes covered by the field list, then demands zero from the others. A nonzero field
// added to the initial table must be added to the list too, or its bytes fail the zero check.
TEST(GeneralBlock, InitialValuesAndChecksum)
{
    GeneralParams params;
    Block block{};
    block.fill(0xAA);
    params.build_block(block);

    // The initial column of the block's table, field by field.
    const std::vector<Field> fields = {
        {0, 4, 125000}, {12, 4, 9600}, {16, 2, 8},     {40, 1, 192},   {41, 1, 168},
        {42, 1, 2},     {43, 1, 205},  {44, 1, 255},   {45, 1, 255},   {46, 1, 255},
        {47, 1, 0},     {48, 4, 0xFFFFFFFF},           {52, 2, 10000}, {54, 2, 10001},
        {56, 2, 10001}, {60, 4, 9600}, {64, 2, 8},     {404, 4, 38400}, {431, 1, 1},
        {436, 4, 0x08080808},          {440, 4, 0x08080808},           {460, 2, 0x0E57},
        {468, 2, 50000}, {470, 2, 50001}, {472, 2, 50002}, {478, 2, 512},
    };
    std::array<bool, 2048> named{};
    for (const Field& f : fields) {
        EXPECT_EQ(le(block, f.offset, f.width), f.value) << "offset " << f.offset;
        for (int i = 0; i < f.width; ++i)
            named[f.offset + static_cast<std::size_t>(i)] = true;
    }
    // Stops at 2044 because the checksum that follows isn't zero.
    for (std::size_t i = 0; i < 2044; ++i) {
        if (!named[i]) {
            EXPECT_EQ(block[i], 0) << "offset " << i;
        }
    }
    // The bytes of the fields above, added up: 125000 is 0x01E848 and gives 1 + 232 + 72 = 305,
    // each 9600 (0x2580) gives 165, and so on.
    EXPECT_EQ(le(block, 2044, 4), 4316u);
}

TEST(GeneralBlock, Model2WithoutParGenKeepsInitialNetworkAndSetsTableAddresses)
{
    test::ScratchProject scratch;
    const Block b = build(2, scratch);
    EXPECT_EQ(le(b, 40, 4), 0xCD02A8C0u);  // 192.168.2.205
    EXPECT_EQ(le(b, 44, 4), 0x00FFFFFFu);  // 255.255.255.0
    EXPECT_EQ(le(b, 48, 4), 0xFFFFFFFFu);
    EXPECT_EQ(le(b, 462, 2), 0u);
    // The table addresses depend on the model, so they are set even without a document.
    EXPECT_EQ(le(b, 444, 4), 0x63000u);
    EXPECT_EQ(le(b, 448, 4), 0x65800u);
    const std::uint32_t sum = test::byte_sum(b, 0, 2044);
    EXPECT_EQ(le(b, 2044, 4), sum);
    // 4316 plus the bytes of the two addresses: 0x30+0x06 and 0x58+0x06.
    EXPECT_EQ(sum, 4316u + 0x30 + 0x06 + 0x58 + 0x06);
}

TEST(GeneralBlock, ParGenWithoutNetworkElementsTakesKeyDefaults)
{
    test::ScratchProject scratch;
    scratch.write(SectionFile::ParGen, pargen("<KNX_TYPE>0</KNX_TYPE>"));
    const Block b5 = build(5, scratch);
    EXPECT_EQ(le(b5, 40, 4), 0x0500A8C0u);  // 192.168.0.5
    EXPECT_EQ(le(b5, 44, 4), 0x00FFFFFFu);
    EXPECT_EQ(le(b5, 48, 4), 0xFFFFFFFFu);  // EN_GAT missing counts as off
    EXPECT_EQ(le(b5, 462, 2), 0x9001u);     // 9.0.1 on the CAN model
    EXPECT_EQ(le(b5, 0, 4), 1000000u);      // CAN_BAUDRATE default index 9
    EXPECT_EQ(le(b5, 200, 4), 0x5B000u);

    const Block b2 = build(2, scratch);
    EXPECT_EQ(le(b2, 462, 2), 0x11C8u);     // 1.1.200
    EXPECT_EQ(le(b2, 24, 4), 10u);          // MODBUS_SLAVE_IDDEVICE default
    EXPECT_EQ(le(b2, 400, 4), 115200u);     // bit rate index 7

    const Block b13 = build(13, scratch);
    EXPECT_EQ(le(b13, 40, 4), 0x0B00A8C0u);  // 192.168.0.11
    EXPECT_EQ(le(b13, 54, 2), 44818u);
    EXPECT_EQ(le(b13, 56, 2), 44818u);
    EXPECT_EQ(le(b13, 116, 4), 496u);
    EXPECT_EQ(le(b13, 120, 4), 500u);
    EXPECT_EQ(le(b13, 480, 4), 0x68800u);
}

// The enabling text is compared as it stands. With a leading space, " 1" doesn't count, and the
// gateway becomes all ones although its four parts are present.
TEST(GeneralBlock, GatewayKeptOnlyWhenEnabledByExactlyOne)
{
    test::ScratchProject scratch;
    const std::string gateway = "<Modbus_TCP_Slave_GAT1>10</Modbus_TCP_Slave_GAT1>"
                                "<Modbus_TCP_Slave_GAT2>0</Modbus_TCP_Slave_GAT2>"
                                "<Modbus_TCP_Slave_GAT3>0</Modbus_TCP_Slave_GAT3>"
                                "<Modbus_TCP_Slave_GAT4>1</Modbus_TCP_Slave_GAT4>"
                                "<Modbus_TCP_Slave_IP1>10</Modbus_TCP_Slave_IP1>"
                                "<Modbus_TCP_Slave_IP4>300</Modbus_TCP_Slave_IP4>";
    scratch.write(SectionFile::ParGen, pargen(gateway + "<Modbus_TCP_Slave_EN_GAT>1</Modbus_TCP_Slave_EN_GAT>"));
    Block b = build(5, scratch);
    EXPECT_EQ(le(b, 48, 4), 0x0100000Au);
    // IP2 and IP3 are left out and take their defaults, 168 and 0. 300 & 255 is 44, or 0x2C, so an
    // oversized part wraps and is not refused.
    EXPECT_EQ(le(b, 40, 4), 0x2C00A80Au);  // 10.168.0.(300 & 255)
    scratch.write(SectionFile::ParGen, pargen(gateway + "<Modbus_TCP_Slave_EN_GAT> 1</Modbus_TCP_Slave_EN_GAT>"));
    b = build(5, scratch);
    EXPECT_EQ(le(b, 48, 4), 0xFFFFFFFFu);
}

TEST(GeneralBlock, KnxIndividualAddressOfTheDevice)
{
    // Dotted text takes missing or unreadable parts from 1.1.20: "1.a.7" gives 1.1.7, "2.7" uses 2
    // as the first part and 7 as the last, and "a.b.c" gives 0x1114. Text without dots is one
    // number, with $ for hexadecimal, and "x" falls back to 4372, which is 0x1114 again.
    const std::vector<std::pair<std::string, std::uint16_t>> cases = {
        {"1.1.7", 0x1107}, {"4500", 4500},    {"x", 4372},       {"1.a.7", 0x1107},
        {"2.7", 0x2107},   {" 3 . 4 . 5 ", 0x3405}, {"a.b.c", 0x1114}, {"$10", 16},
    };
    test::ScratchProject scratch;
    // Each text goes through the parser directly and through a built block, and both must agree.
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(pargen_knx_address(text), expected) << text;
        scratch.write(SectionFile::ParGen, pargen("<KNX_ID_DEV>" + text + "</KNX_ID_DEV>"));
        EXPECT_EQ(le(build(4, scratch), 462, 2), expected) << text;
    }
}

TEST(GeneralBlock, Model1SerialPort)
{
    struct Case {
        std::string elements;
        std::uint32_t baud;
        std::uint32_t stop;
        std::uint32_t serial;
    };
    // The baud element is an index: 0 is 1200, a missing element gives 115200, and both 9 and -1
    // give 9600. A stop bit setting of 1 is stored as 2. The serial setting is stored inverted, so
    // 0 becomes 1, while a missing one gives 0.
    const std::vector<Case> cases = {
        {"<ModbusM_BAUDRATE>9</ModbusM_BAUDRATE>", 9600, 0, 0},
        {"", 115200, 0, 0},
        {"<ModbusM_BAUDRATE>0</ModbusM_BAUDRATE><ModbusM_STOPBITS>1</ModbusM_STOPBITS>", 1200, 2, 0},
        {"<ModbusM_STOPBITS>0</ModbusM_STOPBITS><ModbusM_SERIAL>0</ModbusM_SERIAL>", 115200, 0, 1},
        {"<ModbusM_BAUDRATE>-1</ModbusM_BAUDRATE><ModbusM_SERIAL>1</ModbusM_SERIAL>", 9600, 0, 0},
    };
    test::ScratchProject scratch;
    for (const Case& c : cases) {
        scratch.write(SectionFile::ParGen, pargen(c.elements));
        const Block b = build(1, scratch);
        EXPECT_EQ(le(b, 400, 4), c.baud) << c.elements;
        EXPECT_EQ(le(b, 430, 1), c.stop) << c.elements;
        EXPECT_EQ(le(b, 97, 1), c.serial) << c.elements;
        EXPECT_EQ(le(b, 436, 1), 8u);
        EXPECT_EQ(le(b, 32, 4), 1000u);
        EXPECT_EQ(le(b, 36, 4), 100u);
        EXPECT_EQ(le(b, 196, 4), 0x5B000u);
    }
}

TEST(GeneralBlock, CanBitRateIndex)
{
    // Both "10" and the unreadable "abc" end at 1000000, the rate of the default index 9.
    const std::vector<std::pair<std::string, std::uint32_t>> cases = {
        {"0", 10000}, {"3", 62500}, {"5", 125000}, {"9", 1000000}, {"10", 1000000}, {"abc", 1000000},
    };
    test::ScratchProject scratch;
    for (const auto& [index, rate] : cases) {
        scratch.write(SectionFile::ParGen, pargen("<CAN_BAUDRATE>" + index + "</CAN_BAUDRATE>"));
        EXPECT_EQ(le(build(5, scratch), 0, 4), rate) << index;
    }
    // The CANopen list has no 62500.
    scratch.write(SectionFile::ParGen, pargen("<CANopen_BAUDRATE>3</CANopen_BAUDRATE>"));
    const Block b6 = build(6, scratch);
    // Without 62500 in the list, index 3 is already 100000.
    EXPECT_EQ(le(b6, 0, 4), 100000u);
    EXPECT_EQ(le(b6, 156, 4), 1u);
    EXPECT_EQ(le(b6, 224, 4), 0x55000u);
    EXPECT_EQ(le(b6, 244, 4), 0x62000u);
    EXPECT_EQ(le(b6, 40, 4), 0xCD02A8C0u);  // no network group: initial address stays
}

// Direction 0 puts the channel count at offset 476 and direction 1 at 478, with 0 in the other.
// That 0 has to be written at 478, where the initial value is 512.
TEST(GeneralBlock, DmxDirection)
{
    test::ScratchProject scratch;
    scratch.write(SectionFile::ParGen, pargen("<DMX_DMX>0</DMX_DMX><DMX_Num_Channels>100</DMX_Num_Channels>"));
    Block b = build(11, scratch);
    EXPECT_EQ(le(b, 476, 2), 100u);
    EXPECT_EQ(le(b, 478, 2), 0u);
    scratch.write(SectionFile::ParGen, pargen("<DMX_DMX>1</DMX_DMX><DMX_Num_Channels>100</DMX_Num_Channels>"));
    b = build(1011, scratch);
    EXPECT_EQ(le(b, 476, 2), 0u);
    EXPECT_EQ(le(b, 478, 2), 100u);
    EXPECT_EQ(le(b, 480, 4), 0x68800u);
}

TEST(GeneralBlock, KnxInterfaceModelHasNoTableAddresses)
{
    test::ScratchProject scratch;
    scratch.write(SectionFile::ParGen,
                  pargen("<KNX_ID_TUNNEL>1.2.3</KNX_ID_TUNNEL><KNX_CONTROL_PORT>3671</KNX_CONTROL_PORT>"));
    const Block b = build(14, scratch);
    EXPECT_EQ(le(b, 462, 2), 0x9001u);
    EXPECT_EQ(le(b, 464, 2), 0x1203u);
    // The document has no element for this address, so a default shows: 0x90A1 is 9.0.161.
    EXPECT_EQ(le(b, 466, 2), 0x90A1u);
    EXPECT_EQ(le(b, 468, 2), 3671u);
    // Only this port is in the document; the next two still read 50001 and 50002, as in the
    // initial table.
    EXPECT_EQ(le(b, 470, 2), 50001u);
    EXPECT_EQ(le(b, 472, 2), 50002u);
    EXPECT_EQ(le(b, 444, 4), 0u);
    EXPECT_EQ(le(b, 448, 4), 0u);
}

TEST(GeneralBlock, ProfinetStationNameAndByteCounts)
{
    test::ScratchProject scratch;
    scratch.write(SectionFile::ParGen, pargen("<KNX_TYPE>0</KNX_TYPE>"));
    Block b = build(12, scratch);
    const std::string expected = "devicename1";
    // The default name has 11 characters, and zeros fill the rest of its 16 bytes.
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_EQ(b[80 + i], i < expected.size() ? static_cast<std::uint8_t>(expected[i]) : 0) << i;
    EXPECT_EQ(le(b, 116, 4), 1438u);
    EXPECT_EQ(le(b, 120, 4), 1438u);

    // Never more than 16 bytes, so offset 96 stays 0; one byte per character.
    scratch.write(SectionFile::ParGen,
                  pargen("<PROFINET_NAME_STA>abcdefghijklmnopqrst</PROFINET_NAME_STA>"));
    b = build(15, scratch);
    // The sixteenth letter is the last one kept.
    EXPECT_EQ(b[95], 'p');
    EXPECT_EQ(b[96], 0);
    // The first character is two bytes in UTF-8, C3 A9, but is stored as the single byte E9 and so
    // uses one of the 16 places.
    scratch.write(SectionFile::ParGen, pargen("<PROFINET_NAME_STA>\xc3\xa9t</PROFINET_NAME_STA>"));
    b = build(15, scratch);
    EXPECT_EQ(b[80], 0xE9);
    EXPECT_EQ(b[81], 't');
    EXPECT_EQ(b[82], 0);
}

TEST(GeneralBlock, UnparsableParGenNamesTheFile)
{
    test::ScratchProject scratch;
    // KNX_ID_DEV is not closed before the end of Par_Gen, so the document isn't well-formed.
    scratch.write(SectionFile::ParGen, "<Par_Gen><KNX_ID_DEV>1.1.1</Par_Gen>");
    GeneralParams params;
    try {
        read_pargen(5, scratch.project().file(SectionFile::ParGen), params);
        // Without this line a read_pargen that returned normally would let the test pass.
        FAIL() << "no error";
    } catch (const ParseError& error) {
        EXPECT_EQ(error.file(), scratch.project().file(SectionFile::ParGen));
        EXPECT_FALSE(error.reason().empty());
    }
}
