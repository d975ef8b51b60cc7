#include "mbus/WirelessTelegram.h"

#include <algorithm>

#include "mbus/LittleEndian.h"
#include "mbus/RecordDecoder.h"
#include "platform/Wipe.h"

namespace tessera::mbus {

namespace {

// Registers left out in modes N1 and N2.
bool skipped_in_n_modes(std::string_view command)
{
    // The whole command is compared, value included, so a value changed in setup_commands must be
    // changed here too or the register is sent in the N modes again.
    return command == "ATS421=0\r" || command == "ATS442=0\r" || command == "ATS454=0\r";
}

// Length of the header in front of the records, by CI.
std::size_t records_start(std::uint8_t ci)
{
    // The CI is at offset 10. A short header adds 4 bytes, so records begin at 15; the default
    // form has 8 identity bytes before those 4, giving 23. With an extended link, offset 19 holds
    // a second CI and records can follow at 20.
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

// What tells one record of a meter from the others across its telegrams.
bool same_record(const TVariable_MBus& a, const TVariable_MBus& b)
{
    return a.DIF == b.DIF && a.VIF == b.VIF && a.VIFE == b.VIFE && a.storage_number == b.storage_number &&
           a.tarif == b.tarif && a.device == b.device;
}

} // namespace

void carry_record_ticks(const std::vector<TVariable_MBus>& old_records, std::vector<TVariable_MBus>& records)
{
    if (std::all_of(old_records.begin(), old_records.end(), [](const TVariable_MBus& r) { return r.Enable; }))
        return;
    for (std::size_t i = 0; i < records.size(); ++i) {
        std::size_t nth = 0;
        for (std::size_t j = 0; j < i; ++j)
            nth += same_record(records[j], records[i]) ? 1 : 0;
        for (const TVariable_MBus& o : old_records) {
            if (!same_record(o, records[i]))
                continue;
            if (nth == 0) {
                records[i].Enable = o.Enable;
                break;
            }
            --nth;
        }
    }
}

namespace {

void replace_records(TSlave_wMBus& slave, std::span<const std::uint8_t> t, const WirelessContext& context)
{
    std::vector<TVariable_MBus> old_records;
    old_records.swap(slave.List_Var);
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
    if (slave.Cripted) {
        slave.Last_Encrypted.assign(t.begin(), t.end() - kWmbusTrailer);
        // Records decrypted on the desk stay until this telegram is decrypted too.
        if (slave.Decrypted_Here && slave.List_Var.empty()) {
            slave.List_Var.swap(old_records);
            return;
        }
    } else {
        slave.Last_Encrypted.clear();
        slave.Decrypted_Here = false;
    }
    carry_record_ticks(old_records, slave.List_Var);
}

} // namespace

std::optional<int> wireless_mode_code(std::string_view name)
{
    // Names and codes are parallel arrays, so an entry added to one needs its partner at the same
    // index. "N1" is at index 2 and gives 15. The match is exact, case included.
    for (std::size_t i = 0; i < kWirelessModeNames.size(); ++i)
        if (kWirelessModeNames[i] == name)
            return kWirelessModeCodes[i];
    return std::nullopt;
}

std::vector<std::string> setup_commands(int mode_code, int channel_index)
{
    const std::vector<std::string> all{
        "+++",        "ATR\r",        "ATS400=" + std::to_string(mode_code) + '\r',
        "ATS401=0\r", "ATS402=191\r", "ATS420=" + std::to_string(channel_index) + '\r',
        "ATS421=0\r", "ATS422=3\r",   "ATS430=5\r",
        "ATS431=5\r", "ATS440=0\r",   "ATS441=0\r",
        "ATS442=0\r", "ATS452=0\r",   "ATS453=0\r",
        "ATS454=0\r", "ATO\r"};
    // 15 and 17 are the codes of N1 and N2 in kWirelessModeCodes. They get 14 of the 17 commands,
    // in the same order.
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
    // The address goes out lowest byte first in registers 463 to 466, in decimal: 0x12345678 is
    // sent as 120, 86, 52, 18.
    for (int i = 0; i < 4; ++i)
        out.push_back(reg(463 + i, slave.LLA_Address >> (8 * i) & 0xFFu));
    out.push_back(reg(467, slave.LLA_Version));
    out.push_back(reg(468, slave.LLA_DeviceType));
    // Key byte 0 goes to register 470 and byte 15 to 485, in the order of the array.
    for (int i = 0; i < 16; ++i)
        out.push_back(reg(470 + i, key[static_cast<std::size_t>(i)]));
    out.push_back("ATS460=5\r");
    out.push_back("ATO\r");
    return out;
}

std::int8_t telit_rssi(std::uint8_t last)
{
    // The byte is the level without its sign, shifted by 2: 60 gives -62. The result fits the
    // return type for bytes up to 126, which gives -128.
    return static_cast<std::int8_t>(-static_cast<int>(last) - 2);
}

std::int8_t radiocrafts_rssi(std::uint8_t last)
{
    // The byte is read as signed and counts half steps: 0x88 is -120 and gives -60. Odd values
    // round toward zero, so 0x87 (-121) also gives -60.
    return static_cast<std::int8_t>(static_cast<std::int8_t>(last) / 2);
}

bool is_wireless_telegram(std::span<const std::uint8_t> d)
{
    // The emptiness test must come first because d[0] is read next. The 3 extra bytes are the
    // length byte itself and the two-byte trailer.
    if (d.empty() || d.size() != static_cast<std::size_t>(d[0]) + 3)
        return false;
    // Makes sure the CI byte exists before it is read below.
    if (d.size() < kWmbusCi + 1 + kWmbusTrailer)
        return false;
    const std::uint8_t ci = d[kWmbusCi];
    // A short header's first two data bytes tell a clear telegram from an
    // encrypted one, so they must be there.
    const std::size_t needed = records_start(ci) + (ci == kCiShortHeader ? 2 : 0) + kWmbusTrailer;
    return d.size() >= needed;
}

std::optional<std::size_t> take_wireless_telegram(std::span<const std::uint8_t> t,
                                                  std::vector<TSlave_wMBus>& slaves,
                                                  const WirelessContext& context, std::size_t limit,
                                                  WirelessTake* how)
{
    WirelessTake ignored = WirelessTake::Taken;
    WirelessTake& outcome = how != nullptr ? *how : ignored;
    if (!is_wireless_telegram(t)) {
        outcome = WirelessTake::NotTelegram;
        return std::nullopt;
    }
    const std::uint16_t lla_manufacturer = read_u16le(t, kWmbusLlaManufacturer);
    const std::uint32_t lla_address = read_u32le(t, kWmbusLlaAddress);
    const std::uint8_t lla_version = t[kWmbusLlaVersion];
    const std::uint8_t lla_device_type = t[kWmbusLlaDeviceType];
    const std::uint8_t ci = t[kWmbusCi];
    const bool short_header = ci == kCiShortHeader || ci == kCiExtendedLink;
    const std::uint16_t ala_manufacturer = short_header ? lla_manufacturer : read_u16le(t, kWmbusAlaManufacturer);
    const std::uint32_t ala_address = short_header ? lla_address : read_u32le(t, kWmbusAlaAddress);
    const std::uint8_t ala_version = short_header ? lla_version : t[kWmbusAlaVersion];
    const std::uint8_t ala_device_type = short_header ? lla_device_type : t[kWmbusAlaDeviceType];

    const auto known = std::find_if(slaves.begin(), slaves.end(), [&](const TSlave_wMBus& s) {
        return s.ALA_Manufacturer == ala_manufacturer && s.ALA_Address == ala_address &&
               s.ALA_Version == ala_version && s.ALA_DeviceType == ala_device_type;
    });
    if (known != slaves.end()) {
        // An extended-link telegram without an application header carries no records.
        if (!(ci == kCiExtendedLink && t[19] != 0x78))
            replace_records(*known, t, context);
        outcome = WirelessTake::Taken;
        return static_cast<std::size_t>(known - slaves.begin());
    }
    if (slaves.size() >= limit) {
        outcome = WirelessTake::ListFull;
        return std::nullopt;
    }
    TSlave_wMBus& heard = slaves.emplace_back();
    heard.Message_Type = t[kWmbusC];
    heard.LLA_Manufacturer = lla_manufacturer;
    heard.LLA_Address = lla_address;
    heard.LLA_Version = lla_version;
    heard.LLA_DeviceType = lla_device_type;
    heard.ALA_Manufacturer = ala_manufacturer;
    heard.ALA_Address = ala_address;
    heard.ALA_Version = ala_version;
    heard.ALA_DeviceType = ala_device_type;
    heard.LLA_Manu_str = manufacturer_letters(heard.LLA_Manufacturer);
    heard.ALA_Manu_str = manufacturer_letters(heard.ALA_Manufacturer);
    const std::uint8_t last = t.back();
    heard.RSSI = context.module == rmTelit ? telit_rssi(last) : radiocrafts_rssi(last);
    replace_records(heard, t, context);
    outcome = WirelessTake::Taken;
    return slaves.size() - 1;
}

void wipe_key(std::array<std::uint8_t, 16>& key)
{
    wipe_memory(key.data(), key.size());
}

void wipe_texts(std::vector<std::string>& texts)
{
    for (std::string& t : texts)
        wipe_memory(t.data(), t.size());
    texts.clear();
}

KeyTextFault check_key_text(std::string_view text)
{
    // Length is tested first, so a short text with wrong characters reports Length. Lower-case
    // digits are refused here, although parse_key_file accepts them.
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
    // Two characters make one byte, high digit first: "1F" gives 0x1F. Text that is too short
    // leaves the remaining bytes zero. Characters must be checked beforehand, since the -1 from
    // hex_digit would turn the byte into 0xFF.
    for (std::size_t i = 0; i < key.size() && 2 * i + 1 < text.size(); ++i)
        key[i] = static_cast<std::uint8_t>(hex_digit(text[2 * i]) << 4 | hex_digit(text[2 * i + 1]));
    return key;
}

KeyRing::KeyRing(KeyRing&& other) noexcept : keys_(std::move(other.keys_))
{
    other.keys_.clear();
}

KeyRing& KeyRing::operator=(KeyRing&& other) noexcept
{
    if (this != &other) {
        clear();
        keys_ = std::move(other.keys_);
        other.keys_.clear();
    }
    return *this;
}

KeyRing::~KeyRing()
{
    clear();
}

void KeyRing::clear()
{
    for (MeterKey& k : keys_)
        wipe_key(k.key);
    keys_.clear();
}

void KeyRing::set(std::uint32_t address, const std::array<std::uint8_t, 16>& key)
{
    for (MeterKey& k : keys_)
        if (!k.any_id && k.address == address) {
            k.key = key;
            return;
        }
    MeterKey k;
    k.address = address;
    k.key = key;
    add(k);
    wipe_key(k.key);
}

const std::array<std::uint8_t, 16>* KeyRing::find(std::uint32_t address) const
{
    const MeterKey* any = nullptr;
    for (const MeterKey& k : keys_) {
        if (!k.any_id && k.address == address)
            return &k.key;
        if (k.any_id && any == nullptr)
            any = &k;
    }
    return any != nullptr ? &any->key : nullptr;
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
        const auto any_id = [](std::string_view s) {
            constexpr std::string_view word = "ANYID";
            return s.size() == word.size() && std::equal(s.begin(), s.end(), word.begin(), [](char a, char b) {
                       return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 'a' + 'A') : a) == b;
                   });
        };
        const bool any = any_id(id);
        if ((!any && (id.size() != 8 || !all_hex(id))) || key.size() != 32 || !all_hex(key)) {
            out.error = "line " + std::to_string(line_number) +
                        ": expected an 8-digit meter identification (or ANYID) and a 32-digit hexadecimal key";
            out.keys.clear();
            return out;
        }
        MeterKey k;
        k.any_id = any;
        if (!any)
            for (const char c : id)
                k.address = k.address << 4 | static_cast<std::uint32_t>(hex_digit(c));
        k.key = key_bytes(key);
        out.keys.add(k);
        wipe_key(k.key);
    }
    return out;
}

} // namespace tessera::mbus
