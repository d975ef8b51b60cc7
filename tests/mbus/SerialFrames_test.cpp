#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <span>
#include <string>
#include <vector>

#include "FrameText.h"
#include "MbusSim.h"
#include "mbus/SerialFrames.h"

namespace {

using namespace tessera;
using namespace tessera::mbus;
using namespace tessera::test;
using Bytes = std::vector<std::uint8_t>;

// A line played by a script: each read takes the next event, a run of
// characters or a pause (a read that times out). Reads record the time-out
// they were given.
class ScriptedLine final : public SerialLine {
public:
    struct Event {
        Bytes bytes; // empty: the read times out
        bool lost = false;
    };
    std::deque<Event> script;
    std::vector<std::uint32_t> timeouts;
    int discarded = 0;

    std::string open(const std::string&, int) override { return {}; }
    void close() override {}
    std::string write(std::span<const std::uint8_t>) override { return {}; }
    SerialRead read(std::span<std::uint8_t> buffer, std::uint32_t timeout_ms) override
    {
        timeouts.push_back(timeout_ms);
        if (script.empty())
            return {SerialRead::Status::Timeout, 0};
        Event e = std::move(script.front());
        script.pop_front();
        if (e.lost)
            return {SerialRead::Status::Lost, 0};
        if (e.bytes.empty())
            return {SerialRead::Status::Timeout, 0};
        std::copy(e.bytes.begin(), e.bytes.end(), buffer.begin());
        return {SerialRead::Status::Bytes, e.bytes.size()};
    }
    void discard_input() override { ++discarded; }
    void wake() override {}
    std::string lost_reason() const override { return {}; }
};

ScriptedLine::Event chars(std::string_view hex_text)
{
    return {hex(hex_text)};
}
const ScriptedLine::Event kPause{};

// The frames a reader cuts from a script, each as hexadecimal; "timeout"
// and "lost" for reads that gave no frame.
std::vector<std::string> frames_of(std::deque<ScriptedLine::Event> script, std::size_t reads)
{
    ScriptedLine line;
    line.script = std::move(script);
    SerialFrameReader reader(line);
    reader.reset(2400);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < reads; ++i) {
        std::array<std::uint8_t, 300> buffer{};
        const SerialFrameReader::Result r = reader.read_frame(buffer, 200);
        if (r.status == SerialFrameReader::Result::Status::Timeout) {
            out.push_back("timeout");
        } else if (r.status == SerialFrameReader::Result::Status::Lost) {
            out.push_back("lost");
        } else {
            out.push_back(hex_of_bytes(std::span<const std::uint8_t>(buffer).first(r.size)));
        }
    }
    return out;
}

TEST(SerialFrames, FramesEndByTheirLengthFieldTheLoneAcknowledgeOrAPause)
{
    struct Case {
        const char* name;
        std::deque<ScriptedLine::Event> script;
        std::vector<std::string> frames;
    };
    const std::vector<Case> cases = {
        // Complete at L + 6 characters, even as the next frame follows at once.
        {"long frame, then the next",
         {chars("68 03 03 68 08 05 72 7F 16 E5"), kPause},
         {"680303680805727F16", "E5"}},
        {"long frame in pieces",
         {chars("68"), chars("03 03"), chars("68 08 05"), chars("72 7F 16")},
         {"680303680805727F16"}},
        {"short frame", {chars("10 40 05 45 16")}, {"1040054516"}},
        // A lone E5 is an acknowledge only when the line then stays quiet.
        {"acknowledge", {chars("E5"), kPause, chars("E5")}, {"E5", "E5"}},
        {"two acknowledges at once", {chars("E5"), chars("E5"), kPause}, {"E5E5"}},
        // What starts no frame runs to the pause; the frame after it is whole.
        {"noise, then a frame",
         {chars("00 FF 3C"), kPause, chars("68 03 03 68 08 05 72 7F 16")},
         {"00FF3C", "680303680805727F16"}},
        {"header that does not hold together", {chars("68 03 04 68 08 05 72"), kPause}, {"68030468080572"}},
        // A frame cut short by a pause is handed on as it is.
        {"cut short", {chars("68 03 03 68 08"), kPause, chars("E5"), kPause}, {"6803036808", "E5"}},
        {"nothing", {}, {"timeout"}},
        {"lost in the middle of a frame", {chars("68 03 03"), {{}, true}}, {"lost"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(frames_of(c.script, c.frames.size()), c.frames) << c.name;
}

TEST(SerialFrames, TheFirstCharacterIsAwaitedForTheStartLimitAndTheRestForTheGapOnly)
{
    ScriptedLine line;
    line.script = {chars("68 03 03"), chars("68 08 05 72 7F 16")};
    SerialFrameReader reader(line);
    reader.reset(2400);
    std::array<std::uint8_t, 300> buffer{};
    EXPECT_EQ(reader.read_frame(buffer, 187).status, SerialFrameReader::Result::Status::Frame);
    // Two characters of 11 bits at 2400 baud (9.17 ms, rounded up) + 20 ms.
    EXPECT_THAT(line.timeouts, ::testing::ElementsAre(187u, 30u));

    // Characters left behind a frame go with a discard, in the line too.
    line.script = {chars("68 03 03 68 08 05 72 7F 16 E5 E5")};
    EXPECT_EQ(reader.read_frame(buffer, 100).size, 9u);
    reader.discard();
    EXPECT_EQ(line.discarded, 1);
    EXPECT_EQ(reader.read_frame(buffer, 100).status, SerialFrameReader::Result::Status::Timeout);
}

TEST(SerialFrames, LineTimingFollowsTheBitTimesAtEachBaudRate)
{
    struct Case {
        int baud;
        std::uint32_t answer; // 5-character request: (55 + 330) bit times, rounded up, + 50 ms
        std::uint32_t gap;    // 22 bit times, rounded up, + 20 ms
        std::uint32_t transfer_261;
    };
    // 385 bits: 300 baud 1283.3 ms, 2400 baud 160.4 ms, 9600 baud 40.1 ms,
    // 38400 baud 10.03 ms. 261 characters are 2871 bits.
    for (const Case& c : {Case{300, 1284 + 50, 74 + 20, 9570}, Case{2400, 161 + 50, 10 + 20, 1197},
                          Case{9600, 41 + 50, 3 + 20, 300}, Case{38400, 11 + 50, 1 + 20, 75}}) {
        EXPECT_EQ(serial_answer_timeout_ms(c.baud, 5), c.answer) << c.baud;
        EXPECT_EQ(serial_character_gap_ms(c.baud), c.gap) << c.baud;
        EXPECT_EQ(serial_transfer_ms(c.baud, 261), c.transfer_261) << c.baud;
    }
}

} // namespace
