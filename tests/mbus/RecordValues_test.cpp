// The values of data records as EN 13757-3 defines them: value, number, unit
// and text of each record, for mode 2 telegrams, plain-text units, the
// correcting VIFEs, variable-length data, frames without the fixed header,
// the fixed data structure and manufacturer-specific VIFEs. Every frame below
// is written byte by byte from the standard's coding tables.
#include "mbus/HexText.h"
#include "mbus/LongFrame.h"
#include "mbus/FrameText.h"
#include "mbus/MeterIdentity.h"
#include "mbus/RecordDecoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tessera::mbus {
namespace {

using test::hex;
using test::long_frame;

const DecodeContext kDot{"01/02/2026", "10:00:00", "."};

// What one record shows.
struct Shown {
    const char* name;
    const char* bytes; // the records area, or the whole frame body for frame cases
    const char* value;
    const char* number; // "" for none
    const char* unit;
    const char* text;
    std::uint8_t kind;
};

void expect_shown(const TVariable_MBus& r, const Shown& c)
{
    EXPECT_EQ(r.ValueStr, c.value);
    EXPECT_EQ(r.NumberStr, c.number);
    EXPECT_EQ(r.UnitStr, c.unit);
    EXPECT_EQ(r.TextStr, c.text);
    EXPECT_EQ(r.value_kind, c.kind);
}

// Decodes from a heap block of exactly the area's size (AddressSanitizer
// catches any read past it), least significant byte first.
std::vector<TVariable_MBus> decode_area(std::string_view text, const DecodeContext& context = kDot)
{
    const test::ExactBytes exact(hex(text));
    std::vector<TVariable_MBus> records;
    decode_records(exact.span(), records, context);
    return records;
}

class OneRecord : public ::testing::TestWithParam<Shown> {};

TEST_P(OneRecord, ShowsValueNumberUnitAndText)
{
    const Shown& c = GetParam();
    const std::vector<TVariable_MBus> records = decode_area(c.bytes);
    ASSERT_EQ(records.size(), 1u);
    expect_shown(records[0], c);
}

// --- Plain-text unit: the text after VIF 7C/FC names the unit; the data is a number.

const Shown kPlainText[] = {
    // DIF 02 (16 bit), VIF FC, 3 characters "HR%" = "%RH" sent last first,
    // VIFE 74 (x 10^-2), data D4 11 = 4564.
    {"HumidityScaledByVife", "02 FC 03 48 52 25 74 D4 11", "45.64 %RH", "45.64", "%RH", "", kValueNumber},
    // DIF 01, VIF 7C, "Wk" = "kW", data 05.
    {"EightBitNumber", "01 7C 02 57 6B 05", "5 kW", "5", "kW", "", kValueNumber},
    // DIF 04, VIF 7C, "x", data 40 E2 01 00 = 123456; no scaling without VIFEs.
    {"ThirtyTwoBitNumber", "04 7C 01 78 40 E2 01 00", "123456 x", "123456", "x", "", kValueNumber},
    // DIF 0B (6-digit BCD), VIF 7C, "h/l" = "l/h", data 12 34 F5 = -53412.
    {"NegativeBcd", "0B 7C 03 68 2F 6C 12 34 F5", "-53412 l/h", "-53412", "l/h", "", kValueNumber},
    // An empty unit text: the number alone.
    {"EmptyUnit", "01 7C 00 07", "7", "7", "", "", kValueNumber},
};
INSTANTIATE_TEST_SUITE_P(PlainTextUnit, OneRecord, ::testing::ValuesIn(kPlainText),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PlainTextUnit, KeepsTheStoredFieldsAndUsesTheCallersSeparator)
{
    const DecodeContext comma{"", "", ","};
    const std::vector<TVariable_MBus> r = decode_area("02 FC 03 48 52 25 74 D4 11", comma);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].ValueStr, "45,64 %RH");
    EXPECT_EQ(r[0].NumberStr, "45.64");
    // What the network document keeps: Type of Data 21 and the unit text.
    EXPECT_EQ(r[0].type_data, 21);
    EXPECT_EQ(r[0].VIF_ASCII, "%RH");
    EXPECT_EQ(r[0].Desc_Type_Data, "Vif in following String - Moltiplicative Correction Factor: 10^(-2)");
    EXPECT_EQ(r[0].totdati, "D411");
}

