/*
 * Feeds M-Bus frames as hex text to the mbus-decode command and compares its JSON, its plain
 * listing and its errors. The run helper puts string streams in place of the standard streams, so
 * a frame comes either from the input text or from a file in the test data folder. One frame with
 * a single record and its exact JSON serve as the reference for the input format tests. The other
 * frames cover text records, decimal factors, answers without the long header and the fixed data
 * structure. Changing a byte inside a frame means adjusting its checksum too, and its two length
 * bytes if the count changes.
 */
#include "cli/Command.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace tessera::cli {
namespace {

struct Outcome {
    int code;
    std::string out;
    std::string err;
};

// Puts the command name in front of the arguments and returns the exit code with both output
// texts. Without an input argument the command finds an empty standard input.
Outcome run(const std::vector<std::string>& args, const std::string& input = {})
{
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    Io io{in, out, err};
    Context context;
    std::vector<std::string> argv = {"mbus-decode"};
    argv.insert(argv.end(), args.begin(), args.end());
    const int code = run_cli(argv, context, io);
    return {code, out.str(), err.str()};
}

std::string data_file(const char* name)
{
    return std::string(TESSERA_TEST_DATA_DIR) + "/mbus/" + name;
}

// Address 1, identification 12345678, ABB, version 2, medium 4, status 0, one
// record: 32-bit volume in litres, 123456.
constexpr const char* kOneRecordFrame =
    "68 15 15 68 08 01 72 78 56 34 12 42 04 02 04 00 00 00 00 04 13 40 E2 01 00 15 16";

constexpr const char* kOneRecordJson =
    R"({"header":{"address":1,"id":"12345678","manufacturer":"ABB","manufacturerCode":1090,"version":2,)"
    R"("medium":4,"status":0},"complete":true,"records":[{"dif":"$04","dife":"","vif":"$13","vife":"",)"
    R"("dataField":"32 Bit Integer","function":"Istantaneous value","storage":0,"tariff":0,"subunit":0,)"
    R"("typeOfData":2,"vifeIndex":0,"description":"Volume m3","value":"123.456","number":123.456,"unit":"m3",)"
    R"("text":null,"data":"40E20100"}]})"
    "\n";

TEST(MbusDecodeCommand, JsonContract)
{
    // No file name is given, so the frame is read from standard input. The whole text is compared,
    // which fixes the order of the keys and the final line break as well.
    const Outcome r = run({"--json"}, kOneRecordFrame);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, kOneRecordJson);
    EXPECT_EQ(r.err, "");
}

TEST(MbusDecodeCommand, HexTextInAnyCaseWithOrWithoutBlanks)
{
    // Blanks, tabs and line breaks may stand between digits or be absent, and a byte-order mark
    // may come first. The mark is a literal of its own because its last hex escape would otherwise
    // take in the digits 68. The argument "-" names standard input.
    for (const char* text :
         {"681515680801727856341242040204000000000413 40e2010015 16",
          "68151568\n0801727856341242040204000000000413\r\n40E20100\t1516\n",
          "\xEF\xBB\xBF"
          "68 15 15 68 08 01 72 78 56 34 12 42 04 02 04 00 00 00 00 04 13 40 E2 01 00 15 16\n",
          "  68 15 15 68 08 01 72 78 56 34 12 42 04 02 04 00 00 00 00 04 13 40 e2 01 00 15 16  "}) {
        const Outcome r = run({"--json", "-"}, text);
        EXPECT_EQ(r.code, 0) << text << ": " << r.err;
        EXPECT_EQ(r.out, kOneRecordJson) << text;
    }
}

