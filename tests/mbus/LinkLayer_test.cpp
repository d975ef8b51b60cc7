#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "mbus/LinkLayer.h"

namespace {

using namespace tessera::mbus;

template <std::size_t N>
std::vector<std::uint8_t> v(const std::array<std::uint8_t, N>& a)
{
    return {a.begin(), a.end()};
}

using Bytes = std::vector<std::uint8_t>;

// Checksums worked by hand: the 8-bit sum from the C field to the byte before it.
TEST(LinkLayer, TelegramsByteForByte)
{
    EXPECT_EQ(v(snd_nke(0xFF)), (Bytes{0x10, 0x40, 0xFF, 0x3F, 0x16}));
    EXPECT_EQ(v(snd_nke(0x05)), (Bytes{0x10, 0x40, 0x05, 0x45, 0x16}));
    EXPECT_EQ(v(application_reset(0x05)), (Bytes{0x68, 0x03, 0x03, 0x68, 0x73, 0x05, 0x50, 0xC8, 0x16}));
    EXPECT_EQ(v(application_reset(0xFF)), (Bytes{0x68, 0x03, 0x03, 0x68, 0x73, 0xFF, 0x50, 0xC2, 0x16}));
    // First, third ... telegram 7B; second, fourth ... 5B.
    EXPECT_EQ(v(req_ud2(0x05, 0)), (Bytes{0x10, 0x7B, 0x05, 0x80, 0x16}));
    EXPECT_EQ(v(req_ud2(0x05, 1)), (Bytes{0x10, 0x5B, 0x05, 0x60, 0x16}));
    EXPECT_EQ(v(req_ud2(0x05, 2)), (Bytes{0x10, 0x7B, 0x05, 0x80, 0x16}));
    EXPECT_EQ(v(req_ud2(0xFD, 1)), (Bytes{0x10, 0x5B, 0xFD, 0x58, 0x16}));
}

TEST(LinkLayer, SelectionCarriesTheMaskAsBcdLeastSignificantFirst)
{
    // Nothing known: every nibble F; 73+FD+52+8*FF = 9BA.
    EXPECT_EQ(v(secondary_selection({-1, -1, -1, -1, -1, -1, -1, -1})),
              (Bytes{0x68, 0x0B, 0x0B, 0x68, 0x73, 0xFD, 0x52, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xBA,
                     0x16}));
    // 1234561? : digits 7 and 8 in the first byte; 73+FD+52+1F+56+34+12+4*FF = 679.
    EXPECT_EQ(v(secondary_selection({1, 2, 3, 4, 5, 6, 1, -1})),
              (Bytes{0x68, 0x0B, 0x0B, 0x68, 0x73, 0xFD, 0x52, 0x1F, 0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF, 0x79,
                     0x16}));
}

TEST(LinkLayer, TimeoutsFollowTheBaudRate)
{
    struct Case {
        int baud;
        std::uint32_t short_ms, data_ms;
    };
    for (const Case c : {Case{2400, 387, 1602}, Case{300, 1350, 11066}, Case{9600, 284, 588}, Case{38400, 258, 334}}) {
        EXPECT_EQ(short_answer_timeout_ms(c.baud), c.short_ms) << c.baud;
        EXPECT_EQ(user_data_timeout_ms(c.baud), c.data_ms) << c.baud;
    }
}

TEST(LinkLayer, AnswersAreRecognisedOnlyWhenExact)
{
    EXPECT_TRUE(is_acknowledge(Bytes{0xE5}));
    EXPECT_FALSE(is_acknowledge(Bytes{0xE5, 0xE5}));
    EXPECT_FALSE(is_acknowledge(Bytes{}));
    const Bytes no_slave{'N', 'O', '_', 'S', 'L', 'A', 'V', 'E', '\n', '\r'};
    EXPECT_TRUE(is_no_slave(no_slave));
    EXPECT_FALSE(is_no_slave(Bytes(no_slave.begin(), no_slave.end() - 1)));
    EXPECT_TRUE(equals_text(Bytes{'\n', '\r', 'A', 'n', 'a', 'l', 'y', 'z', 'e', 'r', '_', 'M', 'o', 'd', 'e', ' ',
                                  'E', 'n', 'a', 'b', 'l', 'e', 'd', '!', '\n', '\r'},
                            kAnalyzerEnabled));
}

}  // namespace