// --- VIFE 70..77, 78..7B and 7D change the value ---------------------------------

const Shown kCorrections[] = {
    // DIF 04, VIF FB, VIFE 94 (reactive power kVAR x 10^-3, more), VIFE 72
    // (x 10^-4), data -81000 = FF FE C3 98: -0.0081 kVAR, i.e. -8.1 VAR.
    {"ReactivePowerIssueExample", "04 FB 94 72 98 C3 FE FF", "-0.0081", "-0.0081", "kVAR", "", kValueNumber},
    // VIF 93 (m3 x 10^-3), VIFE 70 (x 10^-6): 5 x 10^-9 m3.
    {"Factor70", "01 93 70 05", "0.000000005", "0.000000005", "m3", "", kValueNumber},
    // VIF 83 (Wh), VIFE 77 (x 10^1).
    {"Factor77", "01 83 77 05", "50", "50", "Wh", "", kValueNumber},
    // VIF 83, VIFE 7D (x 10^3), data 10 00 = 16.
    {"Factor7D", "02 83 7D 10 00", "16000", "16000", "Wh", "", kValueNumber},
    // VIF 83, VIFE 78: plus 10^-3 Wh.
    {"Offset78", "01 83 78 05", "5.001", "5.001", "Wh", "", kValueNumber},
    // VIF 93 (0.005 m3), VIFE 7B: plus 1 m3.
    {"Offset7B", "01 93 7B 05", "1.005", "1.005", "m3", "", kValueNumber},
    // -5 Wh plus 1 Wh.
    {"OffsetOnNegative", "01 83 7B FB", "-4", "-4", "Wh", "", kValueNumber},
    // VIF 93, VIFE F3 (x 10^-3, more), VIFE 79 (plus 10^-2): 5 x 10^-6 + 0.01.
    {"FactorThenOffset", "01 93 F3 79 05", "0.010005", "0.010005", "m3", "", kValueNumber},
    // Real 2.5 (00 00 20 40), VIF AB (W, more), VIFE 75 (x 10^-1).
    {"RealWithFactor", "05 AB 75 00 00 20 40", "0.25", "0.25", "W", "", kValueNumber},
    // Real 2.5, VIFE 7A: plus 10^-1 W.
    {"RealWithOffset", "05 AB 7A 00 00 20 40", "2.6", "2.6", "W", "", kValueNumber},
    // Two factors in one chain: 10^3 then 10^-6 on 5 Wh.
    {"TwoFactors", "01 83 FD 70 05", "0.005", "0.005", "Wh", "", kValueNumber},
    // A correction after FD: VIFE 49 (10^0 V, more), VIFE 74 (x 10^-2): 230 x 10^-2 V.
    {"AfterTableB", "02 FD C9 74 E6 00", "2.3", "2.3", "V", "", kValueNumber},
    // Other combinable VIFEs leave the value as it is (20: per second).
    {"PerSecondLeavesValue", "01 93 20 05", "0.005", "0.005", "m3", "", kValueNumber},
};
INSTANTIATE_TEST_SUITE_P(CorrectionVife, OneRecord, ::testing::ValuesIn(kCorrections),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CorrectionVife, DescriptionAndListIndexStayAsBefore)
{
    const std::vector<TVariable_MBus> r = decode_area("04 FB 94 72 98 C3 FE FF");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].Desc_Type_Data, "Reactive Power kVAR - Moltiplicative Correction Factor: 10^(-4)");
    EXPECT_EQ(r[0].Type_Data_Vife, 140); // table C's index wins
    const std::vector<TVariable_MBus> offset = decode_area("01 83 78 05");
    ASSERT_EQ(offset.size(), 1u);
    EXPECT_EQ(offset[0].Type_Data_Vife, 104);
}

