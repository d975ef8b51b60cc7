#include "mbus/RecordDecoder.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace tessera::mbus {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// "$XX " per byte, the form of the DIFE and VIFE texts.
void assign_dollar_list(std::string& out, const std::uint8_t* bytes, int count)
{
    out.resize(static_cast<std::size_t>(count) * 4);
    char* p = out.data();
    for (int i = 0; i < count; ++i) {
        *p++ = '$';
        *p++ = kHexDigits[bytes[i] >> 4];
        *p++ = kHexDigits[bytes[i] & 0x0F];
        *p++ = ' ';
    }
}

void append_number(std::string& out, std::uint64_t value)
{
    char buf[24];
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, result.ptr);
}

// Meter texts arrive as single bytes; taken as Latin-1 so that every text of a
// record is valid UTF-8 (documents and the JSON output rely on that).
void append_latin1(std::string& out, std::uint8_t byte)
{
    if (byte < 0x80) {
        out.push_back(static_cast<char>(byte));
    } else {
        out.push_back(static_cast<char>(0xC0 | (byte >> 6)));
        out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
    }
}

void append_two_digits(std::string& out, unsigned value)
{
    if (value < 10)
        out.push_back('0');
    append_number(out, value);
}

// --- Data field -------------------------------------------------------------

constexpr std::array<std::uint8_t, 16> kFixedLength = {0, 1, 2, 3, 4, 4, 6, 8, 0, 1, 2, 3, 4, 0, 6, 0};

constexpr std::array<std::string_view, 16> kDataFieldText = {
    "",
    "8 Bit Integer",
    "16 Bit Integer",
    "24 Bit Integer",
    "32 Bit Integer",
    "32 Bit Real",
    "48 Bit Integer",
    "64 Bit Integer",
    "",
    "2 Digit BCD",
    "4 Digit BCD",
    "6 Digit BCD",
    "8 Digit BCD",
    "", // variable length: built from the length byte
    "12 Digit BCD",
    "Special Function",
};

std::size_t variable_length(std::uint8_t l)
{
    if (l <= 191)
        return l;
    if (l <= 207)
        return l - 192u;
    if (l <= 223)
        return l - 208u;
    if (l <= 239)
        return l - 224u;
    if (l <= kMaxVariableLength)
        return l - 240u;
    return 0; // reserved
}

void assign_variable_length_text(std::string& out, std::uint8_t l)
{
    if (l <= 191) {
        out = "Variable Length - ASCII String with ";
        append_number(out, l);
        out += "characters";
    } else if (l <= 207) {
        out = "Variable Length - Positive BCD Number with ";
        append_number(out, 2u * (l - 192u));
        out += " digits";
    } else if (l <= 223) {
        out = "Variable Length - Negative BCD Number with ";
        append_number(out, 2u * (l - 208u));
        out += " digits";
    } else if (l <= 239) {
        out = "Variable Length - Binary Number with ";
        append_number(out, l - 224u);
        out += " Bytes";
    } else if (l <= kMaxVariableLength) {
        out = "Variable Length - Floating Point Number with ";
        append_number(out, l - 240u);
        out += " Bytes";
    } else {
        out = "Variable Length - Reserved";
    }
}

constexpr std::array<std::string_view, 4> kFunctionText = {
    "Istantaneous value",
    "Maximum value",
    "Minimum value",
    "Value during error state",
};

// --- Raw record ---------------------------------------------------------------

struct RawRecord {
    std::uint8_t dif = 0;
    std::uint8_t difes[kMaxDifes] = {};
    int numdife = 0;
    std::uint8_t vif = 0;
    std::span<const std::uint8_t> unit_text;
    std::uint8_t vifes[kMaxVifes] = {};
    int numvife = 0;
    std::uint8_t length_byte = 0; // data field 13 only
    std::span<const std::uint8_t> data;
};

// --- Numeric value --------------------------------------------------------------

std::int64_t signed_le(std::span<const std::uint8_t> data)
{
    std::uint64_t v = 0;
    for (std::size_t i = data.size(); i-- > 0;)
        v = (v << 8) | data[i];
    const unsigned bits = static_cast<unsigned>(data.size()) * 8;
    if (bits > 0 && bits < 64 && (v >> (bits - 1)) & 1u)
        v |= ~std::uint64_t{0} << bits; // sign extension
    return static_cast<std::int64_t>(v);
}

struct Numeric {
    bool is_float = false;
    std::int64_t integer = 0;
    float real = 0;
};

Numeric numeric_value(const RawRecord& r)
{
    Numeric n;
    switch (r.dif & 0x0F) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 6:
    case 7:
        n.integer = signed_le(r.data);
        break;
    case 5:
        n.is_float = true;
        {
            std::uint32_t bits = static_cast<std::uint32_t>(signed_le(r.data));
            std::memcpy(&n.real, &bits, sizeof n.real);
        }
        break;
    case 9:
    case 10:
    case 11:
    case 12:
    case 14:
        n.integer = bcd_value(r.data);
        break;
    case 13:
        if (r.length_byte >= 192 && r.length_byte <= 201)
            n.integer = bcd_value(r.data);
        else if (r.length_byte >= 208 && r.length_byte <= 217)
            n.integer = -bcd_value(r.data);
        break;
    default:
        break;
    }
    return n;
}

// --- Dates and times --------------------------------------------------------------