TEST(MbusDecodeCommand, RejectedFramesExitWithBadInput)
{
    struct Case {
        const char* input;
        const char* reason;
    };
    // The first three frames differ from the good one in one byte each: checksum, second length
    // byte, stop byte. The 7G and odd-digit inputs are also cut short, yet the text fault is the
    // one expected, so the digits are judged before the frame structure.
    const Case cases[] = {
        {"68 15 15 68 08 01 72 78 56 34 12 42 04 02 04 00 00 00 00 04 13 40 E2 01 00 16 16", "checksum"},
        {"68 15 14 68 08 01 72 78 56 34 12 42 04 02 04 00 00 00 00 04 13 40 E2 01 00 15 16", "length"},
        {"68 15 15 68 08 01 72 78 56 34 12 42 04 02 04 00 00 00 00 04 13 40 E2 01 00 15 17", "stop"},
        {"10 7B 01 7C 16", "short"},
        {"E5", "short"},
        {"68 15 15 68 08 01 7G", "hexadecimal"},
        {"68 15 1", "odd"},
        {"0x68", "hexadecimal"},
        {"", "no frame"},
    };
    for (const Case& c : cases) {
        for (const bool json : {false, true}) {
            const Outcome r = json ? run({"--json"}, c.input) : run({}, c.input);
            EXPECT_EQ(r.code, 2) << c.input;
            // A refused frame must leave standard output empty in both formats, so a reader of the
            // JSON never gets part of a result.
            EXPECT_EQ(r.out, "") << c.input;
            EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.input << ": " << r.err;
        }
    }
}

TEST(MbusDecodeCommand, BadChecksumFileIsRejected)
{
    const Outcome r = run({data_file("bad_checksum.hex")});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("checksum"), std::string::npos) << r.err;
}

TEST(MbusDecodeCommand, ArgumentsAndFiles)
{
    EXPECT_EQ(run({"--xml"}, kOneRecordFrame).code, 2);
    // Two file names are a usage error with code 2, unlike the 3 for a file that cannot be read.
    EXPECT_EQ(run({"a.hex", "b.hex"}).code, 2);
    const Outcome missing = run({data_file("no_such_file.hex")});
    EXPECT_EQ(missing.code, 3);
    EXPECT_NE(missing.err.find("no_such_file.hex"), std::string::npos);
}

TEST(MbusDecodeCommand, ListingLikeTheResultTree)
{
    const Outcome r = run({data_file("heat_meter.hex")});
    ASSERT_EQ(r.code, 0) << r.err;
    // The first value can be followed by hand: 3F 4E 00 00, lowest byte first, is 0x4E3F = 20031,
    // and VIF $06 counts in kWh, giving 20031000 Wh.
    const std::string expected_start = "Primary Address = 5 - Secondary Address = 12345678 - Manufacturer = "
                                       "ABB(1090) - Version = 2 - Type = 4\n"
                                       "  Value = 20031000 - Type = Energy Wh (U0S0T0)\n"
                                       "    Storage Number = 0\n"
                                       "    Tariff = 0\n"
                                       "    Unit = 0\n"
                                       "    Data Field = 32 Bit Integer\n"
                                       "    Function Field = Istantaneous value\n"
                                       "    Type = Energy Wh\n"
                                       "    Value = 20031000\n"
                                       "    DIF = $04\n"
                                       "    VIF = $06\n"
                                       "    DIFE = \n"
                                       "    VIFE = \n"
                                       "    DATA = $3F4E0000\n"
                                       "  Value = 3.01 - Type = Volume m3 (U0S0T0)\n";
    EXPECT_EQ(r.out.substr(0, expected_start.size()), expected_start);
    EXPECT_NE(r.out.find("  Value = 15/06/24 08:45 - Type = Time Point Date and Time (Type F) (U0S1T0)\n"),
              std::string::npos);
    // The short form U1S0T1 repeats the unit, storage number and tariff of the detail lines.
    EXPECT_NE(r.out.find("  Value = 123.456 - Type = Volume m3 (U1S0T1)\n"
                         "    Storage Number = 0\n"
                         "    Tariff = 1\n"
                         "    Unit = 1\n"),
              std::string::npos);
    // In DIFE $50, bit 6 gives unit 1 and bits 4 and 5 give tariff 1. The blank after the byte is
    // part of the expected output.
    EXPECT_NE(r.out.find("    DIFE = $50 \n"), std::string::npos);
    EXPECT_NE(r.out.find("  Value = -53.412 - Type = Volume m3 (U0S0T0)\n"), std::string::npos);
    // Fourteen records, each with its summary line and twelve detail lines.
    std::size_t lines = 0;
    for (const char c : r.out)
        lines += c == '\n';
    // One header line and 14 blocks of 13 lines make 183; a detail line added to the listing
    // changes this count and the expected start above.
    EXPECT_EQ(lines, 1u + 14u * 13u);
}

