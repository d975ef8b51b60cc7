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

std::string hex_digits(std::uint32_t value, int digits)
{
    constexpr char hex[] = "0123456789ABCDEF";
    std::string s(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        s[static_cast<std::size_t>(i)] = hex[value & 0x0F];
    return s;
}

namespace {

std::string manufacturer_cell(const std::string& letters, std::uint16_t code)
{
    return letters + '(' + hex_digits(code, 4) + ')';
}

std::string byte_cell(std::uint8_t value) { return std::to_string(value) + " (" + hex_digits(value, 2) + ')'; }

} // namespace

std::string hex8(std::uint32_t value) { return hex_digits(value, 8); }

std::array<std::string, 12> wireless_grid_cells(const TSlave_wMBus& s, std::size_t index)
{
    return {std::to_string(index + 1),
            s.DateTime,
            "0x" + hex_digits(s.Message_Type, 2),
            manufacturer_cell(s.LLA_Manu_str, s.LLA_Manufacturer),
            hex8(s.LLA_Address),
            byte_cell(s.LLA_Version),
            byte_cell(s.LLA_DeviceType),
            manufacturer_cell(s.ALA_Manu_str, s.ALA_Manufacturer),
            hex8(s.ALA_Address),
            byte_cell(s.ALA_Version),
            byte_cell(s.ALA_DeviceType),
            std::to_string(s.RSSI)};
}

std::string wireless_slave_line(const TSlave_wMBus& s)
{
    return "Manufacturer = " + s.ALA_Manu_str + " - Address = " + hex8(s.ALA_Address) +
           " - Version = " + std::to_string(s.ALA_Version) + " - Device Type = " + std::to_string(s.ALA_DeviceType) +
           " - " + (s.Cripted ? "CRIPTED!!" : "");
}

} // namespace tessera::mbus
