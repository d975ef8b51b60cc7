#pragma once

// Fixed value lists of the M-Bus network. A variable of the network stores the
// 0-based index into these lists; the network editor offers them in its
// drop-down lists, the record decoder produces Type of Data and VIFE indices
// into them, and the compiler copies the indices into the image. The item
// texts are exact (odd spellings and trailing blanks included): they are what
// the user sees and what older projects were made with.

#include <array>
#include <cstddef>
#include <string_view>

namespace tessera::mbus {

inline constexpr std::string_view kTypeOfDataList[] = {
    "Energy (Wh)",
    "Energy (J)",
    "Volume (m\u00b3)",
    "Mass (Kg)",
    "On Time",
    "Operating Time",
    "Power (W)",
    "Power (J/h)",
    "Volume Flow (m\u00b3/h)",
    "Volume Flow Ext. (m\u00b3/min)",
    "Volume Flow Ext. (m\u00b3/s)",
    "Mass Flow (Kg/h)",
    "Flow Temperature (\u00b0C)",
    "Return Temperature (\u00b0C)",
    "Temperature Difference (K)",
    "External Temperature (\u00b0C)",
    "Pressure (bar)",
    "Averaging Duration ",
    "Actuality Duration",
    "Type of  Data in VIFE",
    "Time Point",
    "VIF is in ASCII",
    "Unit for H.C.A.",
    "Fabrication No",
    "(Enhanced) Identification",
    "Bus Address",
};
static_assert(std::size(kTypeOfDataList) == 26);

inline constexpr std::string_view kFunctionFieldList[] = {
    "Instantaneous Value",
    "Minimun Value",
    "Maximum Value",
    "Value During Error State",
};
static_assert(std::size(kFunctionFieldList) == 4);

// The list above and the function field of a data record (DIF bits 5..4:
// 0 instantaneous, 1 maximum, 2 minimum, 3 value during error state) name the
// same four meanings with minimum and maximum in opposite places. These two
// convert between them by meaning; any other value passes unchanged.
constexpr int function_field_index(int dif_function)
{
    return dif_function == 1 ? 2 : dif_function == 2 ? 1 : dif_function;
}
constexpr int dif_function_of(int function_field_index)
{
    return function_field_index == 1 ? 2 : function_field_index == 2 ? 1 : function_field_index;
}

inline constexpr std::string_view kDimensionList[] = {
    "8", "16", "32", "64", "24", "48", "32 Real", "Variable Length",
};
static_assert(std::size(kDimensionList) == 8);

// "Unit": the subunit 0..10.
inline constexpr std::string_view kSubunitList[] = {
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10",
};
static_assert(std::size(kSubunitList) == 11);

inline constexpr std::string_view kPostOperationList[] = {
    "None",  " : 10",  " : 100",  " : 1000",  " : 10000",  " : 100000",  " : 1000000",
    " * 10", " * 100", " * 1000", " * 10000", " * 100000", " * 1000000",
};
static_assert(std::size(kPostOperationList) == 13);

// Index 0 means "no VIFE"; the decoder may also produce indices above 125 for
// codes this list does not hold (the editor shows those as not selected).
inline constexpr std::string_view kVifeList[] = {
    "Not Selected",
    // 1
    "Credit of the nominal local legal currency units",
    "Debit of the nominal local legal currency units",
    "Access Number (transmission count)",
    "Medium (as in fixed header)",
    "Manufacturer (as in fixed header)",
    "Parameter set identification",
    "Model/Version",
    "Hardware Version #",
    "Firmware Version #",
    "Software Version #",
    // 11
    "Customer Location",
    "Customer",
    "Access Code User",
    "Access Code Operator",
    "Access Code System Operator",
    "Access Code Developer",
    "Password",
    "Error flags (binary)",
    "Error mask",
    "Digital Output (binary)",
    // 21
    "Digital Input (binary)",
    "Baudrate [Baud]",
    "response delay time [bittimes]",
    "Retry",
    "First storage # for cyclic storage",
    "Last storage # for cyclic storage",
    "Size of storage block",
    "Storage interval [sec(s)..day(s)]",
    "Storage interval month(s)",
    "Storage interval year(s)",
    // 31
    "Duration since last readout[sec(s)..day(s)]",
    "Start (date/time) of tariff",
    "Duration of tariff (nn=01..11:min to day)",
    "Period of tariff [sec(s) to day(s)]",
    "Period of tariff months(s)",
    "Period of tariff year(s)",
    "dimensionless/ no VIF",
    "Volts ",
    "Ampere",
    "Reset counter",
    // 41
    "Comulation counter",
    "Control signal",
    "Day of week",
    "Week number",
    "Time point of day change",
    "State of parameter activation",
    "Special supplier information",
    "Duration since last comulation [hour(s)..year(s)]",
    "Operation time battery [hour(s)..year(s)]",
    "Date and time of battery change",
    // 51
    "Energy MWh",
    "Energy GJ",
    "Volume ",
    "Mass",
    "Volume 0,1 feet^3",
    "Volume 0,1 american gallon",
    "Volume 1 american gallon",
    "Volume flow 0,001 american gallon/min",
    "Volume flow 1 american gallon/min",
    "Volume flow 1 american gallon/h",
    // 61
    "Power MW",
    "Power GJ/h",
    "Flow Temperature",
    "Return Temperature",
    "Temperature Difference",
    "External Temperature",
    "Cold/Warm Temperature Limit \u00b0F",
    "Cold/Worm Temperature Limit \u00b0C",
    "Cumul. count max power",
    "per second",
    // 71
    "per minute",
    "per hour",
    "per day",
    "per week",
    "per month",
    "per year",
    "per revolution/measurement",
    "increment per input pulse on input channel",
    "increment per output pulse on output channel",
    "per liter",
    // 81
    "per m^3",
    "per kg",
    "per K (Kelvin)",
    "per kWh",
    "per GJ",
    "per kW",
    "per (K*l)(Kelvin*liter) ",
    "per V (Volt)",
    "per A (Ampere)",
    "multiplied by sek",
    // 91
    "multiplied by sek/V",
    "multiplied by sek/A",
    "start date(/time) of",
    "VIF contains uncorrected unit instead of corrected unit",
    "Accumulation only if positive contributions",
    "Accumulation of abs value only if negative contributions",
    "upper/lower limit value",
    "# of exceeds of lower/upper limit",
    "Date(/time) of begin/end of first/last lower/upper limit exceed",
    "Duration of limit exceed",
    // 101
    "Duration of first/last",
    "Date(/time) of first/last begin/end",
    "Multiplicative currection factor",
    "Additive correction constant * unit of VIF (offset)",
    "Moltiplicative correction factor: 10^3",
    "future value",
    "next VIFE's and data of this block are manufacturer specific",
    "None",
    "Too many DIFE's",
    "Storage number not implemented",
    // 111
    "Unit number not implemented",
    "Tariff number not implemented",
    "Function not implemented",
    "Data class not implemented",
    "Data size not implemented",
    "Too many VIFE's",
    "Illegal VIF-Group",
    "Illegal VIF-Exponent",
    "VIF/DIF mismatch",
    "Unimplemented action",
    // 121
    "No data available (undefined value)",
    "Data overflow",
    "Data underflow",
    "Data error",
    "Premature end of record ",
};
static_assert(std::size(kVifeList) == 126);

// Lists of a node.
inline constexpr std::string_view kMBusTypeList[] = {"wM-Bus", "M-Bus on wires"};
inline constexpr std::string_view kSwapList[] = {"None", "Type 1"};
inline constexpr std::string_view kVariablesListTypeList[] = {"By Type", "By Position"};
// The cut-after list holds "1" to "250": index i stands for i + 1 telegrams.
inline constexpr int kCutAfterListSize = 250;

} // namespace tessera::mbus
