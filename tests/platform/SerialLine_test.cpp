#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <pty.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "ScratchDir.h"
#include "platform/SerialLine.h"

namespace {

using namespace tessera;
using tessera::test::ScratchDir;
using ::testing::HasSubstr;
using Bytes = std::vector<std::uint8_t>;

// A pseudo-terminal: the test holds the far end, the line opens `path`.
struct Pty {
    int master = -1;
    int slave = -1;
    std::string path;
    Pty()
    {
        char name[256] = {};
        if (::openpty(&master, &slave, name, nullptr, nullptr) != 0)
            throw std::runtime_error("no pseudo-terminal");
        path = name;
    }
    ~Pty()
    {
        close_master();
        if (slave >= 0)
            ::close(slave);
    }
    void close_master()
    {
        if (master >= 0)
            ::close(master);
        master = -1;
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;
};

// Reads from the line until `count` characters came or a second passed.
Bytes read_line(SerialLine& line, std::size_t count)
{
    Bytes got;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (got.size() < count && std::chrono::steady_clock::now() < give_up) {
        std::array<std::uint8_t, 512> buffer{};
        const SerialRead r = line.read(buffer, 50);
        if (r.status == SerialRead::Status::Bytes)
            got.insert(got.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(r.size));
    }
    return got;
}

Bytes read_fd(int fd, std::size_t count)
{
    Bytes got;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (got.size() < count && std::chrono::steady_clock::now() < give_up) {
        std::uint8_t buffer[512];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            got.insert(got.end(), buffer, buffer + n);
    }
    return got;
}

TEST(SerialLine, RawModePassesEveryByteUnchangedBothWays)
{
    Pty pty;
    SerialPort line;
    ASSERT_EQ(line.open(pty.path, 2400), "");
    // Every value, among them CR, LF, XON, XOFF, Ctrl+C and EOF, which a
    // terminal left cooked would translate, swallow or act on.
    Bytes all(256);
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<std::uint8_t>(i);
    ASSERT_EQ(::write(pty.master, all.data(), all.size()), 256);
    EXPECT_EQ(read_line(line, 256), all);
    ASSERT_EQ(line.write(all), "");
    EXPECT_EQ(read_fd(pty.master, 256), all);
    // Nothing was echoed back onto the line.
    std::array<std::uint8_t, 16> buffer{};
    EXPECT_EQ(line.read(buffer, 20).status, SerialRead::Status::Timeout);

    // The port's descriptor is closed on exec: a started program cannot hold it.
    int found = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        const int fd = std::stoi(entry.path().filename().string());
        if (fd == pty.slave || std::filesystem::read_symlink(entry.path(), ec) != pty.path)
            continue;
        ++found;
        EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    }
    EXPECT_EQ(found, 1);
}

TEST(SerialLine, WhatIsNoUsableSerialPortIsRefusedWithItsReason)
{
    ScratchDir dir("serial-line");
    const std::string file = (dir.path() / "plain").string();
    std::ofstream(file) << "x";
    Pty pty;
    struct Case {
        std::string device;
        int baud;
        const char* reason;
    };
    const Case cases[] = {
        {(dir.path() / "ttyUSB9").string(), 2400, "no such serial port"},
        {file, 2400, "not a terminal"},
        {"/dev/null", 2400, "not a terminal"},
        {pty.path, 1234, "not one of 300 to 38400"},
        {pty.path, 57600, "not one of 300 to 38400"},
    };
    for (const Case& c : cases) {
        SerialPort line;
        const std::string why = line.open(c.device, c.baud);
        EXPECT_THAT(why, HasSubstr(c.reason)) << c.device;
        EXPECT_THAT(why, HasSubstr(c.device));
        std::array<std::uint8_t, 4> buffer{};
        EXPECT_EQ(line.read(buffer, 0).status, SerialRead::Status::Closed);
    }
    EXPECT_TRUE(is_serial_baud(300));
    EXPECT_TRUE(is_serial_baud(38400));
    EXPECT_FALSE(is_serial_baud(115200));
}

TEST(SerialLine, APortHeldByAnotherIsBusyUntilItIsClosed)
{
    Pty pty;
    SerialPort first;
    SerialPort second;
    ASSERT_EQ(first.open(pty.path, 9600), "");
    EXPECT_THAT(second.open(pty.path, 9600), HasSubstr("busy"));
    first.close();
    EXPECT_EQ(second.open(pty.path, 9600), "");
}

TEST(SerialLine, AFarEndThatGoesAwayIsLostAndAWakeEndsAWait)
{
    Pty pty;
    SerialPort line;
    ASSERT_EQ(line.open(pty.path, 2400), "");
    std::array<std::uint8_t, 16> buffer{};

    // wake() from another thread, while the line waits without a limit.
    std::thread waker([&line] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        line.wake();
    });
    EXPECT_EQ(line.read(buffer, INT_MAX).status, SerialRead::Status::Woken);
    waker.join();

    // Characters received before the far end went are still read.
    ASSERT_EQ(::write(pty.master, "\xE5", 1), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    pty.close_master();
    SerialRead r = line.read(buffer, 200);
    if (r.status == SerialRead::Status::Bytes) {
        EXPECT_EQ(buffer[0], 0xE5);
        r = line.read(buffer, 200);
    }
    EXPECT_EQ(r.status, SerialRead::Status::Lost);
    EXPECT_THAT(line.lost_reason(), HasSubstr(pty.path));
    EXPECT_FALSE(line.write(Bytes{0x10, 0x40, 0x01, 0x41, 0x16}).empty());
}

} // namespace