// Type G date from two bytes: dd/mm/yy.
void append_date_g(std::string& out, std::uint8_t b0, std::uint8_t b1)
{
    const unsigned day = b0 & 0x1Fu;
    const unsigned month = b1 & 0x0Fu;
    const unsigned year = ((b1 >> 4) << 3) | (b0 >> 5);
    append_two_digits(out, day);
    out.push_back('/');
    append_two_digits(out, month);
    out.push_back('/');
    append_two_digits(out, year);
}

void assign_date_g(std::string& out, std::span<const std::uint8_t> d)
{
    out.clear();
    append_date_g(out, d[0], d[1]);
}

void assign_date_f(std::string& out, std::span<const std::uint8_t> d)
{
    out.clear();
    append_date_g(out, d[2], d[3]);
    out.push_back(' ');
    append_two_digits(out, d[1] & 0x1Fu);
    out.push_back(':');
    append_two_digits(out, d[0] & 0x3Fu);
}

void assign_time_j(std::string& out, std::span<const std::uint8_t> d)
{
    out.clear();
    append_two_digits(out, d[2] & 0x1Fu);
    out.push_back(':');
    append_two_digits(out, d[1] & 0x3Fu);
    out.push_back(':');
    append_two_digits(out, d[0] & 0x3Fu);
}

constexpr std::array<std::string_view, 8> kWeekday = {
    "", "Monday ", "Tuesday ", "Wednesday ", "Thursday ", "Friday ", "Saturday ", "Sunday ",
};

void assign_date_time_i(std::string& out, std::span<const std::uint8_t> d)
{
    out.assign(kWeekday[d[2] >> 5]);
    append_date_g(out, d[3], d[4]);
    out.push_back(' ');
    append_two_digits(out, d[2] & 0x1Fu);
    out.push_back(':');
    // Bits 7..6 of the second and minute bytes are flags, not part of the number.
    append_two_digits(out, d[1] & 0x3Fu);
    out.push_back(':');
    append_two_digits(out, d[0] & 0x3Fu);
}

// --- Tables ---------------------------------------------------------------------

struct Meaning {
    std::string_view text;
    int index = 0;     // VIFE list index, 0 none
    int exponent = 0;  // power of ten applied to the numeric value
    bool date = false; // value becomes a date for data fields 2 and 4
};

constexpr std::string_view kSMHD_on[] = {"On Time Seconds", "On Time Minutes", "On Time Hours",
                                         "On Time Days"};
constexpr std::string_view kSMHD_op[] = {"Operating Time Seconds", "Operating Time Minutes",
                                         "Operating Time Hours", "Operating Time Days"};
constexpr std::string_view kSMHD_avg[] = {"Averaging Duration Seconds", "Averaging Duration Minutes",
                                          "Averaging Duration Hours", "Averaging Duration Days"};
constexpr std::string_view kSMHD_act[] = {"Actuality Duration Seconds", "Actuality Duration Minutes",
                                          "Actuality Duration Hours", "Actuality Duration Days"};

// Table A: primary VIF (without bit 7). Time points (6C, 6D) and the plain-text
// VIF are handled by the caller.
struct PrimaryMeaning {
    std::string_view text;
    int type_data = -1;
    int exponent = 0;
};

PrimaryMeaning primary_meaning(unsigned code)
{
    const int nnn = static_cast<int>(code & 7u);
    const int nn = static_cast<int>(code & 3u);
    switch (code >> 3) {
    case 0x00 >> 3:
        return {"Energy Wh", 0, nnn - 3};
    case 0x08 >> 3:
        return {"Energy J", 1, nnn};
    case 0x10 >> 3:
        return {"Volume m3", 2, nnn - 6};
    case 0x18 >> 3:
        return {"Mass kg", 3, nnn - 3};
    case 0x20 >> 3:
        return code < 0x24 ? PrimaryMeaning{kSMHD_on[nn], 4, 0} : PrimaryMeaning{kSMHD_op[nn], 5, 0};
    case 0x28 >> 3:
        return {"Power W", 6, nnn - 3};
    case 0x30 >> 3:
        return {"Power J/h", 7, nnn};
    case 0x38 >> 3:
        return {"Volume Flow m3/h", 8, nnn - 6};
    case 0x40 >> 3:
        return {"Volume Flow ext. m3/min", 9, nnn - 7};
    case 0x48 >> 3:
        return {"Volume Flow ext. m3/s", 10, nnn - 9};
    case 0x50 >> 3:
        return {"Mass Flow kg/h", 11, nnn - 3};
    case 0x58 >> 3:
        return code < 0x5C ? PrimaryMeaning{"Flow Temperature \u00b0C", 12, nn - 3}
                           : PrimaryMeaning{"Return Temperature \u00b0C", 13, nn - 3};
    case 0x60 >> 3:
        return code < 0x64 ? PrimaryMeaning{"Temperature Difference K", 14, nn - 3}
                           : PrimaryMeaning{"External Temperature \u00b0C", 15, nn - 3};
    case 0x68 >> 3:
        if (code < 0x6C)
            return {"Pressure bar", 16, nn - 3};
        if (code < 0x6E)
            return {"", 20, 0}; // time point: text by data field
        if (code == 0x6E)
            return {"Units for H.C.A.", 22, 0};
        return {"", -1, 0};
    case 0x70 >> 3:
        return code < 0x74 ? PrimaryMeaning{kSMHD_avg[nn], 17, 0} : PrimaryMeaning{kSMHD_act[nn], 18, 0};
    default: // 78..7F
        switch (code) {
        case 0x78:
            return {"Fabrication No", 23, 0};
        case 0x79:
            return {"Identification", 24, 0};
        case 0x7A:
            return {"Bus Address", 25, 0};
        case 0x7B:
            return {"", 19, 0};
        case 0x7C:
            return {"Vif in following String", 21, 0};
        case 0x7D:
            return {"", 19, 0};
        case 0x7E:
            return {"Any VIF", -1, 0};
        default:
            return {"Manufacturer Specific", -1, 0};
        }
    }
}

