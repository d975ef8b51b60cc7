#include "mbus/HexText.h"
#include "mbus/LongFrame.h"
#include "mbus/RecordDecoder.h"

#include "mbus/MeterCorpus.h"
#include "mbus/FrameText.h"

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

const DecodeContext kContext{"14/12/2026", "13:21:13", "."};

struct Decoded {
    DecodeResult result;
    std::vector<TVariable_MBus> records;
};

// Decodes from a heap block of exactly the area's size, so that AddressSanitizer
// catches any read past the area.
Decoded decode(std::string_view text, const DecodeContext& context = kContext)
{
    const test::ExactBytes exact(hex(text));
    Decoded d;
    d.result = decode_records(exact.span(), d.records, context);
    return d;
}

// --- One record per case: the record's fields from the decoding tables --------

struct RecordCase {
    const char* name;
    const char* bytes;
    const char* description;
    const char* value;
    int type_data;
    int vife_index;
    const char* data_field;
    const char* data_hex;
};

class SingleRecord : public ::testing::TestWithParam<RecordCase> {};

TEST_P(SingleRecord, DecodesDescriptionValueAndIndices)
{
    const RecordCase& c = GetParam();
    const Decoded d = decode(c.bytes);
    EXPECT_EQ(d.result, DecodeResult::Complete);
    ASSERT_EQ(d.records.size(), 1u);
    const TVariable_MBus& r = d.records[0];
    EXPECT_EQ(r.Desc_Type_Data, c.description);
    EXPECT_EQ(r.ValueStr, c.value);
    EXPECT_EQ(r.type_data, c.type_data);
    EXPECT_EQ(r.Type_Data_Vife, c.vife_index);
    EXPECT_EQ(r.DataFieldStr, c.data_field);
    EXPECT_EQ(r.totdati, c.data_hex);
    EXPECT_EQ(r.nbyte, static_cast<int>(std::string_view(c.data_hex).size() / 2));
}

