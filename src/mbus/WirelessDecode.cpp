#include "mbus/WirelessDecode.h"

#include <algorithm>
#include <array>

#include "mbus/LittleEndian.h"
#include "mbus/ScanTexts.h"
#include "mbus/WirelessCrypto.h"

namespace tessera::mbus {

namespace {

constexpr std::size_t kLinkLength = kWmbusCi; // L, C, manufacturer, identification, version, device type
constexpr std::size_t kBlockData = 16;  // data bytes of each further block of frame format A
constexpr std::size_t kFormatBFirstBlocks = 128; // blocks 1 and 2 of frame format B, their CRC included

constexpr std::uint8_t kCiEllShort = 0x8C;
constexpr std::uint8_t kCiEllSession = kCiExtendedLink;
constexpr std::uint8_t kCiAfl = 0x90;
constexpr std::uint8_t kCiLongHeader = 0x72;
constexpr std::uint8_t kCiNoHeader = 0x78;

// Derivation constants of the ephemeral keys of mode 7 (messages from the meter).
constexpr std::uint8_t kDeriveEncryption = 0x00;
constexpr std::uint8_t kDeriveMac = 0x01;

bool crc_matches(std::span<const std::uint8_t> data, std::span<const std::uint8_t> crc)
{
    const std::uint16_t c = wmbus_crc(data);
    return crc[0] == (c >> 8) && crc[1] == (c & 0xFF);
}

// Length of a telegram with frame format A's CRCs whose L field is `l`.
std::size_t format_a_size(std::size_t l)
{
    const std::size_t rest = l - (kLinkLength - 1);
    return 1 + l + 2 + 2 * ((rest + kBlockData - 1) / kBlockData);
}

// Frame format A: block 1 (L to the address) and each 16 bytes after it end in a CRC.
std::optional<std::vector<std::uint8_t>> strip_format_a(std::span<const std::uint8_t> t, std::string& error)
{
    std::vector<std::uint8_t> out;
    std::size_t at = 0;
    std::size_t block = 1;
    std::size_t size = kLinkLength;
    while (at < t.size()) {
        if (t.size() - at < size + 2) {
            error = "cut short in block " + std::to_string(block) + " (frame format A)";
            return std::nullopt;
        }
        const std::span<const std::uint8_t> data = t.subspan(at, size);
        if (!crc_matches(data, t.subspan(at + size, 2))) {
            error = "the CRC of block " + std::to_string(block) + " (frame format A) does not match";
            return std::nullopt;
        }
        out.insert(out.end(), data.begin(), data.end());
        at += size + 2;
        ++block;
        if (at < t.size())
            size = t.size() - at > 2 ? std::min(kBlockData, t.size() - at - 2) : 1;
    }
    return out;
}

// Frame format B: one CRC after blocks 1 and 2 (at most 128 bytes with it),
// one more after block 3. The L field counts the CRCs.
std::optional<std::vector<std::uint8_t>> strip_format_b(std::span<const std::uint8_t> t)
{
    if (t.size() < kLinkLength + 3)
        return std::nullopt;
    const std::size_t first = std::min(t.size(), kFormatBFirstBlocks) - 2;
    if (!crc_matches(t.first(first), t.subspan(first, 2)))
        return std::nullopt;
    std::vector<std::uint8_t> out(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(first));
    if (t.size() > kFormatBFirstBlocks) {
        if (t.size() < kFormatBFirstBlocks + 3)
            return std::nullopt;
        const std::span<const std::uint8_t> third = t.subspan(kFormatBFirstBlocks, t.size() - kFormatBFirstBlocks - 2);
        if (!crc_matches(third, t.last(2)))
            return std::nullopt;
        out.insert(out.end(), third.begin(), third.end());
    }
    return out;
}

// The telegram without its CRCs, or none with `error` set.
std::optional<std::vector<std::uint8_t>> frame_bytes(std::span<const std::uint8_t> t, CrcHandling crc,
                                                     FrameFormat& format, std::string& error)
{
    format = FrameFormat::NoCrc;
    if (t.empty()) {
        error = "no telegram";
        return std::nullopt;
    }
    const std::size_t l = t[0];
    const std::size_t plain = l + 1;
    if (t.size() == plain) {
        if (crc == CrcHandling::Detect) {
            if (std::optional<std::vector<std::uint8_t>> b = strip_format_b(t)) {
                format = FrameFormat::B;
                return b;
            }
        }
        return std::vector<std::uint8_t>(t.begin(), t.end());
    }
    const std::size_t with_crcs = l >= kLinkLength - 1 ? format_a_size(l) : plain;
    if (crc == CrcHandling::Detect && t.size() == with_crcs) {
        format = FrameFormat::A;
        return strip_format_a(t, error);
    }
    const std::string announced = std::to_string(l) + (crc == CrcHandling::Detect && with_crcs != plain
                                                           ? " (" + std::to_string(with_crcs - 1) +
                                                                 " with the CRCs of frame format A)"
                                                           : std::string());
    if (t.size() < plain) {
        error = "cut short: the L field announces " + announced + " bytes after it, " +
                std::to_string(t.size() - 1) + " follow";
        return std::nullopt;
    }
    error = std::to_string(t.size() - 1) + " bytes follow the L field, which announces " + announced +
            ": the telegram is cut short or has bytes too many";
    return std::nullopt;
}

WirelessAddress address_at(std::span<const std::uint8_t> b, std::size_t manufacturer_at, std::size_t id_at,
                           std::size_t version_at)
{
    WirelessAddress a;
    a.manufacturer = read_u16le(b, manufacturer_at);
    a.letters = manufacturer_letters(a.manufacturer);
    a.id = read_u32le(b, id_at);
    a.version = b[version_at];
    a.device_type = b[version_at + 1];
    return a;
}

// What the authentication and fragmentation layer holds that decryption needs.
struct Afl {
    bool present = false;
    std::uint8_t mcl = 0;
    std::optional<std::uint32_t> counter;
    std::optional<std::uint16_t> length;
    std::span<const std::uint8_t> mac;
};

// Reads the layer at `pos` (CI 90) and moves `pos` past it; false with `error` set.
bool read_afl(std::span<const std::uint8_t> b, std::size_t& pos, Afl& afl, std::string& error)
{
    if (pos + 4 > b.size()) {
        error = "cut short in the authentication and fragmentation layer (CI 90)";
        return false;
    }
    const std::size_t end = pos + 2 + b[pos + 1];
    if (end > b.size() || b[pos + 1] < 2) {
        error = "cut short in the authentication and fragmentation layer (CI 90): its length field says " +
                std::to_string(b[pos + 1]) + " bytes";
        return false;
    }
    const std::uint16_t fcl = read_u16le(b, pos + 2);
    if (fcl & 0x4000) {
        error = "a fragment of a longer message (authentication and fragmentation layer): fragments are not "
                "joined";
        return false;
    }
    std::size_t at = pos + 4;
    const auto take = [&](std::size_t n) {
        if (at + n > end)
            return false;
        at += n;
        return true;
    };
    bool ok = true;
    if (fcl & 0x2000) { // message control
        ok = ok && take(1);
        if (ok)
            afl.mcl = b[at - 1];
    }
    if (fcl & 0x0200) // key information
        ok = ok && take(2);
    if (fcl & 0x0800) { // message counter
        ok = ok && take(4);
        if (ok)
            afl.counter = read_u32le(b, at - 4);
    }
    if (fcl & 0x0400) { // MAC, its length by the authentication type
        static constexpr std::array<std::size_t, 16> kMacLength = {0, 0, 0, 0, 4, 8, 12, 16, 0, 0, 0, 0, 0, 0, 0, 0};
        const std::size_t n = kMacLength[afl.mcl & 0x0F];
        ok = ok && take(n);
        if (ok)
            afl.mac = b.subspan(at - n, n);
    }
    if (fcl & 0x1000) { // message length
        ok = ok && take(2);
        if (ok)
            afl.length = read_u16le(b, at - 2);
    }
    if (!ok) {
        error = "the fields of the authentication and fragmentation layer (CI 90) run past its length";
        return false;
    }
    afl.present = true;
    pos = end;
    return true;
}

// CMAC(key, constant || counter || identification || 07 07 ...): mode 7's ephemeral keys.
bool derive_key(const AesKey& key, std::uint8_t constant, std::uint32_t counter, std::uint32_t id, AesKey& out)
{
    std::array<std::uint8_t, 16> input;
    input.fill(0x07);
    input[0] = constant;
    for (int i = 0; i < 4; ++i) {
        input[static_cast<std::size_t>(1 + i)] = static_cast<std::uint8_t>(counter >> (8 * i));
        input[static_cast<std::size_t>(5 + i)] = static_cast<std::uint8_t>(id >> (8 * i));
    }
    return aes128_cmac(key, input, out);
}

// Wipes a key when it goes out of scope, however the function ends.
struct KeyWiper {
    AesKey& key;
    ~KeyWiper() { wipe_key(key); }
};

} // namespace

std::uint16_t wmbus_crc(std::span<const std::uint8_t> bytes)
{
    std::uint16_t crc = 0;
    for (const std::uint8_t byte : bytes) {
        crc ^= static_cast<std::uint16_t>(byte << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x3D65 : crc << 1);
    }
    return static_cast<std::uint16_t>(~crc);
}

const char* frame_format_name(FrameFormat format)
{
    switch (format) {
    case FrameFormat::A:
        return "A";
    case FrameFormat::B:
        return "B";
    case FrameFormat::NoCrc:
        break;
    }
    return "none";
}

const char* key_state_name(KeyState key)
{
    switch (key) {
    case KeyState::Fits:
        return "fits";
    case KeyState::NoKey:
        return "no key";
    case KeyState::Wrong:
        return "wrong";
    case KeyState::Unsupported:
        return "unsupported";
    case KeyState::NotEncrypted:
        break;
    }
    return "not encrypted";
}

WirelessDecoded decode_wireless(std::span<const std::uint8_t> telegram, const KeyRing& keys,
                                const DecodeContext& context, CrcHandling crc)
{
    WirelessDecoded d;
    std::optional<std::vector<std::uint8_t>> frame = frame_bytes(telegram, crc, d.format, d.error);
    if (!frame)
        return d;
    std::vector<std::uint8_t>& b = *frame;
    if (b.size() < kLinkLength + 1) {
        d.error = "cut short: " + std::to_string(b.size()) +
                  " bytes, where the link layer and the CI field take 11";
        return d;
    }
    d.have_link = true;
    d.c = b[kWmbusC];
    d.link = address_at(b, kWmbusLlaManufacturer, kWmbusLlaAddress, kWmbusLlaVersion);
    d.meter = d.link;

    std::size_t pos = kLinkLength;
    const auto need = [&](std::size_t n, const char* what) {
        if (pos + n <= b.size())
            return true;
        d.error = std::string("cut short in ") + what;
        return false;
    };
    if (b[pos] == kCiEllShort || b[pos] == kCiEllSession) {
        d.ell_ci = b[pos];
        const bool session = b[pos] == kCiEllSession;
        if (!need(session ? 9 : 3, "the extended link layer"))
            return d;
        d.ell_cc = b[pos + 1];
        d.ell_access = b[pos + 2];
        if (session) {
            d.ell_session = read_u32le(b, pos + 3);
            if (*d.ell_session >> 29 != 0) {
                d.key = KeyState::Unsupported;
                d.error = "the extended link layer is encrypted (AES-CTR, session number encryption field " +
                          std::to_string(*d.ell_session >> 29) + "), which is not decrypted here";
                return d;
            }
        }
        pos += session ? 9 : 3;
        if (!need(1, "the extended link layer: no CI field follows it"))
            return d;
    }
    Afl afl;
    if (b[pos] == kCiAfl) {
        if (!read_afl(b, pos, afl, d.error))
            return d;
        d.message_counter = afl.counter;
        if (!need(1, "the authentication and fragmentation layer: no CI field follows it"))
            return d;
    }

    const std::size_t tpl = pos;
    d.ci = b[pos];
    std::size_t header_end = 0;
    switch (d.ci) {
    case kCiNoHeader:
        header_end = pos + 1;
        break;
    case kCiShortHeader:
        if (!need(5, "the short transport header (CI 7A)"))
            return d;
        d.access_number = b[pos + 1];
        d.status = b[pos + 2];
        d.configuration = read_u16le(b, pos + 3);
        header_end = pos + 5;
        break;
    case kCiLongHeader:
        if (!need(13, "the long transport header (CI 72)"))
            return d;
        d.long_header = true;
        d.meter = address_at(b, pos + 5, pos + 1, pos + 7);
        d.access_number = b[pos + 9];
        d.status = b[pos + 10];
        d.configuration = read_u16le(b, pos + 11);
        header_end = pos + 13;
        break;
    default:
        d.error = "CI " + hex_digits(d.ci, 2) +
                  " is not a transport layer read here (72 long header, 7A short header, 78 none)";
        return d;
    }
    d.mode = (d.configuration >> 8) & 0x1F;
    if (d.mode == 7) {
        pos = header_end;
        if (!need(1, "the transport header: the configuration field's extension of mode 7 is missing"))
            return d;
        ++header_end;
    }

    if (d.mode == 5 || d.mode == 7) {
        d.encrypted_blocks = (d.configuration >> 4) & 0x0F;
        const std::size_t length = static_cast<std::size_t>(d.encrypted_blocks) * 16;
        if (header_end + length > b.size()) {
            d.error = "cut short: the configuration field announces " + std::to_string(d.encrypted_blocks) +
                      " encrypted blocks (" + std::to_string(length) + " bytes), " +
                      std::to_string(b.size() - header_end) + " follow the transport header";
            return d;
        }
        const AesKey* key = keys.find(d.meter.id);
        if (key == nullptr) {
            d.key = KeyState::NoKey;
            d.error = "encrypted (security mode " + std::to_string(d.mode) + ") and " +
                      (keys.empty() ? std::string("no keys file given")
                                    : "no key for meter " + hex8(d.meter.id) + " in the keys file");
            return d;
        }
        AesKey cipher_key{};
        const KeyWiper wipe_cipher_key{cipher_key};
        AesBlock iv{};
        if (d.mode == 5) {
            cipher_key = *key;
            iv[0] = static_cast<std::uint8_t>(d.meter.manufacturer & 0xFF);
            iv[1] = static_cast<std::uint8_t>(d.meter.manufacturer >> 8);
            for (int i = 0; i < 4; ++i)
                iv[static_cast<std::size_t>(2 + i)] = static_cast<std::uint8_t>(d.meter.id >> (8 * i));
            iv[6] = d.meter.version;
            iv[7] = d.meter.device_type;
            std::fill(iv.begin() + 8, iv.end(), d.access_number);
        } else {
            if (!afl.counter) {
                d.key = KeyState::Unsupported;
                d.error = "security mode 7 needs the message counter of the authentication and fragmentation "
                          "layer (CI 90), which the telegram does not carry";
                return d;
            }
            if (!derive_key(*key, kDeriveEncryption, *afl.counter, d.meter.id, cipher_key)) {
                d.error = "the cipher library failed to derive the key";
                return d;
            }
            if (!afl.mac.empty()) {
                AesKey mac_key{};
                const KeyWiper wipe_mac_key{mac_key};
                std::vector<std::uint8_t> input{afl.mcl};
                for (int i = 0; i < 4; ++i)
                    input.push_back(static_cast<std::uint8_t>(*afl.counter >> (8 * i)));
                if (afl.length) {
                    input.push_back(static_cast<std::uint8_t>(*afl.length & 0xFF));
                    input.push_back(static_cast<std::uint8_t>(*afl.length >> 8));
                }
                input.insert(input.end(), b.begin() + static_cast<std::ptrdiff_t>(tpl), b.end());
                AesBlock mac{};
                if (derive_key(*key, kDeriveMac, *afl.counter, d.meter.id, mac_key) &&
                    aes128_cmac(mac_key, input, mac))
                    d.mac = std::equal(afl.mac.begin(), afl.mac.end(), mac.begin()) ? MacState::Matches
                                                                                      : MacState::Differs;
            }
        }
        const std::span<std::uint8_t> encrypted(b.data() + header_end, length);
        std::vector<std::uint8_t> clear(length);
        if (!aes128_cbc_decrypt(cipher_key, iv, encrypted, clear)) {
            d.error = "the cipher library failed to decrypt";
            return d;
        }
        if (length >= 2 && (clear[0] != 0x2F || clear[1] != 0x2F)) {
            d.key = KeyState::Wrong;
            d.error = "the key does not fit: the decrypted data do not begin with 2F 2F";
            return d;
        }
        std::copy(clear.begin(), clear.end(), encrypted.begin());
        d.key = length > 0 ? KeyState::Fits : KeyState::NotEncrypted;
    } else if (d.mode != 0) {
        d.key = KeyState::Unsupported;
        d.error = "security mode " + std::to_string(d.mode) + " is not supported (modes 0, 5 and 7 are)";
        return d;
    }

    constexpr std::size_t kNotStopped = static_cast<std::size_t>(-1);
    std::size_t stop = kNotStopped;
    d.result = decode_records(std::span<const std::uint8_t>(b).subspan(header_end), d.records, context, &stop);
    if (stop != kNotStopped)
        d.stopped_at = header_end + stop;
    return d;
}

KeyTrial try_key(std::span<const std::uint8_t> telegram, const std::array<std::uint8_t, 16>& key)
{
    KeyRing keys;
    MeterKey k;
    k.any_id = true;
    k.key = key;
    keys.add(k);
    wipe_key(k.key);
    const WirelessDecoded d = decode_wireless(telegram, keys, DecodeContext{}, CrcHandling::Absent);
    return {d.key, d.mode, d.records.size()};
}

bool take_records_decrypted(TSlave_wMBus& slave, const KeyRing& keys, const DecodeContext& context)
{
    if (slave.Last_Encrypted.empty() || keys.find(slave.ALA_Address) == nullptr)
        return false;
    WirelessDecoded d = decode_wireless(slave.Last_Encrypted, keys, context, CrcHandling::Absent);
    if (d.key != KeyState::Fits || !d.error.empty() || d.meter.id != slave.ALA_Address)
        return false;
    carry_record_ticks(slave.List_Var, d.records);
    slave.List_Var = std::move(d.records);
    slave.Decrypted_Here = true;
    return true;
}

} // namespace tessera::mbus
