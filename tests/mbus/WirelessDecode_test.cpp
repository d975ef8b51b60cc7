#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WirelessKit.h"
#include "mbus/WirelessCrypto.h"
#include "mbus/WirelessDecode.h"

namespace {

using namespace tessera::mbus;
namespace w = tessera::test::wireless;

const w::Key kKey = {0x2B, 0x7E, 0x15, 0x16, 0x28, 0xAE, 0xD2, 0xA6, 0xAB, 0xF7, 0x15, 0x88, 0x09, 0xCF, 0x4F, 0x3C};
const DecodeContext kContext{"01/02/2026", "10:00:00", "."};

KeyRing ring(std::uint32_t id, const w::Key& key, bool any_id = false)
{
    KeyRing keys;
    MeterKey k;
    k.address = id;
    k.any_id = any_id;
    k.key = key;
    keys.add(k);
    return keys;
}

// The two records of w::clear_records(), as the decoder must give them.
void expect_clear_records(const WirelessDecoded& d)
{
    ASSERT_TRUE(d.error.empty()) << d.error;
    ASSERT_EQ(d.records.size(), 2u);
    EXPECT_EQ(d.records[0].ValueStr, "123.456");
    EXPECT_EQ(d.records[0].DIF, "$04");
    EXPECT_EQ(d.records[1].totdati, "0000");
}

TEST(WirelessCrypto, PrimitivesGiveThePublishedValues)
{
    // The CRC catalogue's check value of CRC-16/EN-13757 over "123456789".
    const std::string check = "123456789";
    EXPECT_EQ(wmbus_crc({reinterpret_cast<const std::uint8_t*>(check.data()), check.size()}), 0xC2B7);
    // RFC 4493, examples 1 and 2.
    AesBlock mac{};
    ASSERT_TRUE(aes128_cmac(kKey, {}, mac));
    EXPECT_EQ(w::hex_text({mac.begin(), mac.end()}), "BB 1D 69 29 E9 59 37 28 7F A3 7D 12 9B 75 67 46");
    ASSERT_TRUE(aes128_cmac(kKey, w::hex("6bc1bee22e409f96e93d7e117393172a"), mac));
    EXPECT_EQ(w::hex_text({mac.begin(), mac.end()}), "07 0A 16 B4 6B 4D 41 44 F7 9B DD 9D D0 4A 28 7C");
}

struct Case {
    int mode;
    w::Ell ell;
    FrameFormat format;
};

class EncryptedTelegram : public ::testing::TestWithParam<Case> {};

TEST_P(EncryptedTelegram, DecryptsWithTheMetersKey)
{
    const Case c = GetParam();
    w::Telegram t;
    t.mode = c.mode;
    t.ell = c.ell;
    const w::Bytes plain = w::build(t, kKey);
    const w::Bytes sent = c.format == FrameFormat::A   ? w::format_a(plain)
                          : c.format == FrameFormat::B ? w::format_b(plain)
                                                       : plain;
    const WirelessDecoded d = decode_wireless(sent, ring(0x12345678, kKey), kContext);
    expect_clear_records(d);
    EXPECT_EQ(d.format, c.format);
    EXPECT_EQ(d.mode, c.mode);
    EXPECT_EQ(d.key, c.mode == 0 ? KeyState::NotEncrypted : KeyState::Fits);
    EXPECT_EQ(d.mac, c.mode == 7 ? MacState::Matches : MacState::Absent);
    EXPECT_EQ(d.meter.id, 0x12345678u);
    EXPECT_EQ(d.meter.letters, "AMB");
    EXPECT_EQ(d.ell_ci.has_value(), c.ell != w::Ell::None);
}

INSTANTIATE_TEST_SUITE_P(ModesLayersFormats, EncryptedTelegram,
                         ::testing::Values(Case{5, w::Ell::None, FrameFormat::NoCrc},
                                           Case{5, w::Ell::None, FrameFormat::A},
                                           Case{5, w::Ell::None, FrameFormat::B},
                                           Case{5, w::Ell::Short8C, FrameFormat::A},
                                           Case{5, w::Ell::Session8D, FrameFormat::NoCrc},
                                           Case{7, w::Ell::None, FrameFormat::NoCrc},
                                           Case{7, w::Ell::None, FrameFormat::A},
                                           Case{7, w::Ell::Short8C, FrameFormat::B},
                                           Case{7, w::Ell::Session8D, FrameFormat::A},
                                           Case{0, w::Ell::None, FrameFormat::A}));

TEST(WirelessDecode, LongHeaderAddressIsTheMetersForKeyAndIv)
{
    // A radio converter sends with its own link address; the meter is in the
    // long header, and its identification picks the key and feeds the IV.
    for (const int mode : {5, 7}) {
        w::Telegram t;
        t.mode = mode;
        t.header = w::Header::Long72;
        t.link.id = 0x99999999;
        t.tpl = {0x1596, 0x00223344, 0x21, 0x04};
        const WirelessDecoded d = decode_wireless(w::build(t, kKey), ring(0x00223344, kKey), kContext);
        expect_clear_records(d);
        EXPECT_EQ(d.meter.id, 0x00223344u);
        EXPECT_EQ(d.link.id, 0x99999999u);
        EXPECT_EQ(d.meter.version, 0x21);
        // The link layer's identification has no key.
        EXPECT_EQ(decode_wireless(w::build(t, kKey), ring(0x99999999, kKey), kContext).key, KeyState::NoKey);
    }
}

TEST(WirelessDecode, KeysThatDoNotDecrypt)
{
    w::Key other = kKey;
    other[15] ^= 0x01;
    for (const int mode : {5, 7}) {
        w::Telegram t;
        t.mode = mode;
        const w::Bytes telegram = w::build(t, kKey);

        const WirelessDecoded wrong = decode_wireless(telegram, ring(0x12345678, other), kContext);
        EXPECT_EQ(wrong.key, KeyState::Wrong);
        EXPECT_NE(wrong.error.find("2F 2F"), std::string::npos) << wrong.error;
        EXPECT_TRUE(wrong.records.empty());

        const WirelessDecoded none = decode_wireless(telegram, KeyRing{}, kContext);
        EXPECT_EQ(none.key, KeyState::NoKey);
        EXPECT_NE(none.error.find("no keys file"), std::string::npos) << none.error;

        const WirelessDecoded elsewhere = decode_wireless(telegram, ring(0x12345679, kKey), kContext);
        EXPECT_EQ(elsewhere.key, KeyState::NoKey);
        EXPECT_NE(elsewhere.error.find("12345678"), std::string::npos) << elsewhere.error;

        // An ANYID line serves a meter without a line of its own, but not
        // before the meter's own line.
        expect_clear_records(decode_wireless(telegram, ring(0, kKey, true), kContext));
        KeyRing both = ring(0, other, true);
        MeterKey own;
        own.address = 0x12345678;
        own.key = kKey;
        both.add(own);
        expect_clear_records(decode_wireless(telegram, both, kContext));
    }
}

TEST(WirelessDecode, Mode7MacCoversTheTelegramAfterTheAfl)
{
    w::Telegram t;
    t.mode = 7;
    t.clear_tail = w::hex("01 FD 0C 05"); // an unencrypted record after the encrypted blocks
    w::Bytes telegram = w::build(t, kKey);
    const WirelessDecoded good = decode_wireless(telegram, ring(0x12345678, kKey), kContext);
    ASSERT_TRUE(good.error.empty()) << good.error;
    EXPECT_EQ(good.mac, MacState::Matches);
    EXPECT_EQ(good.records.size(), 3u);
    EXPECT_EQ(good.message_counter, 0x102u);

    telegram.back() ^= 0x01; // altered after it was sent
    EXPECT_EQ(decode_wireless(telegram, ring(0x12345678, kKey), kContext).mac, MacState::Differs);

    t.mac = false;
    EXPECT_EQ(decode_wireless(w::build(t, kKey), ring(0x12345678, kKey), kContext).mac, MacState::Absent);
}

TEST(WirelessDecode, TelegramsCutShortAtEveryLayer)
{
    for (const w::Ell ell : {w::Ell::None, w::Ell::Session8D}) {
        for (const int mode : {5, 7}) {
            w::Telegram t;
            t.mode = mode;
            t.ell = ell;
            const w::Bytes whole = w::build(t, kKey);
            const w::Bytes framed = w::format_a(whole);
            for (std::size_t keep = 1; keep < whole.size(); ++keep) {
                // The L field still announces the whole telegram...
                const w::Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(keep));
                const WirelessDecoded d = decode_wireless(cut, ring(0x12345678, kKey), kContext);
                EXPECT_NE(d.error.find("cut short"), std::string::npos) << keep << ": " << d.error;
                EXPECT_TRUE(d.records.empty());
                // ...or was made to fit what is left, which then lacks a layer.
                w::Bytes refit = cut;
                refit[0] = static_cast<std::uint8_t>(refit.size() - 1);
                const WirelessDecoded r = decode_wireless(refit, ring(0x12345678, kKey), kContext);
                EXPECT_FALSE(r.error.empty()) << keep;
                EXPECT_TRUE(r.records.empty()) << keep;
            }
            for (std::size_t keep = 1; keep < framed.size(); ++keep) {
                const w::Bytes cut(framed.begin(), framed.begin() + static_cast<std::ptrdiff_t>(keep));
                EXPECT_FALSE(decode_wireless(cut, ring(0x12345678, kKey), kContext).error.empty()) << keep;
            }
        }
    }
}