const RecordCase kRecordCases[] = {
    // Primary VIFs and their exponents.
    {"VolumeLiters", "04 13 40 E2 01 00", "Volume m3", "123.456", 2, 0, "32 Bit Integer", "40E20100"},
    {"EnergyKWh", "04 06 3F 4E 00 00", "Energy Wh", "20031000", 0, 0, "32 Bit Integer", "3F4E0000"},
    {"EnergyJoulePositiveExponent", "01 0F 03", "Energy J", "30000000", 1, 0, "8 Bit Integer", "03"},
    {"MassGrams", "02 18 D2 04", "Mass kg", "1.234", 3, 0, "16 Bit Integer", "D204"},
    {"OnTimeHours", "02 22 10 00", "On Time Hours", "16", 4, 0, "16 Bit Integer", "1000"},
    {"OperatingTimeDays", "02 27 10 00", "Operating Time Days", "16", 5, 0, "16 Bit Integer", "1000"},
    {"PowerWatts", "02 2B 10 00", "Power W", "16", 6, 0, "16 Bit Integer", "1000"},
    {"PowerJh", "01 30 07", "Power J/h", "7", 7, 0, "8 Bit Integer", "07"},
    {"VolumeFlow", "02 3B 1F 00", "Volume Flow m3/h", "0.031", 8, 0, "16 Bit Integer", "1F00"},
    {"VolumeFlowPerMinute", "01 40 05", "Volume Flow ext. m3/min", "0.0000005", 9, 0, "8 Bit Integer", "05"},
    {"VolumeFlowPerSecond", "01 48 05", "Volume Flow ext. m3/s", "0.000000005", 10, 0, "8 Bit Integer", "05"},
    {"MassFlow", "01 53 05", "Mass Flow kg/h", "5", 11, 0, "8 Bit Integer", "05"},
    {"FlowTemperature", "02 59 B8 1A", "Flow Temperature \u00b0C", "68.4", 12, 0, "16 Bit Integer", "B81A"},
    {"ReturnTemperature", "02 5D 3C 11", "Return Temperature \u00b0C", "44.12", 13, 0, "16 Bit Integer",
     "3C11"},
    {"TemperatureDifference", "02 61 2C 09", "Temperature Difference K", "23.48", 14, 0, "16 Bit Integer",
     "2C09"},
    {"ExternalTemperatureNegative", "01 66 F6", "External Temperature \u00b0C", "-1", 15, 0, "8 Bit Integer",
     "F6"},
    {"Pressure", "02 6A 10 27", "Pressure bar", "1000", 16, 0, "16 Bit Integer", "1027"},
    {"UnitsHca", "01 6E 09", "Units for H.C.A.", "9", 22, 0, "8 Bit Integer", "09"},
    {"Vif6FHasNoDescription", "01 6F 09", "", "9", -1, 0, "8 Bit Integer", "09"},
    {"AveragingDuration", "01 70 09", "Averaging Duration Seconds", "9", 17, 0, "8 Bit Integer", "09"},
    {"ActualityDuration", "01 75 09", "Actuality Duration Minutes", "9", 18, 0, "8 Bit Integer", "09"},
    {"FabricationNoUnscaledBcd", "0C 78 78 56 34 12", "Fabrication No", "12345678", 23, 0, "8 Digit BCD",
     "78563412"},
    {"Identification", "0C 79 01 00 00 00", "Identification", "1", 24, 0, "8 Digit BCD", "01000000"},
    {"BusAddress", "01 7A 05", "Bus Address", "5", 25, 0, "8 Bit Integer", "05"},
    {"ManufacturerSpecificVif", "01 7F 2A", "Manufacturer Specific", "42", -1, 0, "8 Bit Integer", "2A"},
    {"Vif7BWithoutExtension", "01 7B 2A", "", "42", 19, 0, "8 Bit Integer", "2A"},

    // Integer widths are signed two's complement, BCD widths packed.
    {"Int24Negative", "03 03 00 00 80", "Energy Wh", "-8388608", 0, 0, "24 Bit Integer", "000080"},
    {"Int48Negative", "06 03 00 00 00 00 00 80", "Energy Wh", "-140737488355328", 0, 0, "48 Bit Integer",
     "000000000080"},
    {"Int64RoundedTo15Digits", "07 03 FF FF FF FF FF FF FF 7F", "Energy Wh", "9.22337203685478E18", 0, 0,
     "64 Bit Integer", "FFFFFFFFFFFFFF7F"},
    {"Bcd2", "09 03 42", "Energy Wh", "42", 0, 0, "2 Digit BCD", "42"},
    {"Bcd4", "0A 03 34 12", "Energy Wh", "1234", 0, 0, "4 Digit BCD", "3412"},
    {"Bcd12", "0E 03 90 78 56 34 12 00", "Energy Wh", "1234567890", 0, 0, "12 Digit BCD", "907856341200"},
    {"NegativeBcd", "0B 03 12 34 F5", "Energy Wh", "-53412", 0, 0, "6 Digit BCD", "1234F5"},
    {"NegativeBcdScaled", "0B 13 12 34 F5", "Volume m3", "-53.412", 2, 0, "6 Digit BCD", "1234F5"},
    {"NegativeBcdSignOnly", "09 03 F7", "Energy Wh", "-7", 0, 0, "2 Digit BCD", "F7"},

    // 32-bit reals: the float's shortest digits, then the exponent.
    {"RealOne", "05 13 00 00 80 3F", "Volume m3", "0.001", 2, 0, "32 Bit Real", "0000803F"},
    {"RealTenth", "05 2B CD CC CC 3D", "Power W", "0.1", 6, 0, "32 Bit Real", "CDCCCC3D"},
    {"RealNegative", "05 2B 00 00 20 C0", "Power W", "-2.5", 6, 0, "32 Bit Real", "000020C0"},
    {"RealLarge", "05 2B 00 00 80 7F", "Power W", "INF", 6, 0, "32 Bit Real", "0000807F"},

    // Variable length by the length byte: text sent last character first, BCD, binary.
    {"VariableAscii", "0D FD 11 05 6F 6C 6C 65 48", "Customer", "Hello", 19, 12,
     "Variable Length - ASCII String with 5characters", "6F6C6C6548"},
    {"VariablePositiveBcd", "0D 13 C2 34 12", "Volume m3", "1.234", 2, 0,
     "Variable Length - Positive BCD Number with 4 digits", "3412"},
    {"VariableNegativeBcd", "0D 03 D2 34 12", "Energy Wh", "-1234", 0, 0,
     "Variable Length - Negative BCD Number with 4 digits", "3412"},
    {"VariableBinary", "0D 03 E2 01 02", "Energy Wh", "513", 0, 0,
     "Variable Length - Binary Number with 2 Bytes", "0102"},
    {"VariableFloat", "0D 03 F4 00 00 80 3F", "Energy Wh", "0", 0, 0,
     "Variable Length - Floating Point Number with 4 Bytes", "0000803F"},
    {"VariableLongBcd", "0D 03 CA 01 00 00 00 00 00 00 00 00 00", "Energy Wh", "1", 0, 0,
     "Variable Length - Positive BCD Number with 20 digits", "01000000000000000000"},
    {"VariableReservedLengthHasNoData", "0D 03 FB", "Energy Wh", "0", 0, 0, "Variable Length - Reserved", ""},
    {"NoDataField", "00 03", "Energy Wh", "0", 0, 0, "", ""},

    // Time points by data field.
    {"TimePointTypeG", "02 6C 81 3C", "Time Point Date (Type G)", "01/12/28", 20, 0, "16 Bit Integer",
     "813C"},
    {"TimePointTypeF", "04 6D 1E 0D 81 3C", "Time Point Date and Time (Type F)", "01/12/28 13:30", 20, 0,
     "32 Bit Integer", "1E0D813C"},
    {"TimePointTypeJ", "03 6D 05 1E 0D", "Time Point Extended Time Point (Type J)", "13:30:05", 20, 0,
     "24 Bit Integer", "051E0D"},
    {"TimePointTypeI", "06 6D 05 1E 2D 81 3C 00", "Time Point Extended Date and Time Point (Type I)",
     "Monday 01/12/28 13:30:05", 20, 0, "48 Bit Integer", "051E2D813C00"},
    {"TimePointTypeIFlagBitsIgnored", "06 6D C5 DE ED 81 3C 00",
     "Time Point Extended Date and Time Point (Type I)", "Sunday 01/12/28 13:30:05", 20, 0, "48 Bit Integer",
     "C5DEED813C00"},
    {"TimePointOtherDataField", "01 6D 07", "", "7", 20, 0, "8 Bit Integer", "07"},

    // Plain-text VIF: unit text reversed, the data a number (3231 hex) shown with it.
    {"PlainTextVif", "02 7C 03 72 61 62 31 32", "Vif in following String", "12849 bar", 21, 0,
     "16 Bit Integer", "3132"},

    // Table B (VIF FD).
    {"DigitalInput", "02 FD 1B 05 00", "Digital Input (Binary)", "5", 19, 21, "16 Bit Integer", "0500"},
    {"CreditExponent", "02 FD 02 0A 00", "Credit of (currency units)", "1", 19, 1, "16 Bit Integer", "0A00"},
    {"DebitExponent", "01 FD 04 05", "Debit of (currency units)", "0.005", 19, 2, "8 Bit Integer", "05"},
    {"Volts", "02 FD 49 E6 00", "Electric Units Volts", "230", 19, 38, "16 Bit Integer", "E600"},
    {"Amperes", "02 FD 5A 99 01", "Electric Units A", "4.09", 19, 39, "16 Bit Integer", "9901"},
    {"SecurityKeyBeyondList", "01 FD 19 00", "Security Key", "0", 19, 126, "8 Bit Integer", "00"},
    {"StorageIntervalByNn", "01 FD 26 01", "Storage Interval Hour(s)", "1", 19, 28, "8 Bit Integer", "01"},
    {"TariffDurationByNn", "01 FD 31 01", "Duration of Tariff Minute(s)", "1", 19, 33, "8 Bit Integer", "01"},
    {"NominalPeriod", "01 FD 3F 01", "Period of Nominal Data Transmissions Day(s)", "1", 19, 131,
     "8 Bit Integer", "01"},
    {"BatteryOperatingTime", "01 FD 6D 01", "Operating Time Battery Day(s)", "1", 19, 49, "8 Bit Integer",
     "01"},
    {"StoppedCount", "01 FD 75 01", "Number Times the Meter Was Stopped", "1", 19, 136, "8 Bit Integer",
     "01"},
    {"TableBReserved23", "01 FD 23 01", "Reserved", "1", 19, 0, "8 Bit Integer", "01"},
    {"TableBReserved76", "01 FD 76 01", "Reserved", "1", 19, 0, "8 Bit Integer", "01"},

    // Table C (VIF FB).
    {"EnergyMWh", "02 FB 00 0C 00", "Energy MWh", "1.2", 19, 51, "16 Bit Integer", "0C00"},
    {"RelativeHumidity", "02 FB 1A 5E 01", "Relative Humidity %", "35", 19, 141, "16 Bit Integer", "5E01"},
    {"VolumeHundreds", "01 FB 11 02", "Volume m3", "2000", 19, 53, "8 Bit Integer", "02"},
    {"MaxActivePower", "01 FB 7D 19", "Cum. Max. of Active Power W", "2500", 19, 69, "8 Bit Integer", "19"},
    {"FlowTemperatureF", "02 FB 5A 10 27", "Flow Temperature \u00b0F", "1000", 19, 63, "16 Bit Integer",
     "1027"},
    {"TableCReserved", "01 FB 40 01", "Reserved", "1", 19, 0, "8 Bit Integer", "01"},

    // Combinable VIFEs (table D) and their extension (table E).
    {"ForwardFlowThenNone", "04 93 BB 00 01 00 00 00",
     "Volume m3 - Accumulation Only if Positive Contributions (Forward Flow Contribution) - None", "0.001", 2,
     95, "32 Bit Integer", "01000000"},
    {"TableBIndexWinsOverTableD", "01 FD 9B 20 05", "Digital Input (Binary) - Per Second", "5", 19, 21,
     "8 Bit Integer", "05"},
    {"TableDAfterReservedRow", "01 FD A3 20 05", "Reserved - Per Second", "5", 19, 70, "8 Bit Integer", "05"},
    {"TableDReservedCode", "01 83 08 05", "Energy Wh - Reserved", "5", 0, 0, "8 Bit Integer", "05"},
    {"CorrectionsScaleTheValue", "01 83 FD 70 05",
     "Energy Wh - Multiplicative Cerrection Factor: 10^(3) - Moltiplicative Correction Factor: 10^(-6)",
     "0.005", 0, 105, "8 Bit Integer", "05"},
    {"DurationText", "01 83 5E 05", "Energy Wh - Duration 02 of Last Upper Limit Exceed", "5", 0, 100,
     "8 Bit Integer", "05"},
    {"DateVifeTypeG", "02 93 6A 81 3C", "Volume m3 - Date(/Time) of Begin of First", "01/12/28", 2, 102,
     "16 Bit Integer", "813C"},
    {"DateVifeTypeF", "04 93 4F 1E 0D 81 3C", "Volume m3 - Date(/Time) of End of Last Upper Limit Exceed",
     "01/12/28 13:30", 2, 99, "32 Bit Integer", "1E0D813C"},
    {"DateVifeOtherFieldKeepsNumber", "01 93 6A 05", "Volume m3 - Date(/Time) of Begin of First", "0.005", 2,
     102, "8 Bit Integer", "05"},
    {"ExtensionPhase", "01 AB FC 01 05", "Power W - At Phase L1", "5", 6, 0, "8 Bit Integer", "05"},
    {"ExtensionAbsoluteCount", "01 AB FC 90 3B 05",
     "Power W - Accumulation of abs. Value for Both Positive and Negative Contribution (Absolute Count)"
     " - Accumulation Only if Positive Contributions (Forward Flow Contribution)",
     "5", 6, 95, "8 Bit Integer", "05"},
    {"ExtensionUnknownCodeAppendsNothing", "01 AB FC 08 05", "Power W", "5", 6, 0, "8 Bit Integer", "05"},
    {"ExtensionAsLastVifeAppendsNothing", "01 AB 7C 05", "Power W", "5", 6, 0, "8 Bit Integer", "05"},
    {"TenVifesAllInterpreted", "01 93 A0 A0 A0 A0 A0 A0 A0 A0 A0 21 05",
     "Volume m3 - Per Second - Per Second - Per Second - Per Second - Per Second - Per Second - Per Second"
     " - Per Second - Per Second - Per Minute",
     "0.005", 2, 70, "8 Bit Integer", "05"},
};

