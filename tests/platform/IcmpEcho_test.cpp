#include "platform/IcmpEcho.h"

#include <gtest/gtest.h>

namespace tessera {
namespace {

using namespace std::chrono_literals;

TEST(IcmpEcho, LoopbackAnswersWithTheRequestData)
{
    IcmpEchoClient client;
    if (client.socket_kind() == IcmpEchoClient::SocketKind::None)
        GTEST_SKIP() << "this environment permits neither an unprivileged ICMP socket nor a raw one: "
                     << client.open_error();
    for (int i = 0; i < 3; ++i) {
        const EchoResult r = client.echo("127.0.0.1", 400ms);
        ASSERT_EQ(r.status, EchoResult::Status::Reply) << r.error;
        EXPECT_EQ(r.data_bytes, IcmpEchoClient::kPacketBytes - 8);
    }
}

TEST(IcmpEcho, TextThatIsNotADottedAddressIsAnErrorWithoutLookup)
{
    IcmpEchoClient client;
    for (const char* address : {"localhost", "1.2.3", "", "127.0.0.1; rm -rf /"}) {
        const EchoResult r = client.echo(address, 400ms);
        EXPECT_EQ(r.status, EchoResult::Status::Error) << address;
        EXPECT_FALSE(r.error.empty());
    }
}

}  // namespace
}  // namespace tessera
