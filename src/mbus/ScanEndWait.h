#pragma once

// A scan listener whose owner can wait for the scan's end.

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "mbus/MBusScanDecode.h"

namespace tessera::mbus {

class ScanEndWait : public ScanListener {
public:
    void Scan_Ended() final
    {
        std::lock_guard lock(end_mutex_);
        ended_ = true;
        end_.notify_all();
    }
    // Until the scan started after the last rearm() has ended.
    void wait_ended()
    {
        std::unique_lock lock(end_mutex_);
        end_.wait(lock, [this] { return ended_; });
    }
    // The same, giving up after `limit`: false then.
    bool wait_ended_for(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(end_mutex_);
        return end_.wait_for(lock, limit, [this] { return ended_; });
    }
    // Before each start.
    void rearm()
    {
        std::lock_guard lock(end_mutex_);
        ended_ = false;
    }

private:
    std::mutex end_mutex_;
    std::condition_variable end_;
    bool ended_ = false;
};

} // namespace tessera::mbus