INSTANTIATE_TEST_SUITE_P(Table, SingleRecord, ::testing::ValuesIn(kRecordCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Raw fields of a record ---------------------------------------------------------

TEST(RecordFields, DifAndDifesGiveStorageTariffSubunitAndTexts)
{
    // DIF C4: storage bit, extension, 32-bit. DIFE D3: more, subunit 1, tariff 1,
    // storage 3. DIFE 25: tariff 2, storage 5.
    const Decoded d = decode("C4 D3 25 13 40 E2 01 00");
    ASSERT_EQ(d.records.size(), 1u);
    const TVariable_MBus& r = d.records[0];
    EXPECT_EQ(r.DIF, "$C4");
    EXPECT_EQ(r.DIFE, "$D3 $25 ");
    EXPECT_EQ(r.numdife, 2);
    EXPECT_EQ(r.storage_number, ((0x53u << 1) | 1u)); // nibbles 3 then 5, shifted, plus the DIF bit
    EXPECT_EQ(r.tarif, 1u + (2u << 2));
    EXPECT_EQ(r.device, 1u);
    EXPECT_EQ(r.dimension, 4);
    EXPECT_EQ(r.function_fild, 0);
    EXPECT_EQ(r.FunctionFieldStr, "Istantaneous value");
    EXPECT_EQ(r.VIF, 0x13);
    EXPECT_EQ(r.VIFE, "");
    EXPECT_EQ(r.casovif, kVifPrimary);
    EXPECT_EQ(r.vifvalue, 0x13);
    EXPECT_EQ(r.dato_A, 0x0001E240u);
    EXPECT_EQ(r.dato_B, 0u);
    EXPECT_EQ(r.datagiorno, "14/12/2026");
    EXPECT_EQ(r.tempo, "13:21:13");
    EXPECT_TRUE(r.Enable);
}

TEST(RecordFields, FunctionFieldTexts)
{
    const Decoded d = decode("01 03 01 11 03 02 21 03 03 31 03 04");
    ASSERT_EQ(d.records.size(), 4u);
    EXPECT_EQ(d.records[0].FunctionFieldStr, "Istantaneous value");
    EXPECT_EQ(d.records[1].FunctionFieldStr, "Maximum value");
    EXPECT_EQ(d.records[2].FunctionFieldStr, "Minimum value");
    EXPECT_EQ(d.records[3].FunctionFieldStr, "Value during error state");
    EXPECT_EQ(d.records[3].function_fild, 3);
}

TEST(RecordFields, EightDataBytesSplitIntoDatoAAndDatoB)
{
    const Decoded d = decode("07 03 01 02 03 04 05 06 07 08");
    ASSERT_EQ(d.records.size(), 1u);
    EXPECT_EQ(d.records[0].dato_A, 0x04030201u);
    EXPECT_EQ(d.records[0].dato_B, 0x08070605u);
    EXPECT_EQ(d.records[0].nbyte, 8);
}

TEST(RecordFields, TableVifsKeepTheFirstVifeAsVifValue)
{
    const Decoded d = decode("02 FD 9B 20 05 00 01 FB 1A 05");
    ASSERT_EQ(d.records.size(), 2u);
    EXPECT_EQ(d.records[0].casovif, kVifTableFD);
    EXPECT_EQ(d.records[0].vifvalue, 0x9B);
    EXPECT_EQ(d.records[0].PrinVIFE, 0x9B);
    EXPECT_EQ(d.records[0].VIFE, "$9B $20 ");
    EXPECT_EQ(d.records[1].casovif, kVifTableFB);
    EXPECT_EQ(d.records[1].vifvalue, 0x1A);
}

TEST(RecordFields, PlainTextVifStoresTheUnitReversed)
{
    // Unit "bar" arrives as "rab"; FC carries VIFEs after the unit text.
    const Decoded d = decode("02 FC 03 72 61 62 A0 3B 31 32 01 7C 01 E9 41");
    ASSERT_EQ(d.records.size(), 2u);
    EXPECT_EQ(d.records[0].VIF_ASCII, "bar");
    EXPECT_EQ(d.records[0].casovif, kVifPlainText);
    EXPECT_EQ(d.records[0].vifvalue, -1);
    EXPECT_EQ(d.records[0].VIFE, "$A0 $3B ");
    EXPECT_EQ(d.records[0].Desc_Type_Data,
              "Vif in following String - Per Second - Accumulation Only if Positive Contributions (Forward "
              "Flow Contribution)");
    EXPECT_EQ(d.records[0].Type_Data_Vife, 70);
    EXPECT_EQ(d.records[0].ValueStr, "12849 bar");
    // Bytes above 7F are taken as Latin-1 and kept as UTF-8 text.
    EXPECT_EQ(d.records[1].VIF_ASCII, "\u00e9");
    EXPECT_EQ(d.records[1].ValueStr, "65 \u00e9");
}

TEST(RecordFields, DecimalSeparatorFromTheCaller)
{
    const DecodeContext comma{"", "", ","};
    const Decoded d = decode("04 13 40 E2 01 00 05 2B 00 00 20 C0", comma);
    ASSERT_EQ(d.records.size(), 2u);
    EXPECT_EQ(d.records[0].ValueStr, "123,456");
    EXPECT_EQ(d.records[1].ValueStr, "-2,5");
}

// --- The record loop -------------------------------------------------------------------

TEST(RecordLoop, MoreRecordsMarkerEndsWithoutARecord)
{
    const Decoded d = decode("04 13 40 E2 01 00 1F 01 02 03");
    EXPECT_EQ(d.result, DecodeResult::MoreFollows);
    EXPECT_EQ(d.records.size(), 1u);
}

TEST(RecordLoop, ManufacturerDataEndsComplete)
{
    const Decoded d = decode("04 13 40 E2 01 00 0F 01 02 03");
    EXPECT_EQ(d.result, DecodeResult::Complete);
    EXPECT_EQ(d.records.size(), 1u);
}

TEST(RecordLoop, IdleFillersAreSkipped)
{
    const Decoded d = decode("2F 2F 01 03 05 2F 01 03 06 2F");
    EXPECT_EQ(d.result, DecodeResult::Complete);
    ASSERT_EQ(d.records.size(), 2u);
    EXPECT_EQ(d.records[0].ValueStr, "5");
    EXPECT_EQ(d.records[1].ValueStr, "6");
}

TEST(RecordLoop, EmptyAreaIsComplete)
{
    const Decoded d = decode("");
    EXPECT_EQ(d.result, DecodeResult::Complete);
    EXPECT_TRUE(d.records.empty());
}

struct StopCase {
    const char* name;
    const char* bytes;
    std::size_t records; // decoded before the stop
};

class RecordLoopStop : public ::testing::TestWithParam<StopCase> {};

TEST_P(RecordLoopStop, KeepsWhatPrecedesAndAddsNothingMore)
{
    const StopCase& c = GetParam();
    const Decoded d = decode(c.bytes);
    EXPECT_EQ(d.result, DecodeResult::Complete);
    ASSERT_EQ(d.records.size(), c.records);
    for (const TVariable_MBus& r : d.records)
        EXPECT_EQ(r.ValueStr, "5");
}

const StopCase kStopCases[] = {
    {"SpecialFunction3F", "01 03 05 3F 01 03 05", 1},
    {"SpecialFunction7F", "01 03 05 7F 01 03 05", 1},
    {"SelectionForReadout", "01 03 05 08 03 01 03 05", 1},
    {"SelectionForReadoutWithDife", "01 03 05 88 00 03 01 03 05", 1},
    {"AnyVif", "01 03 05 01 7E 05 01 03 05", 1},
    {"AnyVifWithExtension", "01 03 05 01 FE 00 05 01 03 05", 1},
    {"ElevenDifes", "01 03 05 81 80 80 80 80 80 80 80 80 80 80 00 03 05 01 03 05", 1},
    {"ElevenVifes", "01 03 05 01 83 80 80 80 80 80 80 80 80 80 80 00 05 01 03 05", 1},
    {"CutAfterDifExtension", "01 03 05 81", 1},
    {"CutAfterDif", "01 03 05 01", 1},
    {"CutAfterVifExtension", "01 03 05 01 83", 1},
    {"CutInPlainTextUnit", "01 03 05 01 7C 03 61 62", 1},
    {"CutBeforePlainTextLength", "01 03 05 01 7C", 1},
    {"CutBeforeVariableLength", "01 03 05 0D 03", 1},
    {"CutInVariableData", "01 03 05 0D 03 05 41 42 43 44", 1},
    {"CutInFixedData", "01 03 05 04 03 05 00 00", 1},
    {"CutInSkippedRecord", "01 03 05 8F 80", 1},
};

INSTANTIATE_TEST_SUITE_P(Table, RecordLoopStop, ::testing::ValuesIn(kStopCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RecordLoop, SpecialFunctionWithExtensionIsSkippedWithItsVifAndVifes)
{
    // 8F: DIFE 00, VIF 83 with VIFE 3B; no data; decoding goes on after it.
    const Decoded d = decode("01 03 05 8F 00 83 3B 01 03 05 FF 00 7C 01 41 01 03 05");
    EXPECT_EQ(d.result, DecodeResult::Complete);
    ASSERT_EQ(d.records.size(), 3u);
}

TEST(RecordLoop, ReservedLengthByteHasNoDataAndDecodingGoesOn)
{
    const Decoded d = decode("0D 13 FB 04 13 40 E2 01 00");
    ASSERT_EQ(d.records.size(), 2u);
    EXPECT_EQ(d.records[0].DataFieldStr, "Variable Length - Reserved");
    EXPECT_EQ(d.records[0].nbyte, 0);
    EXPECT_EQ(d.records[0].totdati, "");
    EXPECT_EQ(d.records[1].ValueStr, "123.456");
}

TEST(RecordLoop, TenDifesAreTheLimit)
{
    // Ten DIFEs with storage nibble 1 each: 0x1111111111 shifted left by one.
    const Decoded d = decode("84 81 81 81 81 81 81 81 81 81 01 03 05 00 00 00");
    ASSERT_EQ(d.records.size(), 1u);
    EXPECT_EQ(d.records[0].numdife, 10);
    EXPECT_EQ(d.records[0].storage_number, 0x2222222222u);
    EXPECT_EQ(d.records[0].DIFE, "$81 $81 $81 $81 $81 $81 $81 $81 $81 $01 ");
}

TEST(RecordLoop, WideTariffAndSubunitOfTenDifes)
{
    // Every DIFE: more, subunit 1, tariff 3, storage 0 (F0), the last without more (70).
    const Decoded d = decode("84 F0 F0 F0 F0 F0 F0 F0 F0 F0 70 03 05 00 00 00");
    ASSERT_EQ(d.records.size(), 1u);
    EXPECT_EQ(d.records[0].tarif, 0xFFFFFu);
    EXPECT_EQ(d.records[0].device, 0x3FFu);
    EXPECT_EQ(d.records[0].storage_number, 0u);
}

TEST(RecordLoop, NothingBeyondTheAreaInfluencesTheResult)
{
    // The same bytes, once alone and once followed by a complete record in the
    // same buffer: the area view must end the decoding at its own end.
    const std::vector<std::uint8_t> area = hex("01 03 05 04 03 05 00");
    std::vector<std::uint8_t> longer = area;
    for (const std::uint8_t b : hex("00 00 01 03 07"))
        longer.push_back(b);
    std::vector<TVariable_MBus> records;
    EXPECT_EQ(decode_records(std::span<const std::uint8_t>(longer).first(area.size()), records, kContext),
              DecodeResult::Complete);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].ValueStr, "5");
}

TEST(RecordLoop, AppendsToTheGivenList)
{
    std::vector<TVariable_MBus> records(2);
    const std::vector<std::uint8_t> area = hex("01 03 05");
    decode_records(area, records, kContext);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[2].ValueStr, "5");
}

