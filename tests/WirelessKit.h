#pragma once

// Wireless M-Bus telegrams for the decoder tests, built from the layers'
// definitions: link layer, extended link layer, authentication and
// fragmentation layer, transport header, records; encrypted here with
// libcrypto directly (AES-128-CBC, AES-CMAC), independently of the decoder.

#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "mbus/FrameText.h"

namespace tessera::test::wireless {

using Bytes = std::vector<std::uint8_t>;
using Key = std::array<std::uint8_t, 16>;

using tessera::test::hex;

inline std::string hex_text(const Bytes& bytes)
{
    constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const std::uint8_t b : bytes) {
        if (!out.empty())
            out += ' ';
        out += digits[b >> 4];
        out += digits[b & 0x0F];
    }
    return out;
}

inline void append_le(Bytes& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

struct Meter {
    std::uint16_t manufacturer = 0x05A2; // "AMB"
    std::uint32_t id = 0x12345678;
    std::uint8_t version = 0x01;
    std::uint8_t device_type = 0x07; // water
};

// The records every test meter sends: 2F 2F, a 32-bit volume of 123456 l
// (04 13), an error flag (02 FD 17), idle filler to 32 bytes.
inline Bytes clear_records()
{
    Bytes r = hex("2F 2F 04 13 40 E2 01 00 02 FD 17 00 00");
    while (r.size() % 16 != 0)
        r.push_back(0x2F);
    return r;
}

inline Bytes aes_cbc_encrypt(const Key& key, const std::array<std::uint8_t, 16>& iv, const Bytes& clear)
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    Bytes out(clear.size() + 16);
    int n = 0, last = 0;
    const bool ok = EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key.data(), iv.data()) == 1 &&
                    EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
                    EVP_EncryptUpdate(ctx, out.data(), &n, clear.data(), static_cast<int>(clear.size())) == 1 &&
                    EVP_EncryptFinal_ex(ctx, out.data() + n, &last) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok)
        throw std::runtime_error("AES encryption failed");
    out.resize(static_cast<std::size_t>(n + last));
    return out;
}

inline std::array<std::uint8_t, 16> cmac(const Key& key, const Bytes& message)
{
    std::array<std::uint8_t, 16> mac{};
    std::size_t length = 0;
    char cipher[] = "AES-128-CBC";
    if (EVP_Q_mac(nullptr, "CMAC", nullptr, cipher, nullptr, key.data(), key.size(), message.data(),
                  message.size(), mac.data(), mac.size(), &length) == nullptr ||
        length != 16)
        throw std::runtime_error("CMAC failed");
    return mac;
}

// Mode 7's ephemeral key: CMAC over the derivation constant, the message
// counter, the meter's identification and 07 padding.
inline Key mode7_key(const Key& key, std::uint8_t constant, std::uint32_t counter, std::uint32_t id)
{
    Bytes input{constant};
    append_le(input, counter, 4);
    append_le(input, id, 4);
    while (input.size() < 16)
        input.push_back(0x07);
    return cmac(key, input);
}

enum class Ell { None, Short8C, Session8D };
enum class Header { Short7A, Long72 };

struct Telegram {
    Meter link;
    Meter tpl; // the long header's address (Long72 only)
    Ell ell = Ell::None;
    Header header = Header::Short7A;
    int mode = 5;            // 0, 5 or 7
    std::uint8_t access = 0x35;
    std::uint32_t counter = 0x00000102; // mode 7's message counter
    bool mac = true;                    // mode 7: an AFL MAC
    Bytes records = clear_records();    // whole blocks for modes 5 and 7
    Bytes clear_tail;                   // unencrypted bytes after the encrypted blocks
};