constexpr std::string_view kStorageInterval[] = {"Storage Interval Second(s)", "Storage Interval Minute(s)",
                                                 "Storage Interval Hour(s)", "Storage Interval Day(s)"};
constexpr std::string_view kSinceReadout[] = {
    "Duration Since Last Readout Second(s)", "Duration Since Last Readout Minute(s)",
    "Duration Since Last Readout Hour(s)", "Duration Since Last Readout Day(s)"};
constexpr std::string_view kTariffDuration[] = {"Duration of Tariff Minute(s)", "Duration of Tariff Hour(s)",
                                                "Duration of Tariff Day(s)"};
constexpr std::string_view kTariffPeriod[] = {"Period of Tariff Second(s)", "Period of Tariff Minute(s)",
                                              "Period of Tariff Hour(s)", "Period of Tariff Day(s)"};
constexpr std::string_view kNominalPeriod[] = {
    "Period of Nominal Data Transmissions Second(s)", "Period of Nominal Data Transmissions Minute(s)",
    "Period of Nominal Data Transmissions Hour(s)", "Period of Nominal Data Transmissions Day(s)"};
constexpr std::string_view kSinceCumulation[] = {
    "Duration Since Last Cumulation Hour(s)", "Duration Since Last Cumulation Day(s)",
    "Duration Since Last Cumulation Month(s)", "Duration Since Last Cumulation Year(s)"};
constexpr std::string_view kBatteryTime[] = {
    "Operating Time Battery Hour(s)", "Operating Time Battery Day(s)", "Operating Time Battery Month(s)",
    "Operating Time Battery Year(s)"};

// Codes 08..22 of table B, in order, with their VIFE indices.
constexpr Meaning kTableB08[] = {
    {"Unique message Identification", 3},
    {"Device Type", 4},
    {"Manufacturer", 5},
    {"Parameter Set Identification", 6},
    {"Model Version", 7},
    {"Hardware Version Number", 8},
    {"Metrology (Firmware) Version Number", 9},
    {"Other Software Version Number", 10},
    {"Customer LOcation", 11},
    {"Customer", 12},
    {"Access Code User", 13},
    {"Access Code Operator", 14},
    {"Access Code System Operator", 15},
    {"Access Code Developer", 16},
    {"Password", 17},
    {"Error Flag (Binary)", 18},
    {"Error Mask", 19},
    {"Security Key", 126},
    {"Digital Output (Binary)", 20},
    {"Digital Input (Binary)", 21},
    {"Baudrate [Baud]", 22},
    {"Responce Delay Time [Bit-Times]", 23},
    {"Retry", 24},
    {"Remote Control (Device Specific e.g. Gas Value)", 127},
    {"First Storage Number for Cyclic Storage", 25},
    {"Last Storage Number for Cyclic Storage", 26},
    {"Size of Storage Block", 27},
};
static_assert(std::size(kTableB08) == 0x23 - 0x08);

// Codes 60..67 of table B.
constexpr Meaning kTableB60[] = {
    {"Reset Counter", 40},
    {"Cumulation Counter", 41},
    {"Control Signal", 42},
    {"Day of Week", 43},
    {"Week Number", 44},
    {"Time Point of Day Change", 45},
    {"State of Parameter Activation", 46},
    {"Special Supplier Information", 47},
};

// Codes 70..75 of table B.
constexpr Meaning kTableB70[] = {
    {"Date and Time of Battery Change", 50},
    {"RF Level Units: dBm", 132},
    {"Daylight Savings (Beginning, Ending, Deviation) Data Type K", 133},
    {"Listening Window Management Data Type L", 134},
    {"Remaining Battery Life Time (Days)", 135},
    {"Number Times the Meter Was Stopped", 136},
};

constexpr Meaning kReserved = {"Reserved", 0};

// Table B: the first VIFE after VIF FD.
Meaning table_b(unsigned code)
{
    const int nn = static_cast<int>(code & 3u);
    const int nnnn = static_cast<int>(code & 15u);
    if (code <= 0x03)
        return {"Credit of (currency units)", 1, nn - 3};
    if (code <= 0x07)
        return {"Debit of (currency units)", 2, nn - 3};
    if (code <= 0x22)
        return kTableB08[code - 0x08];
    if (code == 0x23)
        return kReserved;
    if (code <= 0x27)
        return {kStorageInterval[nn], 28};
    switch (code) {
    case 0x28:
        return {"Storage Interval Month(s)", 29};
    case 0x29:
        return {"Storage Interval Year(s)", 30};
    case 0x2A:
        return {"Operator Specific Data", 128};
    case 0x2B:
        return {"Time Point Second (0 to 59)", 129};
    case 0x30:
        return {"Start (Date/Time) of Tariff", 32};
    case 0x38:
        return {"Period of Tariff Month(s)", 35};
    case 0x39:
        return {"Period of Tariff Year(s)", 36};
    case 0x3A:
        return {"Dimensionless / No VIF", 37};
    case 0x3B:
        return {"Data Container for Wireless M-Bus Protocol", 130};
    default:
        break;
    }
    if (code >= 0x2C && code <= 0x2F)
        return {kSinceReadout[nn], 31};
    if (code >= 0x31 && code <= 0x33)
        return {kTariffDuration[nn - 1], 33};
    if (code >= 0x34 && code <= 0x37)
        return {kTariffPeriod[nn], 34};
    if (code >= 0x3C && code <= 0x3F)
        return {kNominalPeriod[nn], 131};
    if (code >= 0x40 && code <= 0x4F)
        return {"Electric Units Volts", 38, nnnn - 9};
    if (code >= 0x50 && code <= 0x5F)
        return {"Electric Units A", 39, nnnn - 12};
    if (code >= 0x60 && code <= 0x67)
        return kTableB60[code - 0x60];
    if (code >= 0x68 && code <= 0x6B)
        return {kSinceCumulation[nn], 48};
    if (code >= 0x6C && code <= 0x6F)
        return {kBatteryTime[nn], 49};
    if (code >= 0x70 && code <= 0x75)
        return kTableB70[code - 0x70];
    return kReserved;
}