// --- Decoding into a record list that keeps its storage ------------------------------

// What the scan window and the scan save write into records after decoding:
// a reused record must not carry any of it into the next telegram.
void scribble(TVariable_MBus& r)
{
    r.scale = 7;
    r.errata = true;
    r.sterror = "a long error text that lives on the heap";
    r.descdim = "m3";
    r.numvife = 3;
    r.numdato = 9;
    r.Description = "a user's description of this record, longer than fifteen";
    r.icon = "meter";
    r.Enable = false;
    r.Node = &r;
    r.casovif = kVifManufacturer;
    r.vifvalue = 0x55;
    r.VIF_ASCII = "left over unit text";
}

struct Telegram {
    std::string name;
    std::vector<std::uint8_t> area;
};

// The corpus' records areas, and records whose VIF leaves fields at their
// initial values (manufacturer VIF, 7B, plain-text unit), and one cut short.
std::vector<Telegram> telegrams()
{
    std::vector<Telegram> out;
    for (const auto& meter : test::kCorpusMeters) {
        const std::vector<std::uint8_t> frame = test::corpus_frame(meter);
        EXPECT_EQ(check_long_frame(frame), FrameFault::None) << meter.kind;
        const auto area = long_frame_records(frame);
        out.push_back({std::string(meter.kind), {area.begin(), area.end()}});
    }
    out.push_back({"leaves fields alone", hex("01 7F 2A 01 7B 2A 02 FC 02 6B 6D 3B 10 00 01 6F 09")});
    out.push_back({"cut short", hex("04 13 40 E2 01 00 0C 13 01")});
    out.push_back({"nothing decodable", hex("2F 2F")});
    return out;
}

