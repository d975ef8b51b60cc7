#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "mbus/MBusScanDecode.h"
#include "platform/Clock.h"
#include "platform/Udp.h"

namespace tessera::test {

// A datagram or a frame, as the scan tests script and check them.
using Bytes = std::vector<std::uint8_t>;

// One report of a scan.
struct Report {
    int kind;
    std::uint32_t value;
    int found;
    int scan;
    bool operator==(const Report&) const = default;
};

// Keeps the reports in arrival order; the scan's end can be awaited.
// `on_report` runs on the engine thread (to stop or abort at a chosen point).
class RecordingListener final : public mbus::ScanListener {
public:
    std::function<void(const Report&)> on_report;

    void Proc_Slave_List(int kind, std::uint32_t value, int found, int scan) override
    {
        const Report r{kind, value, found, scan};
        {
            std::lock_guard lock(mutex_);
            reports_.push_back(r);
        }
        if (on_report)
            on_report(r);
    }
    void Scan_Ended() override
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
        cv_.notify_all();
    }
    void UpdateListWirelessSlave(std::size_t index) override
    {
        std::lock_guard lock(mutex_);
        telegrams_.push_back(index);
        cv_.notify_all();
    }
    // Waits until `count` wireless telegrams were taken.
    bool wait_telegrams(std::size_t count, std::chrono::seconds limit = std::chrono::seconds(60))
    {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, limit, [&] { return telegrams_.size() >= count; });
    }
    std::vector<std::size_t> telegrams() const
    {
        std::lock_guard lock(mutex_);
        return telegrams_;
    }
    bool wait_ended(std::chrono::seconds limit = std::chrono::seconds(120))
    {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, limit, [this] { return ended_; });
    }
    std::vector<Report> reports() const
    {
        std::lock_guard lock(mutex_);
        return reports_;
    }
    // Addresses (or identification numbers) reported as found.
    std::vector<std::uint32_t> found() const
    {
        std::vector<std::uint32_t> out;
        for (const Report& r : reports())
            if (r.kind == 2 && r.found == 1)
                out.push_back(r.value);
        return out;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<Report> reports_;
    std::vector<std::size_t> telegrams_;
    bool ended_ = false;
};

// A clock moved only by the scripted transport below.
class ManualClock final : public Clock {
public:
    std::uint64_t now_ms() const override { return now_.load(); }
    void advance(std::uint64_t ms) { now_ += ms; }
    void set(std::uint64_t ms) { now_ = ms; }

private:
    std::atomic<std::uint64_t> now_{5000};
};

// A converter played by a script: every datagram sent is recorded and
// `respond` may queue answers for it. A wait with nothing queued lets the
// whole time-out pass on the manual clock at once.
class ScriptedTransport final : public UdpTransport {
public:
    explicit ScriptedTransport(ManualClock& clock) : clock_(clock) {}

    // Runs on the engine thread for every datagram sent; returns the answers.
    std::function<std::vector<Bytes>(const Bytes&)> respond;
    Ipv4Endpoint answer_from{0x7F000001, 10000};

    std::string open(std::uint16_t, bool) override
    {
        ++opened;
        return {};
    }
    void close() override { ++closed; }
    std::uint16_t local_port() const override { return 10000; }
    std::string send(const Ipv4Endpoint& to, std::span<const std::uint8_t> bytes) override
    {
        const Bytes b(bytes.begin(), bytes.end());
        std::lock_guard lock(mutex_);
        sent_.push_back(b);
        sent_to_.push_back(to);
        if (respond)
            for (Bytes& a : respond(b))
                queue_.push_back(std::move(a));
        return {};
    }
    UdpReceive receive(std::span<std::uint8_t> buffer, std::uint32_t timeout_ms) override
    {
        if (woken_.exchange(false))
            return {UdpReceive::Status::Woken, 0, {}};
        std::lock_guard lock(mutex_);
        if (queue_.empty()) {
            clock_.advance(timeout_ms);
            return {UdpReceive::Status::Timeout, 0, {}};
        }
        Bytes b = std::move(queue_.front());
        queue_.pop_front();
        if (b.size() > buffer.size())
            return {UdpReceive::Status::Oversized, 0, answer_from};
        std::copy(b.begin(), b.end(), buffer.begin());
        return {UdpReceive::Status::Datagram, b.size(), answer_from};
    }
    void wake() override { woken_ = true; }

    std::vector<Bytes> sent() const
    {
        std::lock_guard lock(mutex_);
        return sent_;
    }
    std::vector<Ipv4Endpoint> sent_to() const
    {
        std::lock_guard lock(mutex_);
        return sent_to_;
    }
    std::atomic<int> opened{0};
    std::atomic<int> closed{0};

private:
    ManualClock& clock_;
    mutable std::mutex mutex_;
    std::vector<Bytes> sent_;
    std::vector<Ipv4Endpoint> sent_to_;
    std::deque<Bytes> queue_;
    std::atomic<bool> woken_{false};
};

// A scan through the converter on 127.0.0.1:`port` from any local port,
// reading up to three telegrams a meter.
inline mbus::ScanSettings loopback_scan_settings(std::uint16_t port, mbus::TScanType type = mbus::saPrimaryAddress)
{
    mbus::ScanSettings s;
    s.ScanType = type;
    s.IP_Address = "127.0.0.1";
    s.converter_port = port;
    s.local_port = 0;
    s.Baudrate = 38400;
    s.Cut_After = 3;
    return s;
}

// A scan over the serial line at `path`, reading up to three telegrams a meter.
inline mbus::ScanSettings serial_scan_settings(const std::string& path, int baud,
                                               mbus::TScanType type = mbus::saPrimaryAddress)
{
    mbus::ScanSettings s;
    s.ScanType = type;
    s.Select_Hardware = mbus::shSerial;
    s.ComPort = path;
    s.Baudrate = baud;
    s.Cut_After = 3;
    return s;
}

inline std::vector<std::uint8_t> text_bytes(std::string_view text) { return {text.begin(), text.end()}; }

// The engine against a scripted converter on a manual clock.
struct ScriptedScan {
    ManualClock clock;
    ScriptedTransport transport{clock};
    RecordingListener listener;
    std::vector<mbus::TSlave_MBus> slaves;
    mbus::TMBusScanDecode engine{clock, transport};

    mbus::ScanSettings settings() const
    {
        mbus::ScanSettings s;
        s.IP_Address = "127.0.0.1";
        return s;
    }
};

}  // namespace tessera::test
