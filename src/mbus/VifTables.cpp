// The VIF and VIFE coding tables: primary VIFs (table A), the first VIFE after
// FD (table B) and after FB (table C), combinable VIFEs (table D) and their
// extension after 7C (table E).
#include "mbus/RecordCoding.h"

namespace tessera::mbus::coding {

namespace {

// Picked by the low two bits of the code, in the order seconds, minutes, hours, days. kTimeUnits
// further down uses the same order, so a name and its unit agree only while both keep it.
constexpr std::string_view kSMHD_on[] = {"On Time Seconds", "On Time Minutes", "On Time Hours",
                                         "On Time Days"};
// Shares its group of eight primary codes with kSMHD_on: 20..23 select On Time, 24..27 Operating
// Time.
constexpr std::string_view kSMHD_op[] = {"Operating Time Seconds", "Operating Time Minutes",
                                         "Operating Time Hours", "Operating Time Days"};
// Primary codes 70..73; the Actuality texts below take 74..77.
constexpr std::string_view kSMHD_avg[] = {"Averaging Duration Seconds", "Averaging Duration Minutes",
                                          "Averaging Duration Hours", "Averaging Duration Days"};
constexpr std::string_view kSMHD_act[] = {"Actuality Duration Seconds", "Actuality Duration Minutes",
                                          "Actuality Duration Hours", "Actuality Duration Days"};

// Table B codes 24..27. Months and years are the separate codes 28 and 29 with indices of their
// own.
constexpr std::string_view kStorageInterval[] = {"Storage Interval Second(s)", "Storage Interval Minute(s)",
                                                 "Storage Interval Hour(s)", "Storage Interval Day(s)"};
constexpr std::string_view kSinceReadout[] = {
    "Duration Since Last Readout Second(s)", "Duration Since Last Readout Minute(s)",
    "Duration Since Last Readout Hour(s)", "Duration Since Last Readout Day(s)"};
// Only three entries, as code 30 is the start of the tariff and there is no form in seconds. Codes
// 31..33 therefore index with nn - 1.
constexpr std::string_view kTariffDuration[] = {"Duration of Tariff Minute(s)", "Duration of Tariff Hour(s)",
                                                "Duration of Tariff Day(s)"};
// Table B codes 34..37; the month and year forms follow as single codes 38 and 39.
constexpr std::string_view kTariffPeriod[] = {"Period of Tariff Second(s)", "Period of Tariff Minute(s)",
                                              "Period of Tariff Hour(s)", "Period of Tariff Day(s)"};
constexpr std::string_view kNominalPeriod[] = {
    "Period of Nominal Data Transmissions Second(s)", "Period of Nominal Data Transmissions Minute(s)",
    "Period of Nominal Data Transmissions Hour(s)", "Period of Nominal Data Transmissions Day(s)"};
// Starts at hours and runs to years, unlike the lists above. The matching units are in
// kLongTimeUnits, not kTimeUnits.
constexpr std::string_view kSinceCumulation[] = {
    "Duration Since Last Cumulation Hour(s)", "Duration Since Last Cumulation Day(s)",
    "Duration Since Last Cumulation Month(s)", "Duration Since Last Cumulation Year(s)"};
// Same hour to year order as kSinceCumulation, for codes 6C..6F.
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
// The rows are found by position, so a missing or extra row would give wrong names to the codes
// after it. The check demands 0x23 - 0x08 = 27 rows. It cannot notice two rows that were swapped.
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

// Shared answer of tables B and C for codes without an assigned meaning.
constexpr Meaning kReserved = {"Reserved", 0};

// Builds table D during compilation, one row per seven-bit code: a text, an index and a flag.
// Later assignments replace the default, so the order matters only between the default loop and
// the rest.
constexpr std::array<CombinableRow, 128> make_table_d()
{
    std::array<CombinableRow, 128> t{};
    // Fills all rows first, so codes that get no entry below, such as 08..0A, read as reserved
    // instead of being blank.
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
    // Text and index advance together: code 23 is i = 3, Per Day with index 73.
    for (unsigned i = 0; i < 8; ++i)
        t[0x20 + i] = {per[i], static_cast<std::uint8_t>(70 + i), false};
    // Two codes share one index here, and the channel number appears in the text alone. The index
    // by itself does not identify the code.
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
    // Thirteen texts fill codes 2C..38 with indices 80..92; code 39 continues with 93.
    for (unsigned i = 0; i < 13; ++i)
        t[0x2C + i] = {per_unit[i], static_cast<std::uint8_t>(80 + i), false};
    // The flag stays false here although the text speaks of a date; true is kept for the rows on
    // the begin and end of an event.
    t[0x39] = {" - Start Date (/Time) of", 93, false};
    t[0x3A] = {" - VIF Contains Uncorrect Unit or Value at Metering Conditions Instead of Converted Unit", 94,
               false};
    t[0x3B] = {" - Accumulation Only if Positive Contributions (Forward Flow Contribution)", 95, false};
    t[0x3C] = {" - Accumulation of abs Value Only if Negative Contributions (Backward Flow)", 96, false};
    // The indices 147 and 148 break the run of the neighbouring rows, so an index cannot be
    // calculated from the code.
    t[0x3D] = {" - Reserved for Alternate non-metric Unit System (according to Annex C)", 147, false};
    t[0x3E] = {" - Value at Base Conditions", 148, false};
    // In 40..4F bit 3 selects the upper instead of the lower limit, and both share an index. In
    // the date rows bit 0 selects end instead of begin and bit 2 last instead of first. 44, 45, 4C
    // and 4D are not assigned and stay reserved.
    t[0x40] = {" - Lower Limit Value", 97, false};
    t[0x48] = {" - Upper Limit Value", 97, false};
    t[0x41] = {" - # of Exceeds of Lower Limit", 98, false};
    t[0x49] = {" - # of Exceeds of Upper Limit", 98, false};
    // The flag is true for the dates of begin and end, here and in 6A, 6B, 6E and 6F, and for no
    // other row.
    t[0x42] = {" - Date(/Time) of Begin of First Lower Limit Exceed", 99, true};
    t[0x43] = {" - Date(/Time) of End of First Lower Limit Exceed", 99, true};
    t[0x46] = {" - Date(/Time) of Begin of Last Lower Limit Exceed", 99, true};
    t[0x47] = {" - Date(/Time) of End of Last Lower Limit Exceed", 99, true};
    t[0x4A] = {" - Date(/Time) of Begin of First Upper Limit Exceed", 99, true};
    t[0x4B] = {" - Date(/Time) of End of First Upper Limit Exceed", 99, true};
    t[0x4E] = {" - Date(/Time) of Begin of Last Upper Limit Exceed", 99, true};
    t[0x4F] = {" - Date(/Time) of End of Last Upper Limit Exceed", 99, true};
    // The order follows the bits of the code: the low two bits are the number after Duration, bit
    // 2 selects first or last, and bit 3 the lower or upper limit. The last eight texts name no
    // limit.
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
    // Covers 50..67. Code 5D is i = 13, Duration 01 of Last Upper Limit Exceed with index 100;
    // from code 60 on, i is 16 or more and the index is 101.
    for (unsigned i = 0; i < 24; ++i)
        t[0x50 + i] = {durations[i], static_cast<std::uint8_t>(i < 16 ? 100 : 101), false};
    // Codes 68..6F are interleaved: bit 2 separates lower from upper, leakage from overflow, and
    // first from last.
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
    // The exponent in the text is i - 6, so code 74 names 10^(-2). All eight share index 103. The
    // row holds the factor only as text and not as a number to calculate with.
    for (unsigned i = 0; i < 8; ++i)
        t[0x70 + i] = {factors[i], 103, false};
    constexpr std::string_view constants[] = {" - Additive Correction Constant: 10^(-3) * Unit of VIF",
                                              " - Additive Correction Constant: 10^(-2) * Unit of VIF",
                                              " - Additive Correction Constant: 10^(-1) * Unit of VIF",
                                              " - Additive Correction Constant: 10^(0) * Unit of VIF"};
    // The exponent in the text is i - 3 and ends at 10^(0) with code 7B. All four share index 104.
    for (unsigned i = 0; i < 4; ++i)
        t[0x78 + i] = {constants[i], 104, false};
    // Replaces the reserved default, because 7C is an assigned code: the meaning is in the VIFE
    // after it, which table_e() names.
    t[0x7C] = {"", 0, false};
    // The factor 10^(3) lies outside the run 70..77 and has its own index.
    t[0x7D] = {" - Multiplicative Cerrection Factor: 10^(3)", 105, false};
    t[0x7E] = {" - Future Value", 106, false};
    t[0x7F] = {" - Next VIFEs and Data of This Block Are Manufacturer Specific", 107, false};
    return t;
}

// Evaluated by the compiler, so an index outside the 128 rows in make_table_d() would fail the
// build. The static storage lets table_d() hand out references.
constexpr std::array<CombinableRow, 128> kTableD = make_table_d();

} // namespace

// Splits the code into a group of eight and its low bits, which give the power of ten for the raw
// value. Code 13 is in the volume group with nnn = 3, so the exponent is -3 and a raw 12345 means
// 12.345 m3. The code is expected without its top bit; values above 7F end in the last default.
PrimaryMeaning primary_meaning(unsigned code)
{
    const int nnn = static_cast<int>(code & 7u);
    const int nn = static_cast<int>(code & 3u);
    switch (code >> 3) {
    // The labels are written as the first code of a group shifted by three, so the code range can
    // be read from the source.
    case 0x00 >> 3:
        return {"Energy Wh", 0, nnn - 3};
    case 0x08 >> 3:
        return {"Energy J", 1, nnn};
    case 0x10 >> 3:
        return {"Volume m3", 2, nnn - 6};
    case 0x18 >> 3:
        return {"Mass kg", 3, nnn - 3};
    case 0x20 >> 3:
        // The unit is in the text and the exponent is 0, since the low two bits are used up by the
        // choice of unit. Code 25 is Operating Time Minutes.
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
        // The offset 9 gives 10^-9 to 10^-2. The three volume flow groups use different offsets,
        // 6, 7 and 9.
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
        // This group is mixed: pressure in 68..6B, time points in 6C and 6D, and two single codes.
        // The tests run upwards and rely on the earlier returns.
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
        // The last eight codes follow no bit pattern and are listed one by one. 7B and 7D are FB
        // and FD without the top bit; they share index 19, and their meaning comes from the
        // following VIFE through table_c() and table_b().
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

// Table B: the first VIFE after VIF FD.
Meaning table_b(unsigned code)
{
    // nn scales or selects in groups of four codes, nnnn in groups of sixteen.
    const int nn = static_cast<int>(code & 3u);
    const int nnnn = static_cast<int>(code & 15u);
    // Codes 00..03 give 10^-3 to 10^0 of the currency unit; the debit codes 04..07 scale the same
    // way.
    if (code <= 0x03)
        return {"Credit of (currency units)", 1, nn - 3};
    if (code <= 0x07)
        return {"Debit of (currency units)", 2, nn - 3};
    // The two returns above guarantee a code of at least 08, so the subtraction cannot wrap. The
    // tests up to 27 must stay in this order.
    if (code <= 0x22)
        return kTableB08[code - 0x08];
    // Needs its own test before the next range, which would otherwise take 23 as a storage
    // interval.
    if (code == 0x23)
        return kReserved;
    if (code <= 0x27)
        return {kStorageInterval[nn], 28};
    // Single codes lying between the ranges. What is not found here goes on to the range tests
    // below.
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
    // Apart from 31..33, the four-code ranges below begin at a multiple of four, so nn runs from 0
    // to 3 through the list.
    if (code >= 0x2C && code <= 0x2F)
        return {kSinceReadout[nn], 31};
    // Code 31 has nn = 1 and must select the first of three entries, hence the minus one. Code 30
    // would give -1, but it was answered in the switch.
    if (code >= 0x31 && code <= 0x33)
        return {kTariffDuration[nn - 1], 33};
    if (code >= 0x34 && code <= 0x37)
        return {kTariffPeriod[nn], 34};
    if (code >= 0x3C && code <= 0x3F)
        return {kNominalPeriod[nn], 131};
    // Exponents from -9 to 6: code 48 gives 8 - 9 = -1, so a raw 2301 is 230.1 V.
    if (code >= 0x40 && code <= 0x4F)
        return {"Electric Units Volts", 38, nnnn - 9};
    // Exponents from -12 to 3: code 59 gives 9 - 12 = -3, so a raw 1500 is 1.5 A.
    if (code >= 0x50 && code <= 0x5F)
        return {"Electric Units A", 39, nnnn - 12};
    if (code >= 0x60 && code <= 0x67)
        return kTableB60[code - 0x60];
    if (code >= 0x68 && code <= 0x6B)
        return {kSinceCumulation[nn], 48};
    if (code >= 0x6C && code <= 0x6F)
        return {kBatteryTime[nn], 49};
    // The upper bound must match the six rows of kTableB70. Codes from 76 up are reserved.
    if (code >= 0x70 && code <= 0x75)
        return kTableB70[code - 0x70];
    return kReserved;
}

// Table C: the first VIFE after VIF FB.
Meaning table_c(unsigned code)
{
    // The number of low bits used depends on the group: n for pairs of codes, nn for four and nnn
    // for eight.
    const int n = static_cast<int>(code & 1u);
    const int nn = static_cast<int>(code & 3u);
    const int nnn = static_cast<int>(code & 7u);
    switch (code) {
    case 0x00:
    case 0x01:
        // Code 00 counts in tenths and code 01 in whole MWh: a raw 123 is 12.3 or 123 MWh.
        return {"Energy MWh", 51, n - 1};
    case 0x02:
    case 0x03:
        // Here the pair starts at whole units, so the exponents are 0 and 1, not -1 and 0 as for
        // MWh.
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
        // The four codes run from 10^-1 to 10^2.
        return {"Energy MCal", 139, nn - 1};
    case 0x10:
    case 0x11:
        // Large volumes: code 10 counts in hundreds and code 11 in thousands of m3, so a raw 5
        // under code 11 is 5000 m3.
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
        // Codes 20..26 pass no exponent. Where there is a factor, as in 0,1 Feet 3, it belongs to
        // the unit text and the raw number is not scaled by it.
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
    // These ranges start at multiples of four, and nn - 3 gives 10^-3 to 10^0 degrees. The gap
    // 68..6F between them is reserved.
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
    // Has no upper bound, so the code must come without its top bit. Exponents run from -3 to 4;
    // code 7E gives 10^3 W.
    if (code >= 0x78)
        return {"Cum. Max. of Active Power W", 69, nnn - 3};
    return kReserved;
}

namespace {

// Indexed by the low two bits of the code, so the order must match the name lists at the top.
constexpr std::string_view kTimeUnits[] = {"s", "min", "h", "d"};
// For the durations that start at hours; here index 0 is an hour and not a second.
constexpr std::string_view kLongTimeUnits[] = {"h", "d", "month", "year"};

} // namespace

// Gives the bare unit without the power of ten, which primary_meaning() returns separately. Both
// functions divide the codes into the same groups, so a change to one group has to be made in
// both.
std::string_view primary_unit(unsigned code)
{
    const unsigned nn = code & 3u;
    switch (code >> 3) {
    case 0x00 >> 3:
        return "Wh";
    case 0x08 >> 3:
        return "J";
    case 0x10 >> 3:
        return "m3";
    case 0x18 >> 3:
        return "kg";
    case 0x20 >> 3:
        // On Time and Operating Time repeat the same four units, so the two halves of the group
        // need no distinction. The same holds for 70..77.
        return kTimeUnits[nn];
    case 0x28 >> 3:
        return "W";
    case 0x30 >> 3:
        return "J/h";
    case 0x38 >> 3:
        return "m3/h";
    case 0x40 >> 3:
        return "m3/min";
    case 0x48 >> 3:
        return "m3/s";
    case 0x50 >> 3:
        return "kg/h";
    case 0x58 >> 3:
        return "\u00b0C";
    case 0x60 >> 3:
        return code < 0x64 ? "K" : "\u00b0C";
    case 0x68 >> 3:
        // Only the pressure codes 68..6B have a unit; the time points and the H.C.A. code in this
        // group have none.
        return code < 0x6C ? "bar" : "";
    case 0x70 >> 3:
        return kTimeUnits[nn];
    default:
        return {};
    }
}

// Answers only for codes whose value has a unit; version numbers, counters, flags and the like
// fall through to the empty result.
std::string_view table_b_unit(unsigned code)
{
    const unsigned nn = code & 3u;
    // All four ranges start at a multiple of four with seconds, so nn selects the unit directly.
    if ((code >= 0x24 && code <= 0x27) || (code >= 0x2C && code <= 0x2F) || (code >= 0x34 && code <= 0x37) ||
        (code >= 0x3C && code <= 0x3F))
        return kTimeUnits[nn];
    // No minus one here, unlike in table_b(): kTimeUnits still has seconds at index 0, so code 31
    // with nn = 1 gives min.
    if (code >= 0x31 && code <= 0x33)
        return kTimeUnits[nn];
    // Joins the durations since last cumulation and the battery times. Both run from hours to
    // years, and nn starts again at 6C.
    if (code >= 0x68 && code <= 0x6F)
        return kLongTimeUnits[nn];
    if (code >= 0x40 && code <= 0x4F)
        return "V";
    if (code >= 0x50 && code <= 0x5F)
        return "A";
    // Single codes: months and years of the storage interval and the tariff period, the second of
    // a time point, the RF level, and the remaining battery life in days.
    switch (code) {
    case 0x28:
    case 0x38:
        return "month";
    case 0x29:
    case 0x39:
        return "year";
    case 0x2B:
        return "s";
    case 0x71:
        return "dBm";
    case 0x74:
        return "d";
    default:
        return {};
    }
}

// Follows the code groups of table_c(). The phase codes 2A and 2B have names there but no unit
// here.
std::string_view table_c_unit(unsigned code)
{
    switch (code) {
    case 0x00:
    case 0x01:
        return "MWh";
    case 0x02:
    case 0x03:
        return "kVARh";
    case 0x04:
    case 0x05:
        return "kVAh";
    case 0x08:
    case 0x09:
        return "GJ";
    case 0x0C:
    case 0x0D:
    case 0x0E:
    case 0x0F:
        return "MCal";
    case 0x10:
    case 0x11:
        return "m3";
    case 0x14:
    case 0x15:
    case 0x16:
    case 0x17:
        return "kVAR";
    case 0x18:
    case 0x19:
        return "t";
    case 0x1A:
    case 0x1B:
        return "%";
    case 0x20:
        return "ft3";
    case 0x21:
        // The factor is part of the unit, because table_c() gives no exponent for this code: a raw
        // 7 stands for 7 times 0.1 ft3. The name there writes the factor with a comma, the unit
        // with a point.
        return "0.1 ft3";
    case 0x22:
        return "0.1 US gal";
    case 0x23:
        return "US gal";
    case 0x24:
        return "0.001 US gal/min";
    case 0x25:
        return "US gal/min";
    case 0x26:
        return "US gal/h";
    case 0x28:
    case 0x29:
        return "MW";
    case 0x2C:
    case 0x2D:
    case 0x2E:
    case 0x2F:
        return "Hz";
    case 0x30:
    case 0x31:
        return "GJ/h";
    case 0x34:
    case 0x35:
    case 0x36:
    case 0x37:
        return "kVA";
    default:
        break;
    }
    // One range covers all the Fahrenheit codes and cuts out the reserved 68..6F in the middle.
    if (code >= 0x58 && code <= 0x73)
        return code >= 0x68 && code <= 0x6F ? "" : "\u00b0F";
    if (code >= 0x74 && code <= 0x77)
        return "\u00b0C";
    // Open at the top like the same test in table_c(), so it also relies on a seven-bit code.
    if (code >= 0x78)
        return "W";
    return {};
}

// The mask keeps the index within the 128 rows for any argument, so a VIFE may still carry its
// extension bit. The functions for tables A, B, C and E do not mask. The reference points to
// static storage and stays valid.
const CombinableRow& table_d(unsigned code)
{
    return kTableD[code & 0x7Fu];
}

// Table E: the VIFE after a combinable VIFE 7C.
std::string_view table_e(unsigned code)
{
    // The texts begin with a dash like those of table D. Codes not listed give an empty view, not
    // a reserved text as in table D.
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

} // namespace tessera::mbus::coding
