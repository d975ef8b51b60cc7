#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "WirelessKit.h"
#include "mbus/WirelessTelegram.h"

namespace {

using namespace tessera::mbus;
using Bytes = std::vector<std::uint8_t>;

using tessera::test::wireless::hex;

// L, the body, and the module's two trailing bytes (the last the signal level).
Bytes datagram(const std::string& body, std::uint8_t signal = 0x50)
{
    const Bytes b = hex(body);
    // L counts the body alone, so a whole datagram has L + 3 bytes. The cast keeps eight bits,
    // which limits a body to 255 bytes.
    Bytes d{static_cast<std::uint8_t>(b.size())};
    d.insert(d.end(), b.begin(), b.end());
    d.push_back(0x00);
    d.push_back(signal);
    return d;
}

const WirelessContext kContext{rmTelit, "01/02/2026", "10:00:00", "."};

TEST(WirelessTelegram, EncryptionAndRecordsByCi)
{
    struct Case {
        const char* name;
        std::string body;
        bool encrypted;
        std::size_t records;
        std::uint32_t ala_address;
    };
    // For CI 7A bytes 15 and 16, right after the configuration word, decide: one 2F among them
    // marks the telegram as clear, and with none it counts as encrypted even if that word is 0000.
    // For CI 8D an inner 78 brings clear records; without it there are none, and the four-byte
    // field (00000020 or 00000000) decides the encrypted flag. Addresses are sent low byte first,
    // so 78563412 becomes 0x12345678. CI 72 carries an address of its own, which replaces the
    // 01000000 of the link header.
    const Case cases[] = {
        {"7A clear", "44 4304 78563412 01 07 7A 01 00 0000 2F2F 0C13 78563412 2F", false, 1, 0x12345678},
        {"7A one 2F is enough", "44 4304 78563412 01 07 7A 01 00 0000 0C13 78563412", true, 0, 0x12345678},
        // Decoded from byte 15: DIF 04, VIF 2F, four data bytes; the rest runs past the end.
        {"7A 2F second", "44 4304 78563412 01 07 7A 01 00 0000 042F 0C13 78563412", false, 1, 0x12345678},
        {"7A encrypted", "44 4304 78563412 01 07 7A 01 00 1005 0413 AABBCCDD", true, 0, 0x12345678},
        {"8D application header 78", "44 4304 78563412 01 07 8D 20 01 00000020 0000 78 0C13 78563412", false,
         1, 0x12345678},
        {"8D encrypted, no 78", "44 4304 78563412 01 07 8D 20 01 00000020 0000 72 0C13 78563412", true, 0,
         0x12345678},
        {"8D clear, no 78", "44 4304 78563412 01 07 8D 20 01 00000000 0000 72 0C13 78563412", false, 0,
         0x12345678},
        {"72 long header", "44 4304 01000000 02 04 72 21436587 3A63 05 06 03 00 0000 0B13 563412", false, 1,
         0x87654321},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new list for each row, so the meter is unknown and lands at index 0.
        std::vector<TSlave_wMBus> slaves;
        const std::optional<std::size_t> index = take_wireless_telegram(datagram(c.body), slaves, kContext);
        ASSERT_EQ(index, std::optional<std::size_t>(0));
        ASSERT_EQ(slaves.size(), 1u);
        EXPECT_EQ(slaves[0].Cripted, c.encrypted);
        EXPECT_EQ(slaves[0].List_Var.size(), c.records);
        EXPECT_EQ(slaves[0].ALA_Address, c.ala_address);
        EXPECT_EQ(slaves[0].DateTime, "01/02/2026 10:00:00");
    }
}

TEST(WirelessTelegram, RecordsStopBeforeTheTrailingBytes)
{
    // 8-bit value 0x2A; the trailing bytes would read as a second record (01 = 8-bit,
    // VIF 50) were they taken as data.
    std::vector<TSlave_wMBus> slaves;
    // The body has 19 bytes, so L is 19 and decoding must end after 2A; bytes 20 and 21 are the
    // trailing pair.
    Bytes d = datagram("44 4304 78563412 01 07 7A 01 00 0000 2F2F 0113 2A");
    d[d.size() - 2] = 0x01;
    ASSERT_TRUE(take_wireless_telegram(d, slaves, kContext));
    ASSERT_EQ(slaves[0].List_Var.size(), 1u);
    EXPECT_EQ(slaves[0].List_Var[0].totdati, "2A");
}

TEST(WirelessTelegram, LengthRuleAndShortHeadersAreDropped)
{
    std::vector<TSlave_wMBus> slaves;
    // Sixteen body bytes give L = 16 and a size of 19; the copies of 20 and 18 bytes below break
    // the rule. Nothing follows 2F2F, so a complete header without records is still a telegram.
    Bytes good = datagram("44 4304 78563412 01 07 7A 01 00 0000 2F2F");
    EXPECT_TRUE(is_wireless_telegram(good));
    Bytes longer = good;
    longer.push_back(0);
    EXPECT_FALSE(take_wireless_telegram(longer, slaves, kContext));
    Bytes shorter(good.begin(), good.end() - 1);
    EXPECT_FALSE(take_wireless_telegram(shorter, slaves, kContext));
    EXPECT_FALSE(take_wireless_telegram(Bytes{}, slaves, kContext));
    // Even L = 0 needs three bytes in all, so a single zero is too short.
    EXPECT_FALSE(take_wireless_telegram(Bytes{0}, slaves, kContext));
    // Headers cut short for their CI (the length rule holds).
    for (const char* body :
         {"44 4304 78563412 01 07 7A 01 00 0000 2F", "44 4304 78563412 01 07 8D 20 01 00000020 00",
          "44 4304 01000000 02 04 72 21436587 3A63 05 06 03 00 00", "44 4304 78563412 01"}) {
        // In turn: the second 2F is missing, the 0000 after 00000020 is cut in half, the
        // configuration word is cut in half, and the body ends before the CI byte.
        SCOPED_TRACE(body);
        EXPECT_FALSE(take_wireless_telegram(datagram(body), slaves, kContext));
    }
    // A refused datagram must not leave a half-filled entry behind.
    EXPECT_TRUE(slaves.empty());
}

TEST(WirelessTelegram, SignalLevel)
{
    // The level is the negated byte less 2: 0x50 is 80, so -80 - 2 = -82. A byte of 126 gives
    // -128, the lowest value a signed byte can hold.
    EXPECT_EQ(telit_rssi(0x50), -82);
    EXPECT_EQ(telit_rssi(0x00), -2);
    EXPECT_EQ(telit_rssi(126), -128);
    EXPECT_EQ(radiocrafts_rssi(0xA5), -45); // -91 / 2, toward zero
    // The signed byte is halved without an offset, so 0x50 stays positive: 80 / 2 = 40.
    EXPECT_EQ(radiocrafts_rssi(0x50), 40);
}

TEST(WirelessTelegram, ExtendedLinkWithoutApplicationHeaderKeepsTheRecords)
{
    std::vector<TSlave_wMBus> slaves;
    ASSERT_TRUE(take_wireless_telegram(datagram("44 4304 78563412 01 07 7A 01 00 0000 2F2F 0C13 78563412"),
                                       slaves, kContext));
    ASSERT_EQ(slaves[0].List_Var.size(), 1u);
    WirelessContext later = kContext;
    later.time_text = "10:05:00";
    // The same meter now sends 8D without an inner 78, which yields no records. The call still
    // reports a telegram, but the entry keeps its records, time, encrypted flag and signal; a
    // level taken from the new 0x10 would be -18.
    ASSERT_TRUE(take_wireless_telegram(
        datagram("44 4304 78563412 01 07 8D 20 01 00000020 0000 72 0C13 11110000", 0x10), slaves, later));
    ASSERT_EQ(slaves.size(), 1u);
    EXPECT_EQ(slaves[0].List_Var.size(), 1u);
    EXPECT_EQ(slaves[0].DateTime, "01/02/2026 10:00:00");
    EXPECT_FALSE(slaves[0].Cripted);
    EXPECT_EQ(slaves[0].RSSI, -82);
}

// The records a known meter's new telegram brings keep the user's ticks: a
// record keeps the tick of the earlier one with the same DIF, VIF, VIFEs,
// storage, tariff and subunit (the n-th of a kind that of the n-th).
TEST(WirelessTelegram, NewRecordsKeepTheTicksOfTheRecordsTheyRepeat)
{
    const std::string header = "44 4304 78563412 01 07 7A 01 00 0000 2F2F ";
    std::vector<TSlave_wMBus> slaves;
    // Volume; the same at storage 1; at tariff 1; at subunit 1; as a 32-bit
    // integer; volume again (a second record of the same kind).
    ASSERT_TRUE(take_wireless_telegram(datagram(header + "0C13 01000000 4C13 02000000 8C1013 03000000 "
                                                         "8C4013 04000000 0413 05000000 0C13 06000000"),
                                       slaves, kContext));
    ASSERT_EQ(slaves[0].List_Var.size(), 6u);
    // These are the storage 1 record, the subunit 1 record and the second plain volume; 0, 2 and 4
    // stay ticked for contrast.
    for (const std::size_t unticked : {1u, 3u, 5u})
        slaves[0].List_Var[unticked].Enable = false;

    // The next telegram: other values, another order, and a record not seen before.
    ASSERT_TRUE(
        take_wireless_telegram(datagram(header + "0413 15000000 0C13 11000000 8C4013 14000000 "
                                                 "4C13 12000000 0C13 16000000 8C1013 13000000 0B13 170000"),
                               slaves, kContext));
    ASSERT_EQ(slaves.size(), 1u);
    const std::vector<TVariable_MBus>& r = slaves[0].List_Var;
    ASSERT_EQ(r.size(), 7u);
    struct Expected {
        const char* data;
        bool enabled;
    };
    // Rows follow the order of the new telegram. The two 0C13 records show the counting: 11000000
    // is the first of its kind and takes the tick of 01000000, 16000000 is the second and takes
    // the cleared one of 06000000. 0B13 has no earlier match and starts ticked. The data text
    // keeps the byte order of the telegram.
    const Expected expected[] = {{"15000000", true},  {"11000000", true},  {"14000000", false},
                                 {"12000000", false}, {"16000000", false}, {"13000000", true},
                                 {"170000", true}};
    for (std::size_t i = 0; i < r.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r[i].totdati, expected[i].data);
        EXPECT_EQ(r[i].Enable, expected[i].enabled);
    }

