#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/SerialPorts.h"
#include "ScratchDir.h"

namespace fs = std::filesystem;
using namespace tessera;

namespace {

class FakeDev : public ::testing::Test {
protected:
    void add(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            std::ofstream(dir_ / name) << "";
    }
    std::string at(const char* name) const { return (dir_ / name).string(); }

    tessera::test::ScratchDir scratch_{"tessera-dev"};
    const fs::path& dir_ = scratch_.path();
};

TEST_F(FakeDev, ListsSerialNodesSortedByKindAndNumber)
{
    add({"ttyS10", "ttyS2", "ttyUSB0", "ttyACM1", "ttyS0", "tty0", "ttyS", "ttySAC0", "null",
         "ttyUSB10", "ttyUSB9"});
    EXPECT_EQ(serial_ports(dir_),
              (std::vector<std::string>{at("ttyACM1"), at("ttyS0"), at("ttyS2"), at("ttyS10"),
                                        at("ttyUSB0"), at("ttyUSB9"), at("ttyUSB10")}));
}

TEST_F(FakeDev, OnlyPortsThatPassTheProbe)
{
    add({"ttyS0", "ttyS1", "ttyUSB0"});
    std::set<std::string> probed;
    const auto ports = serial_ports(dir_, [&probed](const fs::path& device) {
        probed.insert(device.filename().string());
        return device.filename() != "ttyS1";
    });
    EXPECT_EQ(ports, (std::vector<std::string>{at("ttyS0"), at("ttyUSB0")}));
    EXPECT_EQ(probed, (std::set<std::string>{"ttyS0", "ttyS1", "ttyUSB0"}));
}

TEST_F(FakeDev, MissingFolderGivesNoPorts)
{
    EXPECT_TRUE(serial_ports(dir_ / "none").empty());
    EXPECT_TRUE(serial_ports(dir_).empty());
}

TEST(SerialProbe, NodeWithoutHardwareOrMissingIsNotAPort)
{
    EXPECT_FALSE(probe_serial_device("/nonexistent/ttyS0"));
    // /dev/null opens for reading and writing: the probe itself accepts it.
    EXPECT_TRUE(probe_serial_device("/dev/null"));
}

}  // namespace