TEST(MbusDecodeCommand, JsonOfAFullFrame)
{
    const Outcome r = run({"--json", data_file("heat_meter.hex")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.rfind(R"({"header":{"address":5,"id":"12345678","manufacturer":"ABB",)", 0), 0u);
    EXPECT_NE(r.out.find(R"("complete":true)"), std::string::npos);
    // The text is sent last character first: the data bytes 41 to 46 are ABCDEF, the value reads
    // FEDCBA. A text record has null as its number.
    EXPECT_NE(
        r.out.find(R"({"dif":"$0D","dife":"","vif":"$FD","vife":"$11 ","dataField":"Variable Length - )"
                   R"(ASCII String with 6characters","function":"Istantaneous value","storage":0,"tariff":0,)"
                   R"("subunit":0,"typeOfData":19,"vifeIndex":12,"description":"Customer","value":"FEDCBA",)"
                   R"("number":null,"unit":"","text":"FEDCBA","data":"414243444546"})"),
        std::string::npos);
    EXPECT_NE(r.out.find("\"description\":\"Flow Temperature \u00b0C\",\"value\":\"68.4\""),
              std::string::npos);
    EXPECT_EQ(r.out.back(), '\n');
}

TEST(MbusDecodeCommand, JsonEscapesMeterTexts)
{
    // Variable-length text (customer, 3 characters sent last first) of a
    // quote, a backslash and a control character; header as above; then the
    // more-records marker.
    // 08 01 72 78 56 34 12 42 04 02 04 00 00 00 00 | 0D FD 11 03 01 5C 22 | 1F
    const Outcome r = run(
        {"--json"}, "68 17 17 68 08 01 72 78 56 34 12 42 04 02 04 00 00 00 00 0D FD 11 03 01 5C 22 1F 97 16");
    ASSERT_EQ(r.code, 0) << r.err;
    // The closing 1F says that more records follow in another frame. The decode still succeeds,
    // and only this flag tells the caller that the answer is partial.
    EXPECT_NE(r.out.find(R"("complete":false)"), std::string::npos);
    // In a raw literal the backslashes are plain characters, so this is the escaped JSON itself.
    // The bytes 01 5C 22 come out reversed: quote, backslash, control character.
    EXPECT_NE(r.out.find(R"("value":"\"\\\u0001","number":null,"unit":"","text":"\"\\\u0001")"),
              std::string::npos)
        << r.out;
}

// The value as the standard defines it: a mode 2 frame (CI 76) with a
// plain-text unit and a version text.
// 08 05 76 | 09 67 01 06 (identification, most significant byte first) | 04 42 (ABB)
// 02 04 1A 00 00 00 | 02 FC 03 25 52 48 74 11 D4 (16 bit, unit "%RH", in mode 2
// first character first, x 10^-2, 11D4 = 4564) | 0D FD 0F 05 33 2E 36 2E 31 ("3.6.1")
constexpr const char* kMode2Frame = "68 21 21 68 08 05 76 09 67 01 06 04 42 02 04 1A 00 00 00 "
                                    "02 FC 03 25 52 48 74 11 D4 0D FD 0F 05 33 2E 36 2E 31 8D 16";

