#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "platform/SerialPorts.h"
#include "ScratchDir.h"

namespace fs = std::filesystem;
using namespace tessera;

namespace {

// A terminal list shaped like /sys/class/tty, and a /dev beside it.
class FakeSys : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(sys_);
        fs::create_directories(dev_);
        fs::create_directories(scratch_.path() / "devices" / "port");
    }
    // A terminal entry: with a device link unless `device` is false, and a
    // UART type file when `type` is not negative. Its /dev node is a plain file.
    void add(const std::string& name, bool device = true, int type = -1)
    {
        fs::create_directories(sys_ / name);
        if (device)
            fs::create_directory_symlink(scratch_.path() / "devices" / "port", sys_ / name / "device");
        if (type >= 0)
            std::ofstream(sys_ / name / "type") << type << '\n';
        std::ofstream(dev_ / name) << "";
    }
    std::string at(const char* name) const { return (dev_ / name).string(); }

    tessera::test::ScratchDir scratch_{"tessera-sys"};
    const fs::path sys_ = scratch_.path() / "class" / "tty";
    const fs::path dev_ = scratch_.path() / "dev";
};

TEST_F(FakeSys, ListsPortsWithHardwareSortedByKindAndNumber)
{
    for (const char* name : {"ttyS10", "ttyS2", "ttyS0", "ttyUSB0", "ttyACM1", "ttyUSB10", "ttyUSB9"})
        add(name, true, std::string(name).rfind("ttyS", 0) == 0 && std::string(name) != "ttyS" ? 4 : -1);
    // Not serial ports, or not ones with hardware behind them.
    add("tty0", false);
    add("ttyS", true, 4);
    add("ttySAC0", true, 4);
    add("ttyS3", true, 0);    // placeholder UART
    add("ttyS4", false, 4);   // no device
    add("ttyUSB7", false);    // gone
    add("console", false);
    EXPECT_EQ(serial_ports(sys_, dev_),
              (std::vector<std::string>{at("ttyACM1"), at("ttyS0"), at("ttyS2"), at("ttyS10"), at("ttyUSB0"),
                                        at("ttyUSB9"), at("ttyUSB10")}));
}

TEST_F(FakeSys, NoPortIsOpened)
{
    add("ttyS0", true, 4);
    add("ttyUSB0");
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, dev_.c_str(), IN_OPEN), 0);

    EXPECT_EQ(serial_ports(sys_, dev_), (std::vector<std::string>{at("ttyS0"), at("ttyUSB0")}));

    alignas(inotify_event) char buffer[4096];
    std::vector<std::string> opened;
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* p = buffer; p < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            if (event->len > 0)
                opened.emplace_back(event->name);
            p += sizeof(inotify_event) + event->len;
        }
    }
    ::close(watch);
    EXPECT_TRUE(opened.empty()) << opened.front();
}

TEST_F(FakeSys, MissingListGivesNoPorts)
{
    EXPECT_TRUE(serial_ports(sys_ / "none", dev_).empty());
    EXPECT_TRUE(serial_ports(sys_, dev_).empty());
}

}  // namespace