TEST(RecordList, GivesTheRecordsOfAFreshListTelegramAfterTelegram)
{
    const std::vector<Telegram> all = telegrams();
    // Forwards, then backwards: each list slot is reused by records of other
    // kinds and texts of other lengths, larger and smaller telegrams alternate.
    std::vector<const Telegram*> order;
    for (const Telegram& t : all)
        order.push_back(&t);
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        order.push_back(&*it);

    const DecodeContext comma{"14/12/2026", "13:21:13", ","};
    RecordList list;
    std::size_t decoded = 0;
    for (const Telegram* t : order) {
        SCOPED_TRACE(t->name);
        for (std::size_t i = 0; i < list.size(); ++i)
            scribble(list[i]);
        list.clear();
        std::size_t stop_into = 12345;
        const DecodeResult into = decode_records(t->area, list, comma, &stop_into);

        std::vector<TVariable_MBus> fresh;
        std::size_t stop_fresh = 12345;
        const DecodeResult plain = decode_records(t->area, fresh, comma, &stop_fresh);

        EXPECT_EQ(into, plain);
        EXPECT_EQ(stop_into, stop_fresh);
        ASSERT_EQ(list.size(), fresh.size());
        for (std::size_t i = 0; i < fresh.size(); ++i)
            EXPECT_TRUE(list[i] == fresh[i]) << "record " << i << ": " << fresh[i].Desc_Type_Data;
        decoded += fresh.size();
    }
    EXPECT_GT(decoded, 300u);
}