    // A telegram without the unticked records, then one with them: the choice
    // went with the records it belonged to.
    ASSERT_TRUE(take_wireless_telegram(datagram(header + "0C13 21000000"), slaves, kContext));
    // The list holds just the records of the latest telegram, so the cleared tick of 4C13 was lost
    // with the telegram before, and the record starts ticked again.
    ASSERT_TRUE(take_wireless_telegram(datagram(header + "0C13 31000000 4C13 32000000"), slaves, kContext));
    ASSERT_EQ(slaves[0].List_Var.size(), 2u);
    EXPECT_TRUE(slaves[0].List_Var[0].Enable);
    EXPECT_TRUE(slaves[0].List_Var[1].Enable);
}

TEST(WirelessTelegram, NewMetersPastTheLimitAreNotTakenKnownOnesAre)
{
    std::vector<TSlave_wMBus> slaves;
    // Adding a small n to 10000000 keeps the address at eight digits, which is four bytes, and
    // gives a different meter for each n.
    auto meter = [](int n) {
        return datagram("44 4304 " + std::to_string(10000000 + n) +
                        " 01 07 7A 01 00 0000 2F2F 0C13 78563412");
    };
    // Starts at a value that the first successful call has to overwrite.
    WirelessTake how = WirelessTake::NotTelegram;
    for (int n = 0; n < 3; ++n) {
        ASSERT_EQ(take_wireless_telegram(meter(n), slaves, kContext, 3, &how), std::optional<std::size_t>(n));
        EXPECT_EQ(how, WirelessTake::Taken);
    }
    // nullopt comes back here just as for a malformed datagram; how is what tells the two apart.
    EXPECT_FALSE(take_wireless_telegram(meter(3), slaves, kContext, 3, &how));
    EXPECT_EQ(how, WirelessTake::ListFull);
    // A meter already in the list needs no new entry, so the limit does not stop it and its own
    // index comes back.
    EXPECT_EQ(take_wireless_telegram(meter(1), slaves, kContext, 3, &how), std::optional<std::size_t>(1));
    EXPECT_EQ(how, WirelessTake::Taken);
    EXPECT_FALSE(take_wireless_telegram(Bytes{0}, slaves, kContext, 3, &how));
    EXPECT_EQ(how, WirelessTake::NotTelegram);
    EXPECT_EQ(slaves.size(), 3u);
    // Without a limit given the list's own bound applies.
    std::vector<TSlave_wMBus> full(kMaxWirelessSlaves);
    EXPECT_FALSE(take_wireless_telegram(meter(9), full, kContext));
    EXPECT_EQ(full.size(), kMaxWirelessSlaves);
}

