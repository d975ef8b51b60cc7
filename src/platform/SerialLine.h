#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tessera {

// The baud rates a serial M-Bus master runs at: 300 to 38400.
bool is_serial_baud(int baud);

// What one wait for characters on a serial line gave.
struct SerialRead {
    enum class Status {
        Bytes,   // `size` characters are in the buffer
        Timeout, // nothing arrived in time
        Woken,   // wake() was called
        Lost,    // the port went away (a USB adapter unplugged) or failed
        Closed,  // the line is not open
    };
    Status status = Status::Timeout;
    std::size_t size = 0;
};

// A serial line to an M-Bus level converter. One thread opens, reads and
// writes; wake() may be called from any thread at any time, also while the
// line is closed.
class SerialLine {
public:
    virtual ~SerialLine() = default;

    // Opens `device` at `baud` with 8 data bits, even parity and one stop bit.
    // Returns the reason on failure (no such port, busy, not a terminal,
    // permission), empty on success.
    virtual std::string open(const std::string& device, int baud) = 0;
    virtual void close() = 0;
    // Writes every byte. Returns the reason on failure, empty on success.
    virtual std::string write(std::span<const std::uint8_t> bytes) = 0;
    // Waits up to `timeout_ms` for characters and takes what has arrived. A
    // timeout of 0 only looks at what is already there.
    virtual SerialRead read(std::span<std::uint8_t> buffer, std::uint32_t timeout_ms) = 0;
    // Drops every character received and not yet read.
    virtual void discard_input() = 0;
    // Ends the current (or the next) read wait early with Woken.
    virtual void wake() = 0;
    // Why the line was lost (the system's reason), empty otherwise.
    virtual std::string lost_reason() const = 0;
};

// The operating system's terminal device, in raw mode: no echo, no line
// editing, no flow control, no translation of characters. Opened for this
// program alone (TIOCEXCL and an exclusive lock, so a second program fails
// with "busy" rather than reading half the answers), closed on exec, and
// without becoming the controlling terminal. A character received with a
// parity or framing error is read as 0x00, so a garbled answer never passes
// for a sound one.
class SerialPort final : public SerialLine {
public:
    SerialPort();
    ~SerialPort() override;
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    std::string open(const std::string& device, int baud) override;
    void close() override;
    std::string write(std::span<const std::uint8_t> bytes) override;
    SerialRead read(std::span<std::uint8_t> buffer, std::uint32_t timeout_ms) override;
    void discard_input() override;
    void wake() override;
    std::string lost_reason() const override { return lost_; }

private:
    SerialRead lose(const std::string& why);

    int fd_ = -1;
    int wake_fd_ = -1; // eventfd, lives as long as the object
    std::string device_;
    std::string lost_;
};

} // namespace tessera