// Table C: the first VIFE after VIF FB.
Meaning table_c(unsigned code)
{
    const int n = static_cast<int>(code & 1u);
    const int nn = static_cast<int>(code & 3u);
    const int nnn = static_cast<int>(code & 7u);
    switch (code) {
    case 0x00:
    case 0x01:
        return {"Energy MWh", 51, n - 1};
    case 0x02:
    case 0x03:
        return {"Reactive Energy kVARh", 137, n};
    case 0x04:
    case 0x05:
        return {"Apparent Energy kVAh", 138, n};
    case 0x08:
    case 0x09:
        return {"Energy GJ", 52, n - 1};
    case 0x0C:
    case 0x0D:
    case 0x0E:
    case 0x0F:
        return {"Energy MCal", 139, nn - 1};
    case 0x10:
    case 0x11:
        return {"Volume m3", 53, n + 2};
    case 0x14:
    case 0x15:
    case 0x16:
    case 0x17:
        return {"Reactive Power kVAR", 140, nn - 3};
    case 0x18:
    case 0x19:
        return {"Volume t", 54, n + 2};
    case 0x1A:
    case 0x1B:
        return {"Relative Humidity %", 141, n - 1};
    case 0x20:
        return {"Volume Feet 3", 142};
    case 0x21:
        return {"Volume 0,1 Feet 3", 55};
    case 0x22:
        return {"Volume 0,1 American Gallon", 56};
    case 0x23:
        return {"Volume 1 American Gallon", 57};
    case 0x24:
        return {"Volume Flow 0,001 American Gallon/min", 58};
    case 0x25:
        return {"Volume Flow 1 American Gallon/min", 59};
    case 0x26:
        return {"Volume Flow 1 American Gallon/h", 60};
    case 0x28:
    case 0x29:
        return {"Power MW", 61, n - 1};
    case 0x2A:
        return {"Phase U-U (Volt. to Volt.)", 143};
    case 0x2B:
        return {"Phase U-I (Volt. to Current)", 144};
    case 0x2C:
    case 0x2D:
    case 0x2E:
    case 0x2F:
        return {"Frequency Hz", 145, nn - 3};
    case 0x30:
    case 0x31:
        return {"Power GJ/h", 62, n - 1};
    case 0x34:
    case 0x35:
    case 0x36:
    case 0x37:
        return {"Apparent Power kVA", 146, nn - 3};
    default:
        break;
    }
    if (code >= 0x58 && code <= 0x5B)
        return {"Flow Temperature \u00b0F", 63, nn - 3};
    if (code >= 0x5C && code <= 0x5F)
        return {"Return Temperature \u00b0F", 64, nn - 3};
    if (code >= 0x60 && code <= 0x63)
        return {"Temperature Difference \u00b0F", 65, nn - 3};
    if (code >= 0x64 && code <= 0x67)
        return {"External Temperature \u00b0F", 66, nn - 3};
    if (code >= 0x70 && code <= 0x73)
        return {"Cold / Warm Temperature Limit \u00b0F", 67, nn - 3};
    if (code >= 0x74 && code <= 0x77)
        return {"Cold / Warm Temperature Limit \u00b0C", 68, nn - 3};
    if (code >= 0x78)
        return {"Cum. Max. of Active Power W", 69, nnn - 3};
    return kReserved;
}

// Table D: combinable VIFEs, codes 00..7F (7C is handled by the caller).
struct CombinableRow {
    std::string_view text;
    std::uint8_t index; // 0: the index is left unchanged
    bool date;
};