TEST(RecordList, AppendsUntilCleared)
{
    RecordList list;
    decode_records(hex("01 03 05 01 03 06"), list, kContext);
    decode_records(hex("01 03 07"), list, kContext);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2].ValueStr, "7");

    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.begin(), list.end());
    decode_records(hex("01 03 08"), list, kContext);
    ASSERT_EQ(list.records().size(), 1u);
    EXPECT_EQ(list.records()[0].ValueStr, "8");
}

// --- Helpers ---------------------------------------------------------------------------

TEST(ManufacturerLetters, FiveBitGroupsPlus64)
{
    EXPECT_EQ(manufacturer_letters(0x0442), "ABB");
    // E=5, L=12, S=19: (5<<10)|(12<<5)|19
    EXPECT_EQ(manufacturer_letters((5 << 10) | (12 << 5) | 19), "ELS");
    EXPECT_EQ(manufacturer_letters(0x0042), "?BB");                      // a group of 0
    EXPECT_EQ(manufacturer_letters((27 << 10) | (26 << 5) | 31), "?Z?"); // groups above Z
    EXPECT_EQ(manufacturer_letters(0x8442), "ABB");                      // bit 15 is not a letter bit
}

TEST(BcdValue, DigitsAndSign)
{
    const auto v = [](std::string_view text) { return bcd_value(hex(text)); };
    EXPECT_EQ(v(""), 0);
    EXPECT_EQ(v("78 56 34 12"), 12345678);
    EXPECT_EQ(v("12 34 F5"), -53412);
    EXPECT_EQ(v("00 F0"), 0);
    EXPECT_EQ(v("99 99 99 99 99 99 99 99 99"), 999999999999999999);
    // A non-decimal nibble still counts by its weight.
    EXPECT_EQ(v("0A"), 10);
}