// --- Variable-length data by its length byte -----------------------------------------

const Shown kVariable[] = {
    // L 05: five characters sent last first, "1.6.3" -> "3.6.1" (other software version).
    {"AsciiVersion", "0D FD 0F 05 31 2E 36 2E 33", "3.6.1", "", "", "3.6.1", kValueText},
    // L 00: an empty text.
    {"AsciiEmpty", "0D FD 11 00", "", "", "", "", kValueText},
    // L C3: positive BCD of 3 bytes, 123456 x 10^-3 m3.
    {"PositiveBcd", "0D 13 C3 56 34 12", "123.456", "123.456", "m3", "", kValueNumber},
    // L D2: negative BCD of 2 bytes.
    {"NegativeBcd", "0D 03 D2 34 12", "-1234", "-1234", "Wh", "", kValueNumber},
    // L CA: 10 bytes, 20 digits 12345678901234567890, shown with 15.
    {"LongPositiveBcd", "0D 03 CA 90 78 56 34 12 90 78 56 34 12", "1.23456789012346E19",
     "1.23456789012346E19", "Wh", "", kValueNumber},
    // L DA: the same, negative.
    {"LongNegativeBcd", "0D 03 DA 90 78 56 34 12 90 78 56 34 12", "-1.23456789012346E19",
     "-1.23456789012346E19", "Wh", "", kValueNumber},
    // L E2: binary of 2 bytes, 0201 = 513.
    {"Binary", "0D 03 E2 01 02", "513", "513", "Wh", "", kValueNumber},
    // L E1: binary FF = -1 (two's complement like the fixed integer widths).
    {"BinaryNegative", "0D 03 E1 FF", "-1", "-1", "Wh", "", kValueNumber},
    // L E9: 9 bytes, 2^64 = 18446744073709551616.
    {"BinaryNineBytes", "0D 03 E9 00 00 00 00 00 00 00 00 01", "1.84467440737096E19", "1.84467440737096E19",
     "Wh", "", kValueNumber},
    // L E9: nine bytes FF = -1.
    {"BinaryNineBytesNegative", "0D 03 E9 FF FF FF FF FF FF FF FF FF", "-1", "-1", "Wh", "", kValueNumber},
    // L E0: no bytes, the number 0.
    {"BinaryNoBytes", "0D 03 E0", "0", "0", "Wh", "", kValueNumber},
    // L F4: a floating point coding the standard leaves undefined: "0" as before, no number.
    {"FloatUndefined", "0D 03 F4 00 00 80 3F", "0", "", "", "", kValueNone},
};
INSTANTIATE_TEST_SUITE_P(VariableLength, OneRecord, ::testing::ValuesIn(kVariable),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Cases the standard leaves open keep their earlier reading ----------------------

const Shown kOpen[] = {
    // A BCD nibble above 9 counts by its weight: 0A = 10.
    {"NonBcdDigit", "09 03 0A", "10", "10", "Wh", "", kValueNumber},
    // No data (data field 0): "0" as before, no number.
    {"NoData", "00 03", "0", "", "", "", kValueNone},
    // Dates are shown as dates, without number or unit.
    {"DateTypeF", "04 6D 1E 0D 81 3C", "01/12/28 13:30", "", "", "", kValueDate},
    // A real that is no number.
    {"RealInfinite", "05 2B 00 00 80 7F", "INF", "", "W", "", kValueNone},
};
INSTANTIATE_TEST_SUITE_P(LeftOpen, OneRecord, ::testing::ValuesIn(kOpen),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LeftOpen, AnyVifInAnAnswerStillEndsTheDecoding)
{
    const std::vector<TVariable_MBus> r = decode_area("01 03 05 01 7E 05 01 03 06");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].ValueStr, "5");
}

// --- Manufacturer-specific VIFEs are shown as bytes ------------------------------------