TEST(WirelessDecode, FrameFaultsAndWhatIsNotRead)
{
    w::Telegram t;
    const w::Bytes plain = w::build(t, kKey);
    const KeyRing keys = ring(0x12345678, kKey);

    w::Bytes bad_crc = w::format_a(plain);
    bad_crc[14] ^= 0x40; // a byte of block 2
    const WirelessDecoded a = decode_wireless(bad_crc, keys, kContext);
    EXPECT_NE(a.error.find("CRC of block 2"), std::string::npos) << a.error;

    w::Bytes longer = plain;
    longer.push_back(0x00);
    EXPECT_NE(decode_wireless(longer, keys, kContext).error.find("bytes too many"), std::string::npos);

    // A telegram relayed without CRCs is read as it stands, even when its last
    // two bytes happen to be a format B CRC.
    EXPECT_EQ(decode_wireless(w::format_b(plain), keys, kContext).format, FrameFormat::B);
    EXPECT_EQ(decode_wireless(w::format_b(plain), keys, kContext, CrcHandling::Absent).format, FrameFormat::NoCrc);

    struct Unread {
        std::string body; // after the link layer
        std::string says;
    };
    const std::vector<Unread> unread = {
        {"7A 01 00 00 0D 00 00 00 00", "security mode 13 is not supported"},
        {"7A 01 00 10 07 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00", "mode 7 needs the message counter"},
        {"8D 20 01 23 01 00 20 00 00 7A", "extended link layer is encrypted"},
        {"51 01 02 03", "CI 51 is not a transport layer"},
        {"90 03 00 08 00 7A", "fields of the authentication and fragmentation layer"},
        {"90 02 00 40 7A", "a fragment of a longer message"},
    };
    for (const Unread& u : unread) {
        w::Bytes b(plain.begin(), plain.begin() + 10);
        const w::Bytes body = w::hex(u.body);
        b.insert(b.end(), body.begin(), body.end());
        b[0] = static_cast<std::uint8_t>(b.size() - 1);
        const WirelessDecoded d = decode_wireless(b, keys, kContext);
        EXPECT_NE(d.error.find(u.says), std::string::npos) << u.body << ": " << d.error;
    }
}

} // namespace

