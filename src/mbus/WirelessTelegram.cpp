#include "mbus/WirelessTelegram.h"

#include <algorithm>

#include "mbus/RecordDecoder.h"

namespace tessera::mbus {

namespace {

// Registers left out in modes N1 and N2.
bool skipped_in_n_modes(std::string_view command)
{
    return command == "ATS421=0\r" || command == "ATS442=0\r" || command == "ATS454=0\r";
}

std::uint32_t u32le(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::uint16_t u16le(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// Length of the header in front of the records, by CI.
std::size_t records_start(std::uint8_t ci)
{
    switch (ci) {
    case kCiShortHeader:
        return 15;
    case kCiExtendedLink:
        return 20;
    default:
        return 23;
    }
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

void replace_records(TSlave_wMBus& slave, std::span<const std::uint8_t> t, const WirelessContext& context)
{
    slave.List_Var.clear();
    slave.DateTime = context.date_text + ' ' + context.time_text;
    const std::uint8_t ci = t[kWmbusCi];
    const std::size_t end = t.size() - kWmbusTrailer;
    const DecodeContext decode{context.date_text, context.time_text, context.decimal_separator};
    auto decode_from = [&](std::size_t start) {
        decode_records(t.subspan(start, end - start), slave.List_Var, decode);
    };
    if (ci == kCiShortHeader) {
        if (t[15] != 0x2F && t[16] != 0x2F) {
            slave.Cripted = true;
        } else {
            slave.Cripted = false;
            decode_from(15);
        }
    } else if (ci == kCiExtendedLink) {
        if (t[16] & 0x20)
            slave.Cripted = true;
        if (t[19] == 0x78) {
            decode_from(20);
            slave.Cripted = false;
        }
    } else {
        slave.Cripted = false;
        decode_from(23);
    }
}

} // namespace

std::optional<int> wireless_mode_code(std::string_view name)
{
    for (std::size_t i = 0; i < kWirelessModeNames.size(); ++i)
        if (kWirelessModeNames[i] == name)
            return kWirelessModeCodes[i];
    return std::nullopt;
}

std::vector<std::string> setup_commands(int mode_code, int channel_index)
{
    const std::vector<std::string> all{"+++",
                                       "ATR\r",
                                       "ATS400=" + std::to_string(mode_code) + '\r',
                                       "ATS401=0\r",
                                       "ATS402=191\r",
                                       "ATS420=" + std::to_string(channel_index) + '\r',
                                       "ATS421=0\r",
                                       "ATS422=3\r",
                                       "ATS430=5\r",
                                       "ATS431=5\r",
                                       "ATS440=0\r",
                                       "ATS441=0\r",
                                       "ATS442=0\r",
                                       "ATS452=0\r",
                                       "ATS453=0\r",
                                       "ATS454=0\r",
                                       "ATO\r"};
    const bool n_mode = mode_code == 15 || mode_code == 17;
    std::vector<std::string> out;
    for (const std::string& c : all)
        if (!n_mode || !skipped_in_n_modes(c))
            out.push_back(c);
    return out;
}

std::vector<std::string> key_commands(const TSlave_wMBus& slave, const std::array<std::uint8_t, 16>& key)
{
    auto reg = [](int number, unsigned value) {
        return "ATS" + std::to_string(number) + '=' + std::to_string(value) + '\r';
    };
    std::vector<std::string> out{"+++"};
    out.push_back(reg(461, slave.LLA_Manufacturer & 0xFFu));
    out.push_back(reg(462, slave.LLA_Manufacturer >> 8));
    for (int i = 0; i < 4; ++i)
        out.push_back(reg(463 + i, slave.LLA_Address >> (8 * i) & 0xFFu));
    out.push_back(reg(467, slave.LLA_Version));
    out.push_back(reg(468, slave.LLA_DeviceType));
    for (int i = 0; i < 16; ++i)
        out.push_back(reg(470 + i, key[static_cast<std::size_t>(i)]));
    out.push_back("ATS460=5\r");
    out.push_back("ATO\r");
    return out;
}

std::int8_t telit_rssi(std::uint8_t last) { return static_cast<std::int8_t>(-static_cast<int>(last) - 2); }

std::int8_t radiocrafts_rssi(std::uint8_t last) { return static_cast<std::int8_t>(static_cast<std::int8_t>(last) / 2); }

bool is_wireless_telegram(std::span<const std::uint8_t> d)
{
    if (d.empty() || d.size() != static_cast<std::size_t>(d[0]) + 3)
        return false;
    if (d.size() < kWmbusCi + 1 + kWmbusTrailer)
        return false;
    const std::uint8_t ci = d[kWmbusCi];
    // A short header's first two data bytes tell a clear telegram from an
    // encrypted one, so they must be there.
    const std::size_t needed = records_start(ci) + (ci == kCiShortHeader ? 2 : 0) + kWmbusTrailer;
    return d.size() >= needed;
}

std::optional<std::size_t> take_wireless_telegram(std::span<const std::uint8_t> t, std::vector<TSlave_wMBus>& slaves,
                                                  const WirelessContext& context)
{
    if (!is_wireless_telegram(t))
        return std::nullopt;
    TSlave_wMBus heard;
    heard.Message_Type = t[kWmbusC];
    heard.LLA_Manufacturer = u16le(t, kWmbusLlaManufacturer);
    heard.LLA_Address = u32le(t, kWmbusLlaAddress);
    heard.LLA_Version = t[kWmbusLlaVersion];
    heard.LLA_DeviceType = t[kWmbusLlaDeviceType];
    const std::uint8_t ci = t[kWmbusCi];
    if (ci == kCiShortHeader || ci == kCiExtendedLink) {
        heard.ALA_Manufacturer = heard.LLA_Manufacturer;
        heard.ALA_Address = heard.LLA_Address;
        heard.ALA_Version = heard.LLA_Version;
        heard.ALA_DeviceType = heard.LLA_DeviceType;
    } else {
        heard.ALA_Address = u32le(t, kWmbusAlaAddress);
        heard.ALA_Manufacturer = u16le(t, kWmbusAlaManufacturer);
        heard.ALA_Version = t[kWmbusAlaVersion];
        heard.ALA_DeviceType = t[kWmbusAlaDeviceType];
    }
    heard.LLA_Manu_str = manufacturer_letters(heard.LLA_Manufacturer);
    heard.ALA_Manu_str = manufacturer_letters(heard.ALA_Manufacturer);
    const std::uint8_t last = t.back();
    heard.RSSI = context.module == rmTelit ? telit_rssi(last) : radiocrafts_rssi(last);

    const auto known = std::find_if(slaves.begin(), slaves.end(), [&](const TSlave_wMBus& s) {
        return s.ALA_Manufacturer == heard.ALA_Manufacturer && s.ALA_Address == heard.ALA_Address &&
               s.ALA_Version == heard.ALA_Version && s.ALA_DeviceType == heard.ALA_DeviceType;
    });
    if (known == slaves.end()) {
        slaves.push_back(std::move(heard));
        replace_records(slaves.back(), t, context);
        return slaves.size() - 1;
    }
    // An extended-link telegram without an application header carries no records.
    if (!(ci == kCiExtendedLink && t[19] != 0x78))
        replace_records(*known, t, context);
    return static_cast<std::size_t>(known - slaves.begin());
}

KeyTextFault check_key_text(std::string_view text)
{
    if (text.size() != 32)
        return KeyTextFault::Length;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return KeyTextFault::Character;
    return KeyTextFault::None;
}

std::array<std::uint8_t, 16> key_bytes(std::string_view text)
{
    std::array<std::uint8_t, 16> key{};
    for (std::size_t i = 0; i < key.size() && 2 * i + 1 < text.size(); ++i)
        key[i] = static_cast<std::uint8_t>(hex_digit(text[2 * i]) << 4 | hex_digit(text[2 * i + 1]));
    return key;
}

KeyFile parse_key_file(std::string_view text)
{
    KeyFile out;
    int line_number = 0;
    while (!text.empty()) {
        const std::size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        ++line_number;
        auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
        while (!line.empty() && blank(line.front()))
            line.remove_prefix(1);
        while (!line.empty() && blank(line.back()))
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        std::size_t gap = 0;
        while (gap < line.size() && !blank(line[gap]))
            ++gap;
        const std::string_view id = line.substr(0, gap);
        std::string_view key = line.substr(gap);
        while (!key.empty() && blank(key.front()))
            key.remove_prefix(1);
        const auto all_hex = [](std::string_view s) {
            return std::all_of(s.begin(), s.end(), [](char c) { return hex_digit(c) >= 0; });
        };
        if (id.size() != 8 || !all_hex(id) || key.size() != 32 || !all_hex(key)) {
            out.error = "line " + std::to_string(line_number) +
                        ": expected an 8-digit hexadecimal meter address and a 32-digit hexadecimal key";
            out.keys.clear();
            return out;
        }
        MeterKey k;
        for (const char c : id)
            k.address = k.address << 4 | static_cast<std::uint32_t>(hex_digit(c));
        k.key = key_bytes(key);
        out.keys.push_back(k);
    }
    return out;
}

} // namespace tessera::mbus