struct ManufacturerCase {
    const char* name;
    const char* bytes;
    const char* description;
    const char* value;
    const char* unit;
    int vife_index; // as the combinable table gives it: what a saved network holds
};

class ManufacturerVife : public ::testing::TestWithParam<ManufacturerCase> {};

TEST_P(ManufacturerVife, NoTableTextNoScaling)
{
    const ManufacturerCase& c = GetParam();
    const std::vector<TVariable_MBus> r = decode_area(c.bytes);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].Desc_Type_Data, c.description);
    EXPECT_EQ(r[0].ValueStr, c.value);
    EXPECT_EQ(r[0].UnitStr, c.unit);
    EXPECT_EQ(r[0].Type_Data_Vife, c.vife_index);
}

const ManufacturerCase kManufacturer[] = {
    // VIF FF, VIFE 22: not "Per Hour".
    {"AfterVifFF", "01 FF 22 05", "Manufacturer Specific $22", "5", "", 72},
    // VIFE A2 then 70: 70 is no correction factor here.
    {"NoCorrectionAfterVifFF", "01 FF A2 70 05", "Manufacturer Specific $A2 $70", "5", "", 72},
    // VIFE FC then 01: no phase text either.
    {"NoExtensionText", "01 FF FC 01 05", "Manufacturer Specific $FC $01", "5", "", 0},
    // Energy Wh, then VIFE FF (the next VIFEs are the manufacturer's), then 22.
    {"AfterVife7F", "01 83 FF 22 05",
     "Energy Wh - Next VIFEs and Data of This Block Are Manufacturer Specific $22", "5", "Wh", 107},
    // Before VIFE 7F the standard's meanings hold: x 10^-1, then the manufacturer's 7D.
    {"StandardBeforeVife7F", "01 83 F5 FF 7D 05",
     "Energy Wh - Moltiplicative Correction Factor: 10^(-1) - Next VIFEs and Data of This Block Are "
     "Manufacturer "
     "Specific $7D",
     "0.5", "Wh", 103},
};
INSTANTIATE_TEST_SUITE_P(Table, ManufacturerVife, ::testing::ValuesIn(kManufacturer),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Mode 2: CI 76, most significant byte first -----------------------------------

// C 08, A 05, CI 76; identification 09670106 sent 09 67 01 06; manufacturer
// ABB (0442) sent 04 42; version 02; medium 04; access 1A; status 00;
// signature 00 00.
constexpr std::string_view kMode2Header = "08 05 76 09 67 01 06 04 42 02 04 1A 00 00 00";

TEST(Mode2, HeaderIsReadMostSignificantByteFirst)
{
    const auto frame = long_frame(std::string(kMode2Header) + " 01 03 05");
    ASSERT_EQ(check_long_frame(frame), FrameFault::None);
    const LongFrameHeader h = read_long_frame_header(frame);
    test::expect_identity(h, {0x09670106u, "9670106", 0x0442, "ABB", 2, 4});
    EXPECT_EQ(h.access_number, 0x1A);
    EXPECT_EQ(h.ci, 0x76);

    // The same bytes with CI 72 are read least significant byte first.
    auto mode1 = frame;
    mode1[kLongFrameCi] = 0x72;
    mode1[mode1.size() - 2] = static_cast<std::uint8_t>(mode1[mode1.size() - 2] - 4);
    ASSERT_EQ(check_long_frame(mode1), FrameFault::None);
    EXPECT_EQ(read_long_frame_header(mode1).Secondary_Addresss, "6016709");
    EXPECT_EQ(read_long_frame_header(mode1).manufacturer, 0x4204);
}

const Shown kMode2Records[] = {
    // DIF 0C (8-digit BCD), VIF 0E (J x 10^6), digits 00585340 sent most significant first.
    {"BcdEnergy", "0C 0E 00 58 53 40", "585340000000", "585340000000", "J", "", kValueNumber},
    // DIF 04, VIF 13 (m3 x 10^-3), 0001E240 = 123456.
    {"Integer", "04 13 00 01 E2 40", "123.456", "123.456", "m3", "", kValueNumber},
    // DIF 02, VIF 5B (flow temperature x 10^0), FF9C = -100.
    {"NegativeInteger", "02 5B FF 9C", "-100", "-100", "\u00b0C", "", kValueNumber},
    // DIF 05, VIF 2B (W), 3DCCCCCD = 0.1f.
    {"Real", "05 2B 3D CC CC CD", "0.1", "0.1", "W", "", kValueNumber},
    // DIF 04, VIF 6D: type F 3C810D1E = 01/12/28 13:30.
    {"DateTypeF", "04 6D 3C 81 0D 1E", "01/12/28 13:30", "", "", "", kValueDate},
    // DIF 0B, VIF 13: 6-digit BCD F5 34 12 most significant first = -53412.
    {"NegativeBcd", "0B 13 F5 34 12", "-53.412", "-53.412", "m3", "", kValueNumber},
    // DIF 0D, VIF FD 0F, L 05: in this order the text arrives first character first.
    {"Text", "0D FD 0F 05 33 2E 36 2E 31", "3.6.1", "", "", "3.6.1", kValueText},
    // Plain-text unit "kW" in reading order, data 00 05.
    {"PlainTextUnit", "02 7C 02 6B 57 00 05", "5 kW", "5", "kW", "", kValueNumber},
};

class Mode2Record : public ::testing::TestWithParam<Shown> {};

TEST_P(Mode2Record, DataIsReadMostSignificantByteFirst)
{
    const Shown& c = GetParam();
    const auto frame = long_frame(std::string(kMode2Header) + ' ' + c.bytes);
    ASSERT_EQ(check_long_frame(frame), FrameFault::None);
    std::vector<TVariable_MBus> records;
    EXPECT_EQ(decode_long_frame(frame, records, kDot), DecodeResult::Complete);
    ASSERT_EQ(records.size(), 1u);
    expect_shown(records[0], c);
}
INSTANTIATE_TEST_SUITE_P(Table, Mode2Record, ::testing::ValuesIn(kMode2Records),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Mode2, RawFieldsStayInTransmissionOrder)
{
    const auto frame = long_frame(std::string(kMode2Header) + " 04 13 00 01 E2 40 02 7C 02 6B 57 00 05");
    std::vector<TVariable_MBus> records;
    decode_long_frame(frame, records, kDot);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].totdati, "0001E240");
    EXPECT_EQ(records[0].dato_A, 0x40E20100u);
    // The stored unit text is taken last character first, as for every telegram.
    EXPECT_EQ(records[1].VIF_ASCII, "Wk");
}

