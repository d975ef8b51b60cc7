#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/Udp.h"

namespace {

using namespace tessera;

TEST(Ipv4Text, OnlyFourDottedDecimalNumbersUpTo255)
{
    EXPECT_EQ(parse_ipv4("127.0.0.1"), 0x7F000001u);
    EXPECT_EQ(parse_ipv4("192.168.2.205"), 0xC0A802CDu);
    EXPECT_EQ(parse_ipv4("255.255.255.255"), 0xFFFFFFFFu);
    EXPECT_EQ(parse_ipv4("0.0.0.0"), 0u);
    for (const char* bad : {"", "1.2.3", "1.2.3.4.", ".1.2.3.4", "1.2.3.256", "1.2.3.4 ", "1.2.3.-4", "1.2.3.0x4",
                            "1234.2.3.4"})
        EXPECT_FALSE(parse_ipv4(bad)) << bad;
    EXPECT_FALSE(parse_ipv4(std::string_view("1.2.3.4\0", 8)));
    EXPECT_EQ(ipv4_text(0xC0A802CD), "192.168.2.205");
}

TEST(UdpSocket, ExchangesDatagramsDropsOversizedOnesWholeAndWakes)
{
    UdpSocket a, b;
    ASSERT_EQ(a.open(0, true), "");
    ASSERT_EQ(b.open(0, true), "");
    ASSERT_NE(a.local_port(), 0);
    const Ipv4Endpoint to_a{0x7F000001, a.local_port()};

    std::vector<std::uint8_t> buffer(16);
    ASSERT_EQ(b.send(to_a, std::vector<std::uint8_t>(17, 0xAA)), "");
    ASSERT_EQ(b.send(to_a, std::vector<std::uint8_t>{1, 2, 3}), "");
    UdpReceive r = a.receive(buffer, 2000);
    EXPECT_EQ(r.status, UdpReceive::Status::Oversized);
    EXPECT_EQ(r.from, (Ipv4Endpoint{0x7F000001, b.local_port()}));
    r = a.receive(buffer, 2000);
    ASSERT_EQ(r.status, UdpReceive::Status::Datagram);
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + static_cast<long>(r.size)),
              (std::vector<std::uint8_t>{1, 2, 3}));
    // A datagram exactly the buffer's size is whole and kept.
    ASSERT_EQ(b.send(to_a, std::vector<std::uint8_t>(16, 0x55)), "");
    r = a.receive(buffer, 2000);
    EXPECT_EQ(r.status, UdpReceive::Status::Datagram);
    EXPECT_EQ(r.size, 16u);

    EXPECT_EQ(a.receive(buffer, 0).status, UdpReceive::Status::Timeout);
    std::thread waker([&] { a.wake(); });
    EXPECT_EQ(a.receive(buffer, 60000).status, UdpReceive::Status::Woken);
    waker.join();

    a.close();
    EXPECT_EQ(a.receive(buffer, 0).status, UdpReceive::Status::Error);
    EXPECT_NE(a.send(to_a, std::vector<std::uint8_t>{1}), "");
}

TEST(UdpSocket, APortInUseIsReportedWithItsNumber)
{
    UdpSocket a, b;
    ASSERT_EQ(a.open(0, true), "");
    const std::string error = b.open(a.local_port(), true);
    EXPECT_NE(error.find(std::to_string(a.local_port())), std::string::npos) << error;
}

}  // namespace