TEST(MbusDecodeCommand, JsonNumberUnitAndText)
{
    const Outcome r = run({"--json"}, kMode2Frame);
    ASSERT_EQ(r.code, 0) << r.err;
    // The identification 09670106 loses its leading zero.
    EXPECT_NE(r.out.find(R"("id":"9670106","manufacturer":"ABB")"), std::string::npos) << r.out;
    // 0x11D4 = 4564, times 10^-2 gives 45.64. The unit is part of the value text but not of the
    // number.
    EXPECT_NE(r.out.find(R"("value":"45.64 %RH","number":45.64,"unit":"%RH","text":null,"data":"11D4")"),
              std::string::npos)
        << r.out;
    // In mode 2 the text is not reversed, unlike the CI 72 frames above.
    EXPECT_NE(r.out.find(R"("value":"3.6.1","number":null,"unit":"","text":"3.6.1")"), std::string::npos)
        << r.out;
}

TEST(MbusDecodeCommand, ListingShowsTheSameValueAndUnit)
{
    const Outcome r = run({}, kMode2Frame);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Secondary Address = 9670106 - Manufacturer = ABB"), std::string::npos) << r.out;
    // The factor named in the type text has already been applied to the value, so it must not be
    // applied again.
    EXPECT_NE(r.out.find("  Value = 45.64 %RH - Type = Vif in following String - Moltiplicative Correction "
                         "Factor: 10^(-2) (U0S0T0)\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("  Value = 3.6.1 - Type = Other Software Version Number (U0S0T0)\n"),
              std::string::npos);
}

TEST(MbusDecodeCommand, FramesWithoutTheFixedHeader)
{
    // CI 78: records from byte 7; one record (01 03 05), then 3F at byte 10.
    const Outcome r = run({"--json"}, "68 07 07 68 08 00 78 01 03 05 3F C8 16");
    ASSERT_EQ(r.code, 0) << r.err;
    // Offsets count from 0 at the first 68, which puts 3F at 10. The record before it is kept, and
    // the exit code stays 0.
    EXPECT_NE(r.out.find(R"("stoppedAt":10)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(R"("value":"5","number":5,"unit":"Wh")"), std::string::npos) << r.out;
    // The shortest answer with CI 78 is accepted; with CI 72 it is refused.
    EXPECT_EQ(run({}, "68 05 05 68 08 00 78 0F 00 8F 16").code, 0);
    // The checksum is 89 instead of 8F to match the changed CI byte, so the refusal comes from the
    // header: CI 72 needs 12 bytes after it and only two follow.
    EXPECT_EQ(run({}, "68 05 05 68 08 00 72 0F 00 89 16").code, 2);
}

TEST(MbusDecodeCommand, FixedDataStructure)
{
    // CI 73: identification 12345678, access 0A, status 00, medium/unit E9 7E
    // (water; litres; the same unit historic), counters 1 and 135 in BCD.
    const Outcome r =
        run({"--json"}, "68 13 13 68 08 05 73 78 56 34 12 0A 00 E9 7E 01 00 00 00 35 01 00 00 3C 16");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find(R"("id":"12345678")"), std::string::npos) << r.out;
    // The medium is split over the top two bits of both unit bytes: 01 from 7E and 11 from E9 make
    // 0111 = 7.
    EXPECT_NE(r.out.find(R"("medium":7)"), std::string::npos) << r.out;
    EXPECT_NE(
        r.out.find(R"("description":"Counter 1 - Volume m3","value":"0.001","number":0.001,"unit":"m3")"),
        std::string::npos)
        << r.out;
    // 35 01 00 00 is BCD with the lowest byte first, so 135 litres, or 0.135 m3.
    EXPECT_NE(r.out.find(R"("value":"0.135","number":0.135,"unit":"m3")"), std::string::npos) << r.out;
}

} // namespace
} // namespace tessera::cli