TEST(Mode2, RecordListGivesTheSameRecords)
{
    const auto frame =
        long_frame(std::string(kMode2Header) + " 0C 0E 00 58 53 40 02 7C 02 6B 57 00 05 01 03 05");
    std::vector<TVariable_MBus> fresh;
    decode_long_frame(frame, fresh, kDot);
    RecordList list;
    decode_long_frame(long_frame("08 05 72 78 56 34 12 42 04 02 04 1A 00 00 00 0D FD 11 03 41 42 43"), list,
                      kDot);
    list.clear();
    decode_long_frame(frame, list, kDot);
    ASSERT_EQ(list.size(), fresh.size());
    for (std::size_t i = 0; i < fresh.size(); ++i)
        EXPECT_TRUE(list[i] == fresh[i]) << i;
}

// --- Frames without the fixed header: CI 78 and 7A -------------------------------------

TEST(ShortFrames, AcceptedWithoutTheFixedHeader)
{
    // C 08, A 00, CI 78, then 0F (manufacturer data follows) and 00.
    const std::vector<std::uint8_t> issue_frame = hex("68 05 05 68 08 00 78 0F 00 8F 16");
    EXPECT_EQ(check_long_frame(issue_frame), FrameFault::None);
    std::vector<TVariable_MBus> records;
    EXPECT_EQ(decode_long_frame(issue_frame, records, kDot), DecodeResult::Complete);
    EXPECT_TRUE(records.empty());
    const LongFrameHeader h = read_long_frame_header(issue_frame);
    EXPECT_EQ(h.ci, 0x78);
    EXPECT_EQ(h.identification, 0u);
    EXPECT_EQ(h.Secondary_Addresss, "");
    EXPECT_EQ(h.manufacturer_letters, "");

    // CI 78 with no records at all: 9 bytes.
    EXPECT_EQ(check_long_frame(long_frame("08 05 78")), FrameFault::None);
}