constexpr std::array<CombinableRow, 128> make_table_d()
{
    std::array<CombinableRow, 128> t{};
    for (auto& row : t)
        row = {" - Reserved", 0, false};
    t[0x00] = {" - None", 108, false};
    t[0x01] = {" - Too Many DIFEs", 109, false};
    t[0x02] = {" - Storage Number not Implemented", 110, false};
    t[0x03] = {" - Unit Number not Implemented", 111, false};
    t[0x04] = {" - Tariff Number not Implemented", 112, false};
    t[0x05] = {" - Function not Implemented", 113, false};
    t[0x06] = {" - Data Class not Implemented", 114, false};
    t[0x07] = {" - Data Size not Implemented", 115, false};
    t[0x0B] = {" - Too Many VIFEs", 116, false};
    t[0x0C] = {" - Illegal VIF-Group", 117, false};
    t[0x0D] = {" - Illegal VIF-Exponent", 118, false};
    t[0x0E] = {" - VIF / DIF Mismatch", 119, false};
    t[0x0F] = {" - Unimplemented Action", 120, false};
    t[0x15] = {" - No Data Available (Undefined Value)", 121, false};
    t[0x16] = {" - Data Overflow", 122, false};
    t[0x17] = {" - Data Underflow", 123, false};
    t[0x18] = {" - Data Error", 124, false};
    t[0x1C] = {" - Premature End of Record", 125, false};
    constexpr std::string_view per[] = {
        " - Per Second", " - Per Minute", " - Per Hour", " - Per Day",
        " - Per Week",   " - Per Month",  " - Per Year", " - Per Revolution / Measurement"};
    for (unsigned i = 0; i < 8; ++i)
        t[0x20 + i] = {per[i], static_cast<std::uint8_t>(70 + i), false};
    t[0x28] = {" - Increment per Input Pulse on Input Channel 0", 78, false};
    t[0x29] = {" - Increment per Input Pulse on Input Channel 1", 78, false};
    t[0x2A] = {" - Increment per Output Pulse on Output Channel 0", 79, false};
    t[0x2B] = {" - Increment per Output Pulse on Output Channel 1", 79, false};
    constexpr std::string_view per_unit[] = {" - Per Liter",
                                             " - Per m3",
                                             " - Per kg",
                                             " - Per K (Kelvin)",
                                             " - Per kWh",
                                             " - Per GJ",
                                             " - Per kW",
                                             " - Per (K*l)(Kelvin * Litre)",
                                             " - Per V (Volt)",
                                             " - Per (A) (Ampere)",
                                             " - Multiplied by s",
                                             " - Multiplied by s / V",
                                             " - Multiplied by s / A"};
    for (unsigned i = 0; i < 13; ++i)
        t[0x2C + i] = {per_unit[i], static_cast<std::uint8_t>(80 + i), false};
    t[0x39] = {" - Start Date (/Time) of", 93, false};
    t[0x3A] = {" - VIF Contains Uncorrect Unit or Value at Metering Conditions Instead of Converted Unit", 94,
               false};
    t[0x3B] = {" - Accumulation Only if Positive Contributions (Forward Flow Contribution)", 95, false};
    t[0x3C] = {" - Accumulation of abs Value Only if Negative Contributions (Backward Flow)", 96, false};
    t[0x3D] = {" - Reserved for Alternate non-metric Unit System (according to Annex C)", 147, false};
    t[0x3E] = {" - Value at Base Conditions", 148, false};
    t[0x40] = {" - Lower Limit Value", 97, false};
    t[0x48] = {" - Upper Limit Value", 97, false};
    t[0x41] = {" - # of Exceeds of Lower Limit", 98, false};
    t[0x49] = {" - # of Exceeds of Upper Limit", 98, false};
    t[0x42] = {" - Date(/Time) of Begin of First Lower Limit Exceed", 99, true};
    t[0x43] = {" - Date(/Time) of End of First Lower Limit Exceed", 99, true};
    t[0x46] = {" - Date(/Time) of Begin of Last Lower Limit Exceed", 99, true};
    t[0x47] = {" - Date(/Time) of End of Last Lower Limit Exceed", 99, true};
    t[0x4A] = {" - Date(/Time) of Begin of First Upper Limit Exceed", 99, true};
    t[0x4B] = {" - Date(/Time) of End of First Upper Limit Exceed", 99, true};
    t[0x4E] = {" - Date(/Time) of Begin of Last Upper Limit Exceed", 99, true};
    t[0x4F] = {" - Date(/Time) of End of Last Upper Limit Exceed", 99, true};
    constexpr std::string_view durations[] = {" - Duration 00 of First Lower Limit Exceed",
                                              " - Duration 01 of First Lower Limit Exceed",
                                              " - Duration 02 of First Lower Limit Exceed",
                                              " - Duration 03 of First Lower Limit Exceed",
                                              " - Duration 00 of Last Lower Limit Exceed",
                                              " - Duration 01 of Last Lower Limit Exceed",
                                              " - Duration 02 of Last Lower Limit Exceed",
                                              " - Duration 03 of Last Lower Limit Exceed",
                                              " - Duration 00 of First Upper Limit Exceed",
                                              " - Duration 01 of First Upper Limit Exceed",
                                              " - Duration 02 of First Upper Limit Exceed",
                                              " - Duration 03 of First Upper Limit Exceed",
                                              " - Duration 00 of Last Upper Limit Exceed",
                                              " - Duration 01 of Last Upper Limit Exceed",
                                              " - Duration 02 of Last Upper Limit Exceed",
                                              " - Duration 03 of Last Upper Limit Exceed",
                                              " - Duration 00 of First",
                                              " - Duration 01 of First",
                                              " - Duration 02 of First",
                                              " - Duration 03 of First",
                                              " - Duration 00 of Last",
                                              " - Duration 01 of Last",
                                              " - Duration 02 of Last",
                                              " - Duration 03 of Last"};
    for (unsigned i = 0; i < 24; ++i)
        t[0x50 + i] = {durations[i], static_cast<std::uint8_t>(i < 16 ? 100 : 101), false};
    t[0x68] = {" - Value During Lower Limit Exceed", 149, false};
    t[0x6C] = {" - Value During Upper Limit Exceed", 149, false};
    t[0x69] = {" - Leakage Values", 150, false};
    t[0x6D] = {" - Overflow Values", 151, false};
    t[0x6A] = {" - Date(/Time) of Begin of First", 102, true};
    t[0x6B] = {" - Date(/Time) of End of First", 102, true};
    t[0x6E] = {" - Date(/Time) of Begin of Last", 102, true};
    t[0x6F] = {" - Date(/Time) of End of Last", 102, true};
    constexpr std::string_view factors[] = {
        " - Moltiplicative Correction Factor: 10^(-6)", " - Moltiplicative Correction Factor: 10^(-5)",
        " - Moltiplicative Correction Factor: 10^(-4)", " - Moltiplicative Correction Factor: 10^(-3)",
        " - Moltiplicative Correction Factor: 10^(-2)", " - Moltiplicative Correction Factor: 10^(-1)",
        " - Moltiplicative Correction Factor: 10^(0)",  " - Moltiplicative Correction Factor: 10^(1)"};
    for (unsigned i = 0; i < 8; ++i)
        t[0x70 + i] = {factors[i], 103, false};
    constexpr std::string_view constants[] = {" - Additive Correction Constant: 10^(-3) * Unit of VIF",
                                              " - Additive Correction Constant: 10^(-2) * Unit of VIF",
                                              " - Additive Correction Constant: 10^(-1) * Unit of VIF",
                                              " - Additive Correction Constant: 10^(0) * Unit of VIF"};
    for (unsigned i = 0; i < 4; ++i)
        t[0x78 + i] = {constants[i], 104, false};
    t[0x7C] = {"", 0, false};
    t[0x7D] = {" - Multiplicative Cerrection Factor: 10^(3)", 105, false};
    t[0x7E] = {" - Future Value", 106, false};
    t[0x7F] = {" - Next VIFEs and Data of This Block Are Manufacturer Specific", 107, false};
    return t;
}

