#include "mbus/LongFrame.h"

#include "editors/MeterBusLists.h"
#include "mbus/HexText.h"
#include "mbus/FrameText.h"
#include "mbus/MeterIdentity.h"
#include "mbus/RecordDecoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessera::mbus {
namespace {

using test::hex;
using test::long_frame;

// C=08, A=05, CI=72; identification 12345678; manufacturer ABB (0442);
// version 2; medium 4 (heat); access number 1A; status 00; signature 0000.
constexpr std::string_view kHeader = "08 05 72 78 56 34 12 42 04 02 04 1A 00 00 00";

TEST(LongFrameAcceptance, AcceptsAWellFormedFrame)
{
    const auto frame = long_frame(std::string(kHeader) + " 04 13 40 E2 01 00");
    // 4 bytes of start and length, 15 of fixed header, 6 of record, then checksum and stop: 4 + 15
    // + 6 + 2 = 27.
    EXPECT_EQ(frame.size(), 27u);
    EXPECT_EQ(check_long_frame(frame), FrameFault::None);
}

TEST(LongFrameAcceptance, RejectsEachBrokenPart)
{
    const auto good = long_frame(std::string(kHeader) + " 04 13 40 E2 01 00");
    struct Case {
        std::size_t index;
        std::uint8_t value;
        FrameFault fault;
    };
    // One byte is changed per case, so the fault can only come from that byte. The two length
    // bytes are both 0x15 (15 + 6 = 21), which is why 0x16 at index 2 is a mismatch. Index 20 is
    // the second record byte, 0x13 in the good frame.
    const Case cases[] = {
        {0, 0x10, FrameFault::NoStart},
        {3, 0x69, FrameFault::NoSecondStart},
        {2, 0x16, FrameFault::LengthMismatch},
        {good.size() - 1, 0x17, FrameFault::NoStop},
        {good.size() - 2, static_cast<std::uint8_t>(good[good.size() - 2] + 1), FrameFault::BadChecksum},
        {20, 0x14, FrameFault::BadChecksum}, // a data byte changed
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that the changes do not pile up and hide one fault behind
        // another.
        auto frame = good;
        frame[c.index] = c.value;
        EXPECT_EQ(check_long_frame(frame), c.fault) << "byte " << c.index;
        EXPECT_FALSE(frame_fault_text(c.fault).empty());
    }
}

TEST(LongFrameAcceptance, NeedsMoreThan21Bytes)
{
    // Header only, no record: 21 bytes, refused.
    const auto header_only = long_frame(kHeader);
    EXPECT_EQ(header_only.size(), 21u);
    EXPECT_EQ(check_long_frame(header_only), FrameFault::TooShort);
    // One record byte more: accepted.
    EXPECT_EQ(check_long_frame(long_frame(std::string(kHeader) + " 2F")), FrameFault::None);
    // Length is judged before content: the single byte E5 is not a start byte either, yet the
    // answer is TooShort and not NoStart.
    EXPECT_EQ(check_long_frame({}), FrameFault::TooShort);
    const std::uint8_t single_ack[] = {0xE5};
    EXPECT_EQ(check_long_frame(single_ack), FrameFault::TooShort);
}

TEST(LongFrameHeader, ReadsTheFixedHeader)
{
    const auto frame = long_frame(std::string(kHeader) + " 04 13 40 E2 01 00");
    const LongFrameHeader h = read_long_frame_header(frame);
    EXPECT_EQ(h.address, 5);
    test::expect_identity(h, {0x12345678u, "12345678", 0x0442, "ABB", 2, 4});
    EXPECT_EQ(h.status, 0);
    const auto records = long_frame_records(frame);
    ASSERT_EQ(records.size(), 6u);
    EXPECT_EQ(records.front(), 0x04);
    EXPECT_EQ(records.back(), 0x00);
}

TEST(LongFrameHeader, ShortInputReadsNothing)
{
    const std::vector<std::uint8_t> ack = {0xE5};
    // Both readers must cope with a frame that check_long_frame would refuse: they give an empty
    // range and a zeroed identification instead of reading past the end.
    EXPECT_TRUE(long_frame_records(ack).empty());
    EXPECT_EQ(read_long_frame_header(ack).identification, 0u);
    EXPECT_TRUE(long_frame_records(long_frame("08 05 72 78 56 34 12 42 04 02 04 1A 00 00 00")).empty());
}

TEST(LongFrameHeader, IdentificationText)
{
    EXPECT_EQ(identification_text(0x12345678), "12345678");
    // Leading zeros are dropped in pairs or singly, but at least two digits stay: 1 becomes "01",
    // 0 becomes "00", and 0x00012345 becomes the five digits "12345". Nibbles above 9 are kept as
    // letters.
    EXPECT_EQ(identification_text(0x00000001), "01");
    EXPECT_EQ(identification_text(0), "00");
    EXPECT_EQ(identification_text(0x00012345), "12345");
    EXPECT_EQ(identification_text(0xABCDEF01), "ABCDEF01");
}

// A heat meter answer with fourteen records, each field worked out from the
// coding tables of EN 13757-3.
TEST(LongFrameDecode, FullHeatMeterFrame)
{
    // Two pieces of this body give no record of their own: the 2F filler in the middle and the 0F
    // block at the end, whose bytes belong to the manufacturer. That leaves fourteen.
    const std::string body = std::string(kHeader) +
                             " 04 06 3F 4E 00 00"             // energy, 10^3 Wh
                             " 04 14 2D 01 00 00"             // volume, 10^-2 m3
                             " 02 3B 1F 00"                   // volume flow, 10^-3 m3/h
                             " 02 59 B8 1A"                   // flow temperature, 10^-2 C
                             " 02 5D 3C 11"                   // return temperature
                             " 02 61 2C 09"                   // temperature difference
                             " 2F"                            // filler
                             " 44 6D 2D 08 0F 36"             // storage 1, type F date
                             " 0C 78 21 43 65 87"             // fabrication number, BCD
                             " 01 FD 0C 03"                   // model version
                             " 02 FB 1A 5E 01"                // relative humidity, 10^-1 %
                             " 02 7C 03 72 61 62 31 32"       // plain-text unit "bar"
                             " 0D FD 11 06 41 42 43 44 45 46" // customer, 6 ASCII bytes
                             " 84 50 13 40 E2 01 00"          // tariff 1, subunit 1
                             " 0B 13 12 34 F5"                // negative BCD volume
                             " 0F 01 02 03";                  // manufacturer data
    const auto frame = long_frame(body);
    ASSERT_EQ(check_long_frame(frame), FrameFault::None);

    std::vector<TVariable_MBus> records;
    // The first two strings are stamped on every record as datagiorno and tempo. They are
    // independent of the date in record 6, which comes from the meter's own bytes.
    const DecodeContext context{"15/06/2024", "08:45:00", "."};
    EXPECT_EQ(decode_records(long_frame_records(frame), records, context), DecodeResult::Complete);
    // Must be fatal: the loop below uses the record index for the expected table too, and a
    // fifteenth record would read past its end.
    ASSERT_EQ(records.size(), 14u);

    struct Expected {
        const char* dif;
        const char* dife;
        int vif;
        const char* vife;
        const char* data_field;
        // Storage, tariff and subunit come from bits of DIF and DIFE. Bit 6 of DIF 44 makes
        // storage 1; DIFE 50 is 0101 0000, with tariff 1 in bits 4 and 5 and subunit 1 in bit 6.
        std::uint64_t storage;
        unsigned tariff;
        unsigned subunit;
        int type_data;
        // Zero where the VIF alone names the quantity. With type_data 19 the quantity is named by
        // the VIFE, and this index tells which one.
        int vife_index;
        const char* description;
        // Text travels last character first: 72 61 62 is the unit "bar", and 41 to 46 becomes
        // "FEDCBA".
        const char* value;
        // Data bytes in the order sent, without a length byte or unit text: the customer record
        // leaves out its 06.
        const char* data;
    };
    // Numbers are sent low byte first. 3F 4E is 0x4E3F = 20031, times 10^3 gives 20031000; B8 1A
    // is 6840, times 10^-2 gives 68.4, without the trailing zero. In 2D 08 0F 36 the minute is
    // 0x2D = 45, the hour 8, the day 15, the month 6 (low half of 36) and the year 3 * 8 = 24
    // (high half). The F in BCD F5 34 12 is a minus sign, so the value is -53412 times 10^-3.
    const Expected expected[] = {
        {"$04", "", 0x06, "", "32 Bit Integer", 0, 0, 0, 0, 0, "Energy Wh", "20031000", "3F4E0000"},
        {"$04", "", 0x14, "", "32 Bit Integer", 0, 0, 0, 2, 0, "Volume m3", "3.01", "2D010000"},
        {"$02", "", 0x3B, "", "16 Bit Integer", 0, 0, 0, 8, 0, "Volume Flow m3/h", "0.031", "1F00"},
        {"$02", "", 0x59, "", "16 Bit Integer", 0, 0, 0, 12, 0, "Flow Temperature \u00b0C", "68.4", "B81A"},
        {"$02", "", 0x5D, "", "16 Bit Integer", 0, 0, 0, 13, 0, "Return Temperature \u00b0C", "44.12",
         "3C11"},
        {"$02", "", 0x61, "", "16 Bit Integer", 0, 0, 0, 14, 0, "Temperature Difference K", "23.48", "2C09"},
        {"$44", "", 0x6D, "", "32 Bit Integer", 1, 0, 0, 20, 0, "Time Point Date and Time (Type F)",
         "15/06/24 08:45", "2D080F36"},
        {"$0C", "", 0x78, "", "8 Digit BCD", 0, 0, 0, 23, 0, "Fabrication No", "87654321", "21436587"},
        {"$01", "", 0xFD, "$0C ", "8 Bit Integer", 0, 0, 0, 19, 7, "Model Version", "3", "03"},
        {"$02", "", 0xFB, "$1A ", "16 Bit Integer", 0, 0, 0, 19, 141, "Relative Humidity %", "35", "5E01"},
        {"$02", "", 0x7C, "", "16 Bit Integer", 0, 0, 0, 21, 0, "Vif in following String", "12849 bar",
         "3132"},
        {"$0D", "", 0xFD, "$11 ", "Variable Length - ASCII String with 6characters", 0, 0, 0, 19, 12,
         "Customer", "FEDCBA", "414243444546"},
        {"$84", "$50 ", 0x13, "", "32 Bit Integer", 0, 1, 1, 2, 0, "Volume m3", "123.456", "40E20100"},
        {"$0B", "", 0x13, "", "6 Digit BCD", 0, 0, 0, 2, 0, "Volume m3", "-53.412", "1234F5"},
    };
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE("record " + std::to_string(i));
        const TVariable_MBus& r = records[i];
        const Expected& e = expected[i];
        EXPECT_EQ(r.DIF, e.dif);
        EXPECT_EQ(r.DIFE, e.dife);
        EXPECT_EQ(r.VIF, e.vif);
        EXPECT_EQ(r.VIFE, e.vife);
        EXPECT_EQ(r.DataFieldStr, e.data_field);
        EXPECT_EQ(r.FunctionFieldStr, "Istantaneous value");
        EXPECT_EQ(r.storage_number, e.storage);
        EXPECT_EQ(r.tarif, e.tariff);
        EXPECT_EQ(r.device, e.subunit);
        EXPECT_EQ(r.type_data, e.type_data);
        EXPECT_EQ(r.Type_Data_Vife, e.vife_index);
        EXPECT_EQ(r.Desc_Type_Data, e.description);
        EXPECT_EQ(r.ValueStr, e.value);
        EXPECT_EQ(r.totdati, e.data);
        EXPECT_EQ(r.datagiorno, "15/06/2024");
        EXPECT_EQ(r.tempo, "08:45:00");
    }
    EXPECT_EQ(records[10].VIF_ASCII, "bar");
    EXPECT_EQ(records[10].casovif, kVifPlainText);
    EXPECT_EQ(records[8].casovif, kVifTableFD);
    EXPECT_EQ(records[9].casovif, kVifTableFB);
    // Indices name rows of the network's value lists.
    EXPECT_EQ(kTypeOfDataList[static_cast<std::size_t>(records[0].type_data)], "Energy (Wh)");
    EXPECT_EQ(kVifeList[static_cast<std::size_t>(records[8].Type_Data_Vife)], "Model/Version");
    EXPECT_EQ(kVifeList[static_cast<std::size_t>(records[11].Type_Data_Vife)], "Customer");
}