TEST(ShortFrames, RecordsStartAfterTheCiOrTheShortHeader)
{
    // CI 78: DIF 04, VIF 13, 123456 right after the CI field.
    const auto none = long_frame("08 05 78 04 13 40 E2 01 00");
    ASSERT_EQ(none.size(), 15u);
    ASSERT_EQ(check_long_frame(none), FrameFault::None);
    std::vector<TVariable_MBus> records;
    decode_long_frame(none, records, kDot);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].ValueStr, "123.456");

    // CI 7A: access 1A, status 04, signature 00 00, then DIF 02, VIF 59, 1AB8 = 6840 x 10^-2.
    const auto short_header = long_frame("08 05 7A 1A 04 00 00 02 59 B8 1A");
    ASSERT_EQ(short_header.size(), 17u);
    ASSERT_EQ(check_long_frame(short_header), FrameFault::None);
    records.clear();
    decode_long_frame(short_header, records, kDot);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].ValueStr, "68.4");
    const LongFrameHeader h = read_long_frame_header(short_header);
    EXPECT_EQ(h.access_number, 0x1A);
    EXPECT_EQ(h.status, 0x04);
    EXPECT_EQ(h.Secondary_Addresss, "");
}

TEST(ShortFrames, StoppedAtIsAnOffsetInTheFrame)
{
    // CI 78, one record (bytes 7..9), then 3F at byte 10.
    const auto frame = long_frame("08 05 78 01 03 05 3F");
    std::vector<TVariable_MBus> records;
    std::size_t stop = 0;
    decode_long_frame(frame, records, kDot, &stop);
    EXPECT_EQ(stop, 10u);
    ASSERT_EQ(records.size(), 1u);
}

TEST(ShortFrames, WhatIsNoSoundFrameIsStillRefused)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> frame;
        FrameFault fault;
    };
    auto bad_sum = long_frame("08 05 78 04 13 40 E2 01 00");
    bad_sum[bad_sum.size() - 2] ^= 1;
    auto bad_length = long_frame("08 05 78 04 13 40 E2 01 00");
    bad_length.push_back(0x00);
    const Case cases[] = {
        {"ShortHeaderCut", long_frame("08 05 7A 1A 00 00"), FrameFault::TooShort}, // 12 bytes
        {"LongHeaderCut", long_frame("08 05 72 78 56 34 12 42 04 02 04 1A 00 00 00"), FrameFault::TooShort},
        {"EightBytes", hex("68 02 02 68 08 78 80 16"), FrameFault::TooShort},
        {"NoCi", hex("68 01 01 68 08 08 16"), FrameFault::TooShort},
        {"BadChecksum", bad_sum, FrameFault::BadChecksum},
        {"LengthField", bad_length, FrameFault::LengthField},
        {"NoStart", hex("10 05 05 68 08 00 78 0F 00 8F 16"), FrameFault::NoStart},
        {"NoStop", hex("68 05 05 68 08 00 78 0F 00 8F 17"), FrameFault::NoStop},
    };
    for (const Case& c : cases)
        EXPECT_EQ(check_long_frame(c.frame), c.fault) << c.name;
}

// --- Fixed data structure: CI 73 and 77 --------------------------------------------