TEST(TwoDigitText, PadsBelowTen)
{
    EXPECT_EQ(two_digit_text(0), "00");
    EXPECT_EQ(two_digit_text(7), "07");
    EXPECT_EQ(two_digit_text(10), "10");
    EXPECT_EQ(two_digit_text(127), "127");
}

TEST(DecimalText, ShortestWithFifteenSignificantDigits)
{
    EXPECT_EQ(decimal_text(std::int64_t{0}, -3, "."), "0");
    EXPECT_EQ(decimal_text(std::int64_t{1500}, -3, "."), "1.5");
    EXPECT_EQ(decimal_text(std::int64_t{-1500}, -6, "."), "-0.0015");
    EXPECT_EQ(decimal_text(std::int64_t{12}, 4, "."), "120000");
    EXPECT_EQ(decimal_text(std::int64_t{1}, -9, "."), "0.000000001");
    EXPECT_EQ(decimal_text(std::int64_t{1}, -10, "."), "1E-10");
    EXPECT_EQ(decimal_text(std::int64_t{25}, -12, ","), "2,5E-11");
    EXPECT_EQ(decimal_text(std::int64_t{999999999999999}, 0, "."), "999999999999999");
    EXPECT_EQ(decimal_text(std::int64_t{1}, 15, "."), "1E15");
    EXPECT_EQ(decimal_text(std::int64_t{9999999999999999}, 0, "."), "1E16");
    EXPECT_EQ(decimal_text(std::int64_t{1234567890123456}, -3, "."), "1234567890123.46");
    EXPECT_EQ(decimal_text(INT64_MIN, 0, "."), "-9.22337203685478E18");
    EXPECT_EQ(decimal_text(0.1f, 0, "."), "0.1");
    EXPECT_EQ(decimal_text(-0.0f, 0, "."), "0");
    EXPECT_EQ(decimal_text(1.5e20f, 0, "."), "1.5E20");
    EXPECT_EQ(decimal_text(3.25f, 2, "\u066b"), "325");
    EXPECT_EQ(decimal_text(3.25f, -1, "\u066b"), "0\u066b325");
}

} // namespace
} // namespace tessera::mbus
