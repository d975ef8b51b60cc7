// The scan engine takes datagrams from whoever sends them to its port. Whatever
// arrives, and in whatever order with time-outs between, a scan ends, and a
// primary scan keeps at most one meter per address, in address order (the
// answers of other addresses are never taken for the one being read). A
// wireless reception, stopped once the datagrams are used up, ends too.
//
// The input: one byte of scan options (bit 0 secondary search, bit 1
// application reset, bit 2 SND_NKE, bits 3-5 telegrams per meter, bit 6 a
// wireless reception instead, bit 7 with a key loaded into the first meter
// heard), then
// datagrams, each a flags byte (bit 0 from another port, bit 1 a time-out
// passes first, bit 2 too long to take, bit 3 adds 256 to the length), a
// length byte and that many bytes.
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "mbus/MBusScanDecode.h"
#include "mbus/ScanEnd.h"

namespace {

using namespace tessera;
using namespace tessera::mbus;

class FuzzClock final : public Clock {
public:
    std::uint64_t now_ms() const override { return now_.load(); }
    void advance(std::uint64_t ms) { now_ += ms; }

private:
    std::atomic<std::uint64_t> now_{1000};
};

struct Datagram {
    bool foreign = false;
    bool timeout_first = false;
    bool oversized = false;
    std::vector<std::uint8_t> bytes;
};

// The converter's side: hands out the input's datagrams one per receive, a
// time-out (on the clock above) when a datagram asks for one or none is left.
class FuzzTransport final : public UdpTransport {
public:
    explicit FuzzTransport(FuzzClock& clock) : clock_(clock) {}

    void load(std::deque<Datagram> datagrams, TMBusScanDecode* stop_when_used_up)
    {
        std::lock_guard lock(mutex_);
        queue_ = std::move(datagrams);
        stop_ = stop_when_used_up;
    }
    std::string open(std::uint16_t, bool) override { return {}; }
    void close() override {}
    std::uint16_t local_port() const override { return 10000; }
    std::string send(const Ipv4Endpoint&, std::span<const std::uint8_t>) override { return {}; }
    UdpReceive receive(std::span<std::uint8_t> buffer, std::uint32_t timeout_ms) override
    {
        std::lock_guard lock(mutex_);
        if (queue_.empty() || queue_.front().timeout_first) {
            if (!queue_.empty())
                queue_.front().timeout_first = false;
            else if (stop_ != nullptr)
                stop_->Stop_Scan();
            clock_.advance(timeout_ms);
            return {UdpReceive::Status::Timeout, 0, {}};
        }
        const Datagram d = std::move(queue_.front());
        queue_.pop_front();
        const Ipv4Endpoint from{0x7F000001, static_cast<std::uint16_t>(d.foreign ? 10001 : 10000)};
        if (d.oversized || d.bytes.size() > buffer.size())
            return {UdpReceive::Status::Oversized, 0, from};
        if (!d.bytes.empty())
            std::memcpy(buffer.data(), d.bytes.data(), d.bytes.size());
        return {UdpReceive::Status::Datagram, d.bytes.size(), from};
    }
    void wake() override {}

private:
    FuzzClock& clock_;
    std::mutex mutex_;
    std::deque<Datagram> queue_;
    TMBusScanDecode* stop_ = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static FuzzClock clock;
    static FuzzTransport transport(clock);
    static test::EndListener listener;
    static TMBusScanDecode engine(clock, transport);
    if (size < 1)
        return 0;

    ScanSettings settings;
    settings.IP_Address = "127.0.0.1";
    settings.ScanType = data[0] & 1 ? saSecondaryAddress : saPrimaryAddress;
    settings.App_Reset = (data[0] & 2) != 0;
    settings.SND_NKE = (data[0] & 4) != 0;
    settings.Cut_After = (data[0] >> 3) & 7;

    std::deque<Datagram> datagrams;
    std::size_t at = 1;
    while (at + 2 <= size) {
        Datagram d;
        const std::uint8_t flags = data[at];
        d.foreign = flags & 1;
        d.timeout_first = flags & 2;
        d.oversized = flags & 4;
        std::size_t length = data[at + 1] + (flags & 8 ? 256u : 0u);
        at += 2;
        length = std::min(length, size - at);
        d.bytes.assign(data + at, data + at + length);
        at += length;
        datagrams.push_back(std::move(d));
    }
    const bool wireless = (data[0] & 0x40) != 0;
    transport.load(std::move(datagrams), wireless ? &engine : nullptr);

    std::vector<TSlave_MBus> slaves;
    WirelessSlaves heard;
    listener.rearm();
    if (wireless) {
        WirelessSettings w;
        w.IP_Address = "127.0.0.1";
        w.Port_Wireless = 10000;
        static constexpr int kModes[] = {1, 5, 15, 17};
        w.wMBusMode = kModes[data[0] & 3];
        w.wMBusRadioChannel = (data[0] >> 2) & 7;
        if (engine.Start_Scan_Wireless(w, heard, listener) != TMBusScanDecode::StartResult::Started)
            std::abort();
        if (data[0] & 0x80)
            (void)engine.Insert_Wireless_Key(0, std::array<std::uint8_t, 16>{1, 2, 3});
    } else if (engine.Start_Scan(settings, slaves, listener) != TMBusScanDecode::StartResult::Started) {
        std::abort();
    }
    if (!listener.wait_ended_for(std::chrono::seconds(60)))
        std::abort();  // the scan did not end
    if (settings.ScanType == saPrimaryAddress)
        for (std::size_t i = 1; i < slaves.size(); ++i)
            if (slaves[i].Primary_Addresss <= slaves[i - 1].Primary_Addresss)
                std::abort();
    return 0;
}
