#include "cli/Command.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>
#include <vector>

#include "CliRun.h"
#include "ScratchDir.h"
#include "WirelessKit.h"

namespace tessera::cli {
namespace {

namespace w = tessera::test::wireless;

const w::Key kKey = {0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6, 0x07, 0x18, 0x29, 0x3A, 0x4B, 0x5C, 0x6D, 0x7E, 0x8F, 0x90};
const w::Key kOtherKey = {0x0F, 0x1E, 0x2D, 0x3C, 0x4B, 0x5A, 0x69, 0x78, 0x87, 0x96, 0xA5, 0xB4, 0xC3, 0xD2, 0xE1, 0xF0};

using Outcome = test::CliRun;

Outcome run(std::vector<std::string> args, const std::string& input = {})
{
    args.insert(args.begin(), "wmbus-decode");
    return test::run_cli(args, input);
}

std::string key_text(const w::Key& key)
{
    std::string text = w::hex_text({key.begin(), key.end()});
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

// The key in every form it could be written: upper and lower case, with and
// without blanks, and its first half.
void expect_no_key(const Outcome& r, const w::Key& key)
{
    const std::string compact = key_text(key);
    std::string spaced = w::hex_text({key.begin(), key.end()});
    for (std::string form : {compact, spaced, compact.substr(0, 16)}) {
        for (int lower = 0; lower < 2; ++lower) {
            if (lower)
                std::transform(form.begin(), form.end(), form.begin(), [](unsigned char c) { return std::tolower(c); });
            EXPECT_EQ(r.out.find(form), std::string::npos) << form;
            EXPECT_EQ(r.err.find(form), std::string::npos) << form;
        }
    }
}

class WmbusDecodeCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        keys_ = (dir_.path() / "keys.txt").string();
        std::ofstream(keys_) << "# site keys\n12345678 " << key_text(kKey) << "\n00223344 " << key_text(kKey)
                             << "\n";
    }
    tessera::test::ScratchDir dir_{"wmbus-decode"};
    std::string keys_;
};

TEST_F(WmbusDecodeCommand, DecodesEachLineAndTellsWhichKeyFits)
{
    w::Telegram clear;
    clear.mode = 0;
    w::Telegram mode5;
    w::Telegram mode7;
    mode7.mode = 7;
    mode7.ell = w::Ell::Short8C;
    w::Telegram wrong; // another meter, sealed with a key the file does not hold for it
    wrong.header = w::Header::Long72;
    wrong.tpl = {0x1596, 0x00223344, 0x21, 0x04};
    const std::string input = "# captured on site\n" + w::hex_text(w::build(clear, kKey)) + "\n\n" +
                              w::hex_text(w::format_a(w::build(mode5, kKey))) + "\r\n" +
                              w::hex_text(w::format_b(w::build(mode7, kKey))) + "\n" +
                              w::hex_text(w::build(wrong, kOtherKey)) + "\n";

    const Outcome json = run({"--keys", keys_, "--json"}, input);
    EXPECT_EQ(json.code, 1) << json.err;
    std::vector<nlohmann::json> objects;
    for (const std::string& line : test::lines_of(json.out))
        objects.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(objects.size(), 4u) << json.out;
    const std::vector<int> numbers = {2, 4, 5, 6};
    const std::vector<std::string> formats = {"none", "A", "B", "none"};
    for (std::size_t i = 0; i < 3; ++i) {
        const nlohmann::json& o = objects[i];
        EXPECT_EQ(o["telegram"], numbers[i]);
        EXPECT_EQ(o["format"], formats[i]);
        EXPECT_EQ(o["link"]["id"], "12345678");
        EXPECT_EQ(o["link"]["manufacturer"], "AMB");
        EXPECT_EQ(o["records"].size(), 2u);
        EXPECT_EQ(o["records"][0]["number"], 123.456);
        EXPECT_EQ(o["records"][0]["unit"], "m3");
        EXPECT_EQ(o["complete"], true);
    }
    EXPECT_EQ(objects[0]["security"]["mode"], 0);
    EXPECT_TRUE(objects[0]["security"]["keyFits"].is_null());
    EXPECT_EQ(objects[1]["security"]["mode"], 5);
    EXPECT_EQ(objects[1]["security"]["encryptedBlocks"], 1);
    EXPECT_EQ(objects[1]["security"]["keyFits"], true);
    EXPECT_EQ(objects[2]["security"]["mode"], 7);
    EXPECT_EQ(objects[2]["security"]["messageCounter"], 0x102);
    EXPECT_EQ(objects[2]["security"]["mac"], "matches");
    EXPECT_EQ(objects[2]["ell"]["ci"], 0x8C);

    const nlohmann::json& failed = objects[3];
    EXPECT_EQ(failed["telegram"], 6);
    EXPECT_EQ(failed["header"]["id"], "00223344");
    EXPECT_EQ(failed["security"]["keyFits"], false);
    EXPECT_EQ(failed["security"]["key"], "wrong");
    EXPECT_FALSE(failed.contains("records"));
    EXPECT_NE(failed["error"].get<std::string>().find("does not fit"), std::string::npos);
    EXPECT_NE(json.err.find("telegram 6: the key does not fit"), std::string::npos) << json.err;
    expect_no_key(json, kKey);
    expect_no_key(json, kOtherKey);

    // The listing: the scan window's meter line and records, and the security line.
    const Outcome listing = run({"--keys", keys_}, input);
    EXPECT_EQ(listing.code, 1);
    EXPECT_NE(listing.out.find("Manufacturer = AMB - Address = 12345678 - Version = 1 - Device Type = 7 - \n"),
              std::string::npos)
        << listing.out;
    EXPECT_NE(listing.out.find("  Value = 123.456 - Type = Volume m3 (U0S0T0)\n"), std::string::npos);
    EXPECT_NE(listing.out.find("  Security: mode 5, 1 encrypted block(s), key fits\n"), std::string::npos);
    EXPECT_NE(listing.out.find("  Security: mode 7, 1 encrypted block(s), key fits, MAC matches\n"),
              std::string::npos);
    EXPECT_EQ(listing.out.find("00223344"), std::string::npos); // the failed telegram lists nothing
    expect_no_key(listing, kKey);
}

TEST_F(WmbusDecodeCommand, OneTelegramAsArgumentAndItsFailures)
{
    w::Telegram t;
    const w::Bytes telegram = w::build(t, kKey);
    EXPECT_EQ(run({"--keys", keys_, w::hex_text(telegram)}).code, 0);

    struct Failure {
        std::string telegram;
        std::string says;
    };
    const std::string cut = w::hex_text({telegram.begin(), telegram.begin() + 20});
    const std::vector<Failure> failures = {
        {cut, "telegram 1: cut short"},
        {w::hex_text(telegram).replace(0, 2, "2F"), "telegram 1: cut short"},
        {"1E 44 ZZ", "telegram 1: "},
    };
    for (const Failure& f : failures) {
        const Outcome r = run({"--keys", keys_, f.telegram});
        EXPECT_EQ(r.code, 1) << f.telegram;
        EXPECT_NE(r.err.find(f.says), std::string::npos) << r.err;
        expect_no_key(r, kKey);
    }
    const Outcome no_keys = run({w::hex_text(telegram)});
    EXPECT_EQ(no_keys.code, 1);
    EXPECT_NE(no_keys.err.find("no keys file given"), std::string::npos) << no_keys.err;
}

TEST_F(WmbusDecodeCommand, ArgumentsAndKeysFiles)
{
    const std::string bad_keys = (dir_.path() / "bad.txt").string();
    std::ofstream(bad_keys) << "12345678 " << key_text(kKey) << "\n12345678 " << key_text(kKey).substr(0, 30)
                            << "\n";
    w::Telegram t;
    const std::string telegram = w::hex_text(w::build(t, kKey));
    struct Case {
        std::vector<std::string> args;
        std::string input;
        int code;
        std::string says;
    };
    const std::vector<Case> cases = {
        {{"--keys", bad_keys, telegram}, "", 2, "bad.txt: line 2: expected"},
        {{"--keys", (dir_.path() / "missing.txt").string(), telegram}, "", 3, "cannot be read"},
        {{"--keys", dir_.path().string(), telegram}, "", 3, "it is a folder"},
        {{"--keys"}, "", 2, "--keys needs a file"},
        {{"--hex", telegram}, "", 2, "unknown option --hex"},
        {{telegram, telegram}, "", 2, "one TELEGRAM at most"},
        {{"-"}, "# nothing here\n\n", 2, "no telegram in the input"},
        {{}, std::string(5000, '0') + "\n" + telegram + "\n", 1, "telegram 1: a line longer than 4096"},
    };
    for (const Case& c : cases) {
        const Outcome r = run(c.args, c.input);
        EXPECT_EQ(r.code, c.code) << c.says << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        expect_no_key(r, kKey);
    }
    // The telegram after the overlong line is still decoded.
    EXPECT_NE(run({"--keys", keys_}, std::string(5000, '0') + "\n" + telegram + "\n").out.find("key fits"),
              std::string::npos);
    // With --json the overlong line gets its object too, its error as on standard error.
    const Outcome json = run({"--json"}, std::string(5000, '0') + "\n");
    EXPECT_EQ(json.code, 1);
    EXPECT_EQ(json.out, "{\"telegram\":1,\"format\":\"none\",\"error\":\"a line longer than 4096 characters is "
                        "not one telegram\"}\n");
    EXPECT_NE(json.err.find("telegram 1: a line longer than 4096 characters is not one telegram"),
              std::string::npos);
}

} // namespace
} // namespace tessera::cli