// C 08, A 05, CI 73; identification 12345678; access 0A; status 00 (BCD
// counters, actual values); medium/unit E9 7E: unit 1 = 29 (litres), unit 2 =
// 3E (same unit, historic), medium = 01 (from 7E) then 11 (from E9) = 7,
// water; counter 1 = 00000001, counter 2 = 00000135.
constexpr std::string_view kFixedWater = "08 05 73 78 56 34 12 0A 00 E9 7E 01 00 00 00 35 01 00 00";
// The same in mode 2: every multi-byte field most significant byte first.
constexpr std::string_view kFixedWaterMode2 = "08 05 77 12 34 56 78 0A 00 7E E9 00 00 00 01 00 00 01 35";

TEST(FixedData, HeaderAndTwoCounters)
{
    for (const std::string_view body : {kFixedWater, kFixedWaterMode2}) {
        SCOPED_TRACE(body);
        const auto frame = long_frame(body);
        ASSERT_EQ(check_long_frame(frame), FrameFault::None);
        const LongFrameHeader h = read_long_frame_header(frame);
        EXPECT_EQ(h.Secondary_Addresss, "12345678");
        EXPECT_EQ(h.access_number, 0x0A);
        EXPECT_EQ(h.status, 0x00);
        EXPECT_EQ(h.medium, 7);
        EXPECT_TRUE(long_frame_records(frame).empty());

        std::vector<TVariable_MBus> records;
        EXPECT_EQ(decode_long_frame(frame, records, kDot), DecodeResult::Complete);
        ASSERT_EQ(records.size(), 2u);
        expect_shown(records[0], {"", "", "0.001", "0.001", "m3", "", kValueNumber});
        EXPECT_EQ(records[0].Desc_Type_Data, "Counter 1 - Volume m3");
        EXPECT_EQ(records[0].type_data, 2);
        EXPECT_EQ(records[0].dimension, 12);
        EXPECT_EQ(records[0].DataFieldStr, "8 Digit BCD");
        EXPECT_EQ(records[0].storage_number, 0u);
        expect_shown(records[1], {"", "", "0.135", "0.135", "m3", "", kValueNumber});
        EXPECT_EQ(records[1].Desc_Type_Data, "Counter 2 - Volume m3 - Historic Value");
        EXPECT_EQ(records[1].storage_number, 1u);
        EXPECT_EQ(records[1].datagiorno, "01/02/2026");
    }
}

TEST(FixedData, BinaryCountersAndTheirUnits)
{
    // Status 01: signed binary counters. Medium 2 (electricity): bits 10 in
    // the first byte, 00 in the second. Unit 1 = 05 (kWh): 85; unit 2 = 17 (kW).
    // Counter 1 = 1000 (E8 03 00 00), counter 2 = -5 (FB FF FF FF).
    const auto frame = long_frame("08 05 73 01 00 00 00 0B 01 85 17 E8 03 00 00 FB FF FF FF");
    ASSERT_EQ(check_long_frame(frame), FrameFault::None);
    EXPECT_EQ(read_long_frame_header(frame).medium, 2);
    std::vector<TVariable_MBus> records;
    decode_long_frame(frame, records, kDot);
    ASSERT_EQ(records.size(), 2u);
    expect_shown(records[0], {"", "", "1000000", "1000000", "Wh", "", kValueNumber});
    EXPECT_EQ(records[0].Desc_Type_Data, "Counter 1 - Energy Wh");
    EXPECT_EQ(records[0].DataFieldStr, "32 Bit Integer");
    expect_shown(records[1], {"", "", "-5000", "-5000", "W", "", kValueNumber});
    EXPECT_EQ(records[1].type_data, 6);
}

TEST(FixedData, CutShortGivesNoRecords)
{
    // 22 bytes: a sound frame, but the counters are not all there.
    const auto frame = long_frame("08 05 73 78 56 34 12 0A 00 E9 7E 01 00 00 00 35");
    ASSERT_EQ(check_long_frame(frame), FrameFault::None);
    std::vector<TVariable_MBus> records;
    EXPECT_EQ(decode_long_frame(frame, records, kDot), DecodeResult::Complete);
    EXPECT_TRUE(records.empty());
}

} // namespace
} // namespace tessera::mbus
