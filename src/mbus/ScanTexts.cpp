#include "mbus/ScanTexts.h"

namespace tessera::mbus {

namespace {

constexpr int kEntryStartScan = 1227;
constexpr int kEntryFinishScan = 1228;

std::string dollar_hex(std::uint8_t byte)
{
    constexpr char hex[] = "0123456789ABCDEF";
    return {'$', hex[byte >> 4], hex[byte & 0x0F]};
}

} // namespace

std::optional<std::string> device_list_line(const LangStrings& lang, int kind, std::uint32_t value, int found,
                                            int scan)
{
    switch (kind) {
    case 1:
        return lang[kEntryStartScan];
    case 3:
        return lang[kEntryFinishScan];
    case 2:
        if (scan == 2) {
            constexpr char hex[] = "0123456789ABCDEF";
            std::string digits(8, '0');
            for (int i = 7; i >= 0; --i, value >>= 4)
                digits[static_cast<std::size_t>(i)] = hex[value & 0x0F];
            return "ID = " + digits;
        }
        return "ID = " + std::to_string(value) + '\t' + (found ? "" : "[NOT FOUND]");
    default:
        return std::nullopt;
    }
}

std::string slave_line(const TSlave_MBus& s)
{
    return "Primary Address = " + std::to_string(s.Primary_Addresss) + " - Secondary Address = " +
           s.Secondary_Addresss + " - Manufacturer = " + s.descManufacture + '(' + std::to_string(s.Manufacture) +
           ") - Version = " + std::to_string(s.Version) + " - Type = " + std::to_string(s.Medium);
}

std::string record_desc(const TVariable_MBus& r)
{
    return r.Desc_Type_Data + " (U" + std::to_string(r.device) + 'S' + std::to_string(r.storage_number) + 'T' +
           std::to_string(r.tarif) + ')';
}

std::string record_line(const TVariable_MBus& r) { return "Value = " + r.ValueStr + " - Type = " + record_desc(r); }

std::array<std::string, 12> record_details(const TVariable_MBus& r)
{
    return {
        "Storage Number = " + std::to_string(r.storage_number),
        "Tariff = " + std::to_string(r.tarif),
        "Unit = " + std::to_string(r.device),
        "Data Field = " + r.DataFieldStr,
        "Function Field = " + r.FunctionFieldStr,
        "Type = " + r.Desc_Type_Data,
        "Value = " + r.ValueStr,
        "DIF = " + r.DIF,
        "VIF = " + dollar_hex(r.VIF),
        "DIFE = " + r.DIFE,
        "VIFE = " + r.VIFE,
        "DATA = $" + r.totdati,
    };
}

} // namespace tessera::mbus