namespace {

TEST(WirelessDecode, RecordsDecryptedHereStayAcrossTelegramsWithTheirTicks)
{
    w::Telegram t;
    w::Bytes datagram = w::build(t, kKey);
    datagram.insert(datagram.end(), {0x00, 0x50}); // the radio module's trailing bytes
    std::vector<TSlave_wMBus> slaves;
    const WirelessContext heard{rmTelit, "01/02/2026", "10:00:00", "."};
    ASSERT_EQ(take_wireless_telegram(datagram, slaves, heard), std::optional<std::size_t>(0));
    TSlave_wMBus& meter = slaves[0];
    ASSERT_TRUE(meter.Cripted);
    EXPECT_TRUE(meter.List_Var.empty());
    EXPECT_EQ(meter.Last_Encrypted, w::Bytes(datagram.begin(), datagram.end() - 2));

    w::Key other = kKey;
    other[0] ^= 0x80;
    EXPECT_FALSE(take_records_decrypted(meter, ring(0x12345678, other), kContext));
    EXPECT_FALSE(take_records_decrypted(meter, ring(0x12345679, kKey), kContext));
    EXPECT_TRUE(meter.List_Var.empty());
    ASSERT_TRUE(take_records_decrypted(meter, ring(0x12345678, kKey), kContext));
    ASSERT_EQ(meter.List_Var.size(), 2u);
    EXPECT_TRUE(meter.Cripted); // the converter still needs the key
    meter.List_Var[1].Enable = false;

    // The next encrypted telegram leaves the records until it is decrypted
    // too; the decrypted records keep the user's ticks.
    t.access = 0x36;
    datagram = w::build(t, kKey);
    datagram.insert(datagram.end(), {0x00, 0x50});
    ASSERT_EQ(take_wireless_telegram(datagram, slaves, heard), std::optional<std::size_t>(0));
    ASSERT_EQ(slaves[0].List_Var.size(), 2u);
    EXPECT_EQ(slaves[0].Last_Encrypted[11], 0x36); // the access number
    ASSERT_TRUE(take_records_decrypted(slaves[0], ring(0x12345678, kKey), kContext));
    EXPECT_TRUE(slaves[0].List_Var[0].Enable);
    EXPECT_FALSE(slaves[0].List_Var[1].Enable);

    const KeyTrial trial = try_key(slaves[0].Last_Encrypted, kKey);
    EXPECT_EQ(trial.key, KeyState::Fits);
    EXPECT_EQ(trial.records, 2u);
    EXPECT_EQ(try_key(slaves[0].Last_Encrypted, other).key, KeyState::Wrong);
}

} // namespace