TEST(LongFrameDecode, MoreRecordsMarkerAtTheEnd)
{
    const auto frame = long_frame(std::string(kHeader) + " 04 13 40 E2 01 00 1F");
    ASSERT_EQ(check_long_frame(frame), FrameFault::None);
    std::vector<TVariable_MBus> records;
    // The closing 1F tells the reader to ask for another telegram. It changes the result but adds
    // no record.
    EXPECT_EQ(decode_records(long_frame_records(frame), records, DecodeContext{}), DecodeResult::MoreFollows);
    EXPECT_EQ(records.size(), 1u);
}

TEST(ValueLists, SizesAndAnchors)
{
    // Records store row numbers, so a row added or removed in the middle would silently rename the
    // quantities after it. The sizes and spread-out anchors catch that; the double and trailing
    // spaces are part of the texts compared.
    EXPECT_EQ(std::size(kTypeOfDataList), 26u);
    EXPECT_EQ(std::size(kVifeList), 126u);
    EXPECT_EQ(kTypeOfDataList[19], "Type of  Data in VIFE");
    EXPECT_EQ(kTypeOfDataList[25], "Bus Address");
    EXPECT_EQ(kVifeList[0], "Not Selected");
    EXPECT_EQ(kVifeList[21], "Digital Input (binary)");
    EXPECT_EQ(kVifeList[51], "Energy MWh");
    EXPECT_EQ(kVifeList[70], "per second");
    EXPECT_EQ(kVifeList[95], "Accumulation only if positive contributions");
    EXPECT_EQ(kVifeList[108], "None");
    EXPECT_EQ(kVifeList[125], "Premature end of record ");
}

} // namespace
} // namespace tessera::mbus
