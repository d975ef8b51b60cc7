// A peer answering from the converter's address with a new meter identity in
// every telegram (68,044 telegrams, as one such flood ran for 20 s), taken by
// the scan engine from a scripted transport as fast as it can. Reported: the
// meters kept, the telegrams dropped past the list's bound, the memory the
// list holds (strings included) and the process's resident memory afterwards.
// Target: the list and the process stay under 100 MB.
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fstream>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

#include "mbus/MBusScanDecode.h"
#include "mbus/ScanEnd.h"
#include "mbus/WirelessTelegram.h"
#include "platform/Clock.h"
#include "platform/Udp.h"

namespace {

using namespace tessera;
using namespace tessera::mbus;

constexpr std::size_t kFloodTelegrams = 68'044;

class FloodClock final : public Clock {
public:
    std::uint64_t now_ms() const override { return now_.load(); }
    void advance(std::uint64_t ms) { now_ += ms; }

private:
    std::atomic<std::uint64_t> now_{5000};
};

// Confirms the module's set-up, then relays `count` telegrams made one at a
// time (nothing is queued ahead), each of a meter not heard before.
class FloodTransport final : public UdpTransport {
public:
    FloodTransport(FloodClock& clock, std::size_t count, bool widest)
        : clock_(clock), count_(count), widest_(widest)
    {
    }
    std::string open(std::uint16_t, bool) override { return {}; }
    void close() override {}
    std::uint16_t local_port() const override { return 10000; }
    std::string send(const Ipv4Endpoint&, std::span<const std::uint8_t> bytes) override
    {
        const std::string text(bytes.begin(), bytes.end());
        std::lock_guard lock(mutex_);
        if (text == kEnableConfiguration)
            answers_.emplace_back(kConfigurationEnabled);
        else if (text == kRadioModuleQuery)
            answers_.emplace_back(kRadioTelit);
        else if (text == kDisableConfiguration)
            answers_.emplace_back(kConfigurationDisabled);
        else
            answers_.emplace_back(kModuleOk);
        if (text == "ATO\r")
            relaying_ = true;
        return {};
    }
    UdpReceive receive(std::span<std::uint8_t> buffer, std::uint32_t timeout_ms) override
    {
        if (woken_.exchange(false))
            return {UdpReceive::Status::Woken, 0, {}};
        std::unique_lock lock(mutex_);
        if (!answers_.empty()) {
            const std::string a = std::move(answers_.front());
            answers_.pop_front();
            std::copy(a.begin(), a.end(), buffer.begin());
            return {UdpReceive::Status::Datagram, a.size(), from_};
        }
        if (relaying_ && sent_ < count_) {
            const std::size_t size = telegram(sent_++, buffer);
            if (sent_ == count_)
                done_.notify_all();
            return {UdpReceive::Status::Datagram, size, from_};
        }
        lock.unlock();
        clock_.advance(timeout_ms);
        return {UdpReceive::Status::Timeout, 0, {}};
    }
    void wake() override { woken_ = true; }
    void wait_all_sent()
    {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return sent_ == count_; });
    }

private:
    // Short header, clear: identification `n` and either one volume record
    // or as many records as the length byte allows.
    std::size_t telegram(std::size_t n, std::span<std::uint8_t> b) const
    {
        std::vector<std::uint8_t> t{0, 0x44, 0x43, 0x04};
        for (int i = 0; i < 4; ++i)
            t.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
        for (const std::uint8_t x : {0x01, 0x07, 0x7A, 0x01, 0x00, 0x00, 0x00, 0x2F, 0x2F})
            t.push_back(x);
        if (widest_) {
            while (t.size() + 6 <= 256) // 32-bit volume records
                for (const std::uint8_t x : {0x04, 0x13, 0x01, 0x02, 0x03, 0x04})
                    t.push_back(x);
        } else {
            for (const std::uint8_t x : {0x0C, 0x13, 0x78, 0x56, 0x34, 0x12})
                t.push_back(x);
        }
        t[0] = static_cast<std::uint8_t>(t.size() - 1);
        t.push_back(0x00);
        t.push_back(0x50);
        std::copy(t.begin(), t.end(), b.begin());
        return t.size();
    }

    FloodClock& clock_;
    std::size_t count_;
    bool widest_;
    Ipv4Endpoint from_{0x7F000001, 10000};
    std::mutex mutex_;
    std::condition_variable done_;
    std::deque<std::string> answers_;
    bool relaying_ = false;
    std::size_t sent_ = 0;
    std::atomic<bool> woken_{false};
};

std::size_t text_bytes(const std::string& s)
{
    return s.capacity() > 15 ? s.capacity() + 1 : 0;
}

// Bytes the list holds: the slaves, their records and every string's heap part.
std::size_t list_bytes(const std::vector<TSlave_wMBus>& list)
{
    std::size_t total = list.capacity() * sizeof(TSlave_wMBus);
    for (const TSlave_wMBus& s : list) {
        total += text_bytes(s.LLA_Manu_str) + text_bytes(s.ALA_Manu_str) + text_bytes(s.DateTime);
        total += s.List_Var.capacity() * sizeof(TVariable_MBus);
        for (const TVariable_MBus& r : s.List_Var)
            for (const std::string* t :
                 {&r.sterror, &r.descdim, &r.VIFE, &r.DIF, &r.DIFE, &r.totdati, &r.VIF_ASCII, &r.Description,
                  &r.datagiorno, &r.tempo, &r.icon, &r.Desc_Type_Data, &r.ValueStr, &r.FunctionFieldStr,
                  &r.DataFieldStr})
                total += text_bytes(*t);
    }
    return total;
}

double resident_mb()
{
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void BM_WirelessFloodOfNewMeters(benchmark::State& state)
{
    const bool widest = state.range(0) != 0;
    double list_mb = 0;
    std::size_t kept = 0;
    std::uint64_t dropped = 0;
    for (auto _ : state) {
        FloodClock clock;
        FloodTransport transport(clock, kFloodTelegrams, widest);
        WirelessSlaves slaves;
        test::EndListener listener;
        TMBusScanDecode engine(clock, transport);
        WirelessSettings settings;
        settings.IP_Address = "127.0.0.1";
        settings.Port_Wireless = 10000;
        settings.local_port = 0;
        engine.Start_Scan_Wireless(settings, slaves, listener);
        transport.wait_all_sent();
        engine.Stop_Scan();
        listener.wait_ended();
        {
            auto guard = slaves.lock();
            kept = slaves.list().size();
            list_mb = static_cast<double>(list_bytes(slaves.list())) / (1024.0 * 1024.0);
        }
        dropped = engine.wireless_dropped();
        state.counters["resident_MB"] = resident_mb();
    }
    state.counters["meters_kept"] = static_cast<double>(kept);
    state.counters["telegrams_dropped"] = static_cast<double>(dropped);
    state.counters["list_MB"] = list_mb;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFloodTelegrams));
}
// 0: one record per telegram; 1: as many records as a telegram holds.
BENCHMARK(BM_WirelessFloodOfNewMeters)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