constexpr std::array<CombinableRow, 128> kTableD = make_table_d();

// Table E: the VIFE after a combinable VIFE 7C.
std::string_view table_e(unsigned code)
{
    switch (code) {
    case 0x01:
        return " - At Phase L1";
    case 0x02:
        return " - At Phase L2";
    case 0x03:
        return " - At Phase L3";
    case 0x04:
        return " - At Neutral (N)";
    case 0x05:
        return " - Between Phase L1 and L2";
    case 0x06:
        return " - Between Phase L2 and L3";
    case 0x07:
        return " - Between Phase L3 and L1";
    case 0x10:
        return " - Accumulation of abs. Value for Both Positive and Negative Contribution (Absolute Count)";
    default:
        return {};
    }
}

// --- Building a record ------------------------------------------------------------

void interpret(const RawRecord& r, TVariable_MBus& rec, const DecodeContext& context)
{
    const unsigned df = r.dif & 0x0Fu;
    const unsigned code = r.vif & 0x7Fu;
    const PrimaryMeaning primary = primary_meaning(code);
    std::string& desc = rec.Desc_Type_Data;
    int exponent = 0;
    int vife_index = 0;
    bool has_text = false;
    int first_combinable = 0;

    rec.type_data = static_cast<std::int16_t>(primary.type_data);
    if ((r.vif == 0xFB || r.vif == 0xFD) && r.numvife > 0) {
        const Meaning m = r.vif == 0xFD ? table_b(r.vifes[0] & 0x7Fu) : table_c(r.vifes[0] & 0x7Fu);
        desc.assign(m.text);
        exponent = m.exponent;
        vife_index = m.index;
        first_combinable = 1;
    } else if (code == 0x6C || code == 0x6D) {
        has_text = true;
        switch (df) {
        case 2:
            desc.assign("Time Point Date (Type G)");
            assign_date_g(rec.ValueStr, r.data);
            break;
        case 4:
            desc.assign("Time Point Date and Time (Type F)");
            assign_date_f(rec.ValueStr, r.data);
            break;
        case 3:
            desc.assign("Time Point Extended Time Point (Type J)");
            assign_time_j(rec.ValueStr, r.data);
            break;
        case 6:
            desc.assign("Time Point Extended Date and Time Point (Type I)");
            assign_date_time_i(rec.ValueStr, r.data);
            break;
        default:
            has_text = false;
            break;
        }
    } else {
        desc.assign(primary.text);
        exponent = primary.exponent;
        if (code == 0x7C) {
            has_text = true;
            rec.ValueStr.clear();
            for (const std::uint8_t byte : r.data)
                append_latin1(rec.ValueStr, byte);
        }
    }

    for (int i = first_combinable; i < r.numvife; ++i) {
        const unsigned c = r.vifes[i] & 0x7Fu;
        if (c == 0x7C) {
            // Extension: the next VIFE of the chain names the phase or the count kind.
            if (i + 1 < r.numvife) {
                ++i;
                desc.append(table_e(r.vifes[i] & 0x7Fu));
            }
            continue;
        }
        const CombinableRow& row = kTableD[c];
        desc.append(row.text);
        if (vife_index == 0)
            vife_index = row.index;
        if (row.date && df == 2) {
            assign_date_g(rec.ValueStr, r.data);
            has_text = true;
        } else if (row.date && df == 4) {
            assign_date_f(rec.ValueStr, r.data);
            has_text = true;
        }
    }

    rec.Type_Data_Vife = vife_index;
    if (!has_text) {
        const Numeric n = numeric_value(r);
        rec.ValueStr = n.is_float ? decimal_text(n.real, exponent, context.decimal_separator)
                                  : decimal_text(n.integer, exponent, context.decimal_separator);
    }
}

