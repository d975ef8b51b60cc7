#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "mbus/MBusScanDecode.h"

namespace tessera::test {

// Waits for a scan's end and passes its reports over: for benchmarks and fuzz
// harnesses that read the results from the engine afterwards.
class EndListener final : public mbus::ScanListener {
public:
    void Proc_Slave_List(int, std::uint32_t, int, int) override {}
    void Scan_Ended() override
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
        cv_.notify_all();
    }
    // Before the next scan on the same listener.
    void reset()
    {
        std::lock_guard lock(mutex_);
        ended_ = false;
    }
    // False when `limit` passes first.
    bool wait_ended(std::chrono::seconds limit = std::chrono::hours(1))
    {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, limit, [this] { return ended_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool ended_ = false;
};

} // namespace tessera::test