// L (without CRCs) and everything after it.
inline Bytes build(const Telegram& t, const Key& key)
{
    Bytes link{0x00, 0x44};
    append_le(link, t.link.manufacturer, 2);
    append_le(link, t.link.id, 4);
    link.push_back(t.link.version);
    link.push_back(t.link.device_type);
    if (t.ell == Ell::Short8C) {
        link.insert(link.end(), {0x8C, 0x20, t.access});
    } else if (t.ell == Ell::Session8D) {
        link.insert(link.end(), {0x8D, 0x20, t.access});
        append_le(link, 0x00000123, 4); // session number, encryption field 0
        link.insert(link.end(), {0x00, 0x00}); // payload CRC, not checked
    }

    const Meter& meter = t.header == Header::Long72 ? t.tpl : t.link;
    const std::size_t blocks = t.mode == 0 ? 0 : t.records.size() / 16;
    Bytes tpl;
    if (t.header == Header::Long72) {
        tpl.push_back(0x72);
        append_le(tpl, meter.id, 4);
        append_le(tpl, meter.manufacturer, 2);
        tpl.push_back(meter.version);
        tpl.push_back(meter.device_type);
    } else {
        tpl.push_back(0x7A);
    }
    tpl.push_back(t.access);
    tpl.push_back(0x00); // status
    tpl.push_back(static_cast<std::uint8_t>(blocks << 4));
    tpl.push_back(static_cast<std::uint8_t>(t.mode));
    if (t.mode == 7)
        tpl.push_back(0x10); // configuration field extension: KDF-A, key 0

    Bytes payload;
    if (t.mode == 5) {
        std::array<std::uint8_t, 16> iv{};
        iv[0] = static_cast<std::uint8_t>(meter.manufacturer);
        iv[1] = static_cast<std::uint8_t>(meter.manufacturer >> 8);
        for (int i = 0; i < 4; ++i)
            iv[static_cast<std::size_t>(2 + i)] = static_cast<std::uint8_t>(meter.id >> (8 * i));
        iv[6] = meter.version;
        iv[7] = meter.device_type;
        for (std::size_t i = 8; i < 16; ++i)
            iv[i] = t.access;
        payload = aes_cbc_encrypt(key, iv, t.records);
    } else if (t.mode == 7) {
        payload = aes_cbc_encrypt(mode7_key(key, 0x00, t.counter, meter.id), {}, t.records);
    } else {
        payload = t.records;
    }
    tpl.insert(tpl.end(), payload.begin(), payload.end());
    tpl.insert(tpl.end(), t.clear_tail.begin(), t.clear_tail.end());

    Bytes afl;
    if (t.mode == 7) {
        const std::uint8_t mcl = 0x25; // message counter in the message, CMAC of 8 bytes
        afl = {0x90, static_cast<std::uint8_t>(t.mac ? 15 : 7), 0x00,
               static_cast<std::uint8_t>(t.mac ? 0x2C : 0x28), mcl};
        append_le(afl, t.counter, 4);
        if (t.mac) {
            Bytes input{mcl};
            append_le(input, t.counter, 4);
            input.insert(input.end(), tpl.begin(), tpl.end());
            const auto mac = cmac(mode7_key(key, 0x01, t.counter, meter.id), input);
            afl.insert(afl.end(), mac.begin(), mac.begin() + 8);
        }
    }

    Bytes out = link;
    out.insert(out.end(), afl.begin(), afl.end());
    out.insert(out.end(), tpl.begin(), tpl.end());
    out[0] = static_cast<std::uint8_t>(out.size() - 1);
    return out;
}

// CRC of wireless frames, bit by bit: polynomial 0x3D65, start 0, complemented.
inline std::uint16_t crc(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t c = 0;
    for (std::size_t i = 0; i < size; ++i)
        for (int bit = 7; bit >= 0; --bit) {
            const bool top = ((c >> 15) & 1u) != (((data[i] >> bit) & 1u) != 0);
            c = (c << 1) & 0xFFFFu;
            if (top)
                c ^= 0x3D65u;
        }
    return static_cast<std::uint16_t>(~c);
}

inline void append_crc(Bytes& out, const std::uint8_t* data, std::size_t size)
{
    const std::uint16_t c = crc(data, size);
    out.push_back(static_cast<std::uint8_t>(c >> 8));
    out.push_back(static_cast<std::uint8_t>(c));
}

// Frame format A: a CRC after block 1 (10 bytes) and after every 16 bytes after it.
inline Bytes format_a(const Bytes& t)
{
    Bytes out(t.begin(), t.begin() + 10);
    append_crc(out, t.data(), 10);
    for (std::size_t at = 10; at < t.size(); at += 16) {
        const std::size_t n = std::min<std::size_t>(16, t.size() - at);
        out.insert(out.end(), t.begin() + static_cast<std::ptrdiff_t>(at),
                   t.begin() + static_cast<std::ptrdiff_t>(at + n));
        append_crc(out, t.data() + at, n);
    }
    return out;
}

// Frame format B: the L field counts the CRCs; one CRC ends blocks 1 and 2
// (128 bytes at most with it), one more ends block 3.
inline Bytes format_b(Bytes t)
{
    const std::size_t crcs = t.size() + 2 <= 128 ? 1 : 2;
    t[0] = static_cast<std::uint8_t>(t.size() - 1 + 2 * crcs);
    if (crcs == 1) {
        Bytes out = t;
        append_crc(out, t.data(), t.size());
        return out;
    }
    Bytes out(t.begin(), t.begin() + 126);
    append_crc(out, t.data(), 126);
    out.insert(out.end(), t.begin() + 126, t.end());
    append_crc(out, t.data() + 126, t.size() - 126);
    return out;
}

} // namespace tessera::test::wireless