void build_record(const RawRecord& r, TVariable_MBus& rec, const DecodeContext& context)
{
    const unsigned df = r.dif & 0x0Fu;
    if (df == 13)
        assign_variable_length_text(rec.DataFieldStr, r.length_byte);
    else
        rec.DataFieldStr.assign(kDataFieldText[df]);
    rec.datagiorno.assign(context.date_text);
    rec.tempo.assign(context.time_text);
    const char dif_text[3] = {'$', kHexDigits[r.dif >> 4], kHexDigits[r.dif & 0x0F]};
    rec.DIF.assign(dif_text, sizeof dif_text);
    rec.dimension = static_cast<std::uint8_t>(df);
    rec.nbyte = static_cast<std::int32_t>(r.data.size());
    rec.function_fild = static_cast<std::uint16_t>((r.dif >> 4) & 3u);

    std::uint64_t storage = 0;
    std::uint32_t tariff = 0;
    std::uint32_t subunit = 0;
    for (int i = 0; i < r.numdife; ++i) {
        const std::uint8_t d = r.difes[i];
        storage |= std::uint64_t{d & 0x0Fu} << (4 * i);
        tariff |= ((d >> 4) & 3u) << (2 * i);
        subunit |= ((d >> 6) & 1u) << i;
    }
    rec.storage_number = (storage << 1) | ((r.dif >> 6) & 1u);
    rec.tarif = tariff;
    rec.device = static_cast<std::uint16_t>(subunit);
    assign_dollar_list(rec.DIFE, r.difes, r.numdife);
    rec.numdife = r.numdife;
    rec.VIF = r.vif;

    if ((r.vif & 0x7F) == 0x7C) {
        rec.casovif = kVifPlainText;
        rec.VIF_ASCII.clear();
        for (std::size_t i = r.unit_text.size(); i-- > 0;)
            append_latin1(rec.VIF_ASCII, r.unit_text[i]);
    } else if (r.vif < 0x7B || (r.vif >= 0x80 && r.vif <= 0xFA)) {
        rec.casovif = kVifPrimary;
        rec.vifvalue = r.vif;
    } else if (r.vif == 0xFB || r.vif == 0xFD) {
        rec.casovif = r.vif == 0xFB ? kVifTableFB : kVifTableFD;
        rec.vifvalue = r.vifes[0];
    } else if ((r.vif & 0x7F) == 0x7F) {
        rec.casovif = kVifManufacturer;
    }

    assign_dollar_list(rec.VIFE, r.vifes, r.numvife);
    rec.PrinVIFE = r.numvife > 0 ? r.vifes[0] : 0;

    rec.totdati.resize(r.data.size() * 2);
    char* p = rec.totdati.data();
    for (const std::uint8_t byte : r.data) {
        *p++ = kHexDigits[byte >> 4];
        *p++ = kHexDigits[byte & 0x0F];
    }
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    for (std::size_t i = 0; i < r.data.size() && i < 8; ++i) {
        if (i < 4)
            a |= std::uint32_t{r.data[i]} << (8 * i);
        else
            b |= std::uint32_t{r.data[i]} << (8 * (i - 4));
    }
    rec.dato_A = a;
    rec.dato_B = b;

    interpret(r, rec, context);
    rec.FunctionFieldStr.assign(kFunctionText[rec.function_fild]);
}

// --- Decimal text -------------------------------------------------------------------

constexpr std::size_t kMaxSignificant = 15;

// digits (no leading zeros, at least one digit) x 10^exponent, written out.
std::string layout_decimal(bool negative, std::string_view digits_in, int exponent,
                           std::string_view separator)
{
    char digits[32];
    std::size_t count = digits_in.size();
    std::memcpy(digits, digits_in.data(), count);

    if (count > kMaxSignificant) {
        // Round half up to 15 significant digits.
        const bool up = digits[kMaxSignificant] >= '5';
        exponent += static_cast<int>(count - kMaxSignificant);
        count = kMaxSignificant;
        if (up) {
            std::size_t i = count;
            while (i > 0 && digits[i - 1] == '9') {
                digits[i - 1] = '0';
                --i;
            }
            if (i == 0) {
                // 999..9 rounded up: one digit more, then trimmed below.
                std::memmove(digits + 1, digits, count);
                digits[0] = '1';
                ++count;
            } else {
                ++digits[i - 1];
            }
        }
    }
    while (count > 1 && digits[count - 1] == '0') {
        --count;
        ++exponent;
    }
    if (count == 1 && digits[0] == '0')
        return "0";

    std::string out;
    out.reserve(count + 24);
    if (negative)
        out.push_back('-');
    const int sci = static_cast<int>(count) - 1 + exponent; // exponent of the leading digit
    if (sci >= 15 || sci < -9) {
        out.push_back(digits[0]);
        if (count > 1) {
            out.append(separator);
            out.append(digits + 1, count - 1);
        }
        out.push_back('E');
        if (sci < 0)
            out.push_back('-');
        append_number(out, static_cast<std::uint64_t>(sci < 0 ? -sci : sci));
    } else if (exponent >= 0) {
        out.append(digits, count);
        out.append(static_cast<std::size_t>(exponent), '0');
    } else {
        const int integer_digits = static_cast<int>(count) + exponent;
        if (integer_digits > 0) {
            out.append(digits, static_cast<std::size_t>(integer_digits));
            out.append(separator);
            out.append(digits + integer_digits, count - static_cast<std::size_t>(integer_digits));
        } else {
            out.push_back('0');
            out.append(separator);
            out.append(static_cast<std::size_t>(-integer_digits), '0');
            out.append(digits, count);
        }
    }
    return out;
}

} // namespace