TEST(WirelessTelegram, KeyText)
{
    EXPECT_EQ(check_key_text("000102030405060708090A0B0C0D0E0F"), KeyTextFault::None);
    // Lower case is a character fault here, though the key file below accepts it.
    EXPECT_EQ(check_key_text("000102030405060708090a0b0c0d0e0f"), KeyTextFault::Character);
    EXPECT_EQ(check_key_text("000102030405060708090A0B0C0D0E0G"), KeyTextFault::Character);
    EXPECT_EQ(check_key_text("000102030405060708090A0B0C0D0E0"), KeyTextFault::Length);
    EXPECT_EQ(check_key_text(""), KeyTextFault::Length);
    // The first pair of digits becomes key[0] and the last key[15].
    const std::array<std::uint8_t, 16> key = key_bytes("FF0102030405060708090A0B0C0D0EA0");
    EXPECT_EQ(key[0], 0xFF);
    EXPECT_EQ(key[15], 0xA0);
}

TEST(WirelessTelegram, KeyFile)
{
    const KeyFile f = parse_key_file("# meters\n\n12345678 000102030405060708090a0b0c0d0e0f\r\n"
                                     "  8765432A\tFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF  \n");
    ASSERT_TRUE(f.error.empty()) << f.error;
    ASSERT_EQ(f.keys.size(), 2u);
    EXPECT_EQ(f.keys[0].address, 0x12345678u);
    EXPECT_EQ(f.keys[0].key[15], 0x0F);
    EXPECT_EQ(f.keys[1].address, 0x8765432Au);
    EXPECT_EQ(f.keys[1].key[0], 0xFF);

    const KeyFile bad = parse_key_file("12345678 00010203\n");
    EXPECT_TRUE(bad.keys.empty());
    EXPECT_EQ(bad.error.rfind("line 1:", 0), 0u);
    // The reason never repeats the key.
    EXPECT_EQ(bad.error.find("00010203"), std::string::npos);
    EXPECT_FALSE(parse_key_file("1234567 000102030405060708090A0B0C0D0E0F\n").error.empty());

    // ANYID (either case) stands for every meter without a line of its own.
    const KeyFile any = parse_key_file("anyid 0F0E0D0C0B0A09080706050403020100\n"
                                       "12345678 000102030405060708090A0B0C0D0E0F\n");
    ASSERT_TRUE(any.error.empty()) << any.error;
    ASSERT_EQ(any.keys.size(), 2u);
    EXPECT_TRUE(any.keys[0].any_id);
    EXPECT_EQ((*any.keys.find(0x12345678))[0], 0x00);
    EXPECT_EQ((*any.keys.find(0x87654321))[0], 0x0F);
    EXPECT_EQ(parse_key_file("12345678 000102030405060708090A0B0C0D0E0F\n").keys.find(0x87654321), nullptr);
    EXPECT_EQ(parse_key_file("# only\nANYIDS 0F0E0D0C0B0A09080706050403020100\n").error.rfind("line 2:", 0), 0u);
}

TEST(WirelessTelegram, KeyRingSetReplacesTheMetersOwnKeyOnly)
{
    KeyRing keys;
    MeterKey any;
    any.any_id = true;
    any.key.fill(0xAA);
    keys.add(any);
    std::array<std::uint8_t, 16> key{};
    key.fill(0x01);
    keys.set(0x12345678, key);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ((*keys.find(0x12345678))[0], 0x01);

    // A second key for the same meter takes the place of the first.
    key.fill(0x02);
    keys.set(0x12345678, key);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ((*keys.find(0x12345678))[15], 0x02);
    // The ANYID line stays for the other meters, address 0 included.
    EXPECT_EQ((*keys.find(0x87654321))[0], 0xAA);
    keys.set(0, key);
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_TRUE(keys[0].any_id);
    EXPECT_EQ((*keys.find(0))[0], 0x02);
    EXPECT_EQ((*keys.find(0x87654321))[0], 0xAA);
}

} // namespace