std::string decimal_text(std::int64_t value, int exponent, std::string_view separator)
{
    const bool negative = value < 0;
    const std::uint64_t magnitude =
        negative ? ~static_cast<std::uint64_t>(value) + 1u : static_cast<std::uint64_t>(value);
    char buf[24];
    const auto result = std::to_chars(buf, buf + sizeof buf, magnitude);
    return layout_decimal(negative, std::string_view(buf, static_cast<std::size_t>(result.ptr - buf)),
                          exponent, separator);
}

std::string decimal_text(float value, int exponent, std::string_view separator)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    // The float's own shortest digits, so that 0.1f reads "0.1", not the
    // binary value's long expansion.
    char buf[48];
    const auto result = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    const std::string_view text(buf, static_cast<std::size_t>(result.ptr - buf));
    const std::size_t e = text.find('e');
    char digits[32];
    std::size_t count = 0;
    for (std::size_t i = 0; i < e; ++i)
        if (text[i] != '.')
            digits[count++] = text[i];
    int sci = 0;
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), sci);
    exponent += sci - static_cast<int>(count - 1);
    return layout_decimal(std::signbit(value), std::string_view(digits, count), exponent, separator);
}

std::string manufacturer_letters(std::uint16_t code)
{
    std::string out(3, '?');
    for (int i = 0; i < 3; ++i) {
        const unsigned group = (code >> (10 - 5 * i)) & 0x1Fu;
        const unsigned c = group + 64;
        if (c >= 'A' && c <= 'Z')
            out[static_cast<std::size_t>(i)] = static_cast<char>(c);
    }
    return out;
}

std::int64_t bcd_value(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty())
        return 0;
    // At most 9 bytes reach here from a record; even with nibbles above 9 the
    // sum stays below 2^63 then. Longer inputs wrap, they never overflow.
    std::uint64_t value = 0;
    std::uint64_t scale = 1;
    const bool negative = bytes.back() >= 0xF0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::uint8_t b = bytes[i];
        value += (b & 0x0Fu) * scale;
        scale *= 10;
        if (!(negative && i + 1 == bytes.size()))
            value += (b >> 4) * scale;
        scale *= 10;
    }
    const auto result = static_cast<std::int64_t>(value);
    return negative ? -result : result;
}

std::string two_digit_text(unsigned value)
{
    std::string out;
    append_two_digits(out, value);
    return out;
}

DecodeStamp decode_stamp(std::time_t when)
{
    std::tm parts{};
    localtime_r(&when, &parts);
    DecodeStamp stamp;
    append_two_digits(stamp.date, static_cast<unsigned>(parts.tm_mday));
    stamp.date.push_back('/');
    append_two_digits(stamp.date, static_cast<unsigned>(parts.tm_mon + 1));
    stamp.date.push_back('/');
    append_number(stamp.date, static_cast<std::uint64_t>(parts.tm_year + 1900));
    append_two_digits(stamp.time, static_cast<unsigned>(parts.tm_hour));
    stamp.time.push_back(':');
    append_two_digits(stamp.time, static_cast<unsigned>(parts.tm_min));
    stamp.time.push_back(':');
    append_two_digits(stamp.time, static_cast<unsigned>(parts.tm_sec));
    return stamp;
}

DecodeResult decode_records(std::span<const std::uint8_t> area, std::vector<TVariable_MBus>& records,
                            const DecodeContext& context, std::size_t* stopped_at)
{
    const std::size_t size = area.size();
    std::size_t pos = 0;
    std::size_t record_start = 0;
    // Decoding ends at a record it cannot analyse: the records before it stay.
    const auto stop = [&] {
        if (stopped_at)
            *stopped_at = record_start;
        return DecodeResult::Complete;
    };
    while (pos < size) {
        RawRecord r;
        record_start = pos;
        r.dif = area[pos++];
        if (r.dif == 0x0F)
            return DecodeResult::Complete; // manufacturer data follows
        if (r.dif == 0x1F)
            return DecodeResult::MoreFollows;
        if (r.dif == 0x2F)
            continue; // idle filler
        const unsigned df = r.dif & 0x0Fu;
        if (df == 15 && r.dif < 0x80)
            return stop(); // 3F..7F: nothing decodable follows
        if (df == 8)
            return stop(); // selection for readout

        bool more = (r.dif & 0x80) != 0;
        while (more) {
            if (r.numdife == kMaxDifes || pos >= size)
                return stop();
            const std::uint8_t d = area[pos++];
            r.difes[r.numdife++] = d;
            more = (d & 0x80) != 0;
        }

        if (pos >= size)
            return stop();
        r.vif = area[pos++];
        if ((r.vif & 0x7F) == 0x7C) {
            if (pos >= size)
                return stop();
            const std::size_t n = area[pos++];
            if (size - pos < n)
                return stop();
            r.unit_text = area.subspan(pos, n);
            pos += n;
        }
        more = (r.vif & 0x80) != 0;
        while (more) {
            if (r.numvife == kMaxVifes || pos >= size)
                return stop();
            const std::uint8_t v = area[pos++];
            r.vifes[r.numvife++] = v;
            more = (v & 0x80) != 0;
        }

        if (df == 15)
            continue; // 8F..FF: skipped, no data
        if ((r.vif & 0x7F) == 0x7E)
            return stop(); // "any VIF" selection

        std::size_t length = kFixedLength[df];
        if (df == 13) {
            if (pos >= size)
                return stop();
            r.length_byte = area[pos++];
            length = variable_length(r.length_byte);
        }
        if (size - pos < length)
            return stop(); // cut short: dropped
        r.data = area.subspan(pos, length);
        pos += length;

        build_record(r, records.emplace_back(), context);
    }
    return DecodeResult::Complete;
}

} // namespace tessera::mbus
