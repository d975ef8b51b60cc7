#include "ui/shell/VersionCheckRunner.h"

#include <QMetaObject>

namespace tessera::ui {

VersionCheckRunner::~VersionCheckRunner()
{
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
    }
}

bool VersionCheckRunner::start(Check check)
{
    if (running_)
        return false;
    if (thread_.joinable())
        thread_.join();  // the previous check has already delivered its result
    running_ = true;
    thread_ = std::jthread([this, check = std::move(check)](std::stop_token stop) {
        bool newer = false;
        try {
            newer = check ? check(stop) : false;
        } catch (...) {
            newer = false;  // any failure of the request means: no newer version
        }
        if (stop.stop_requested())
            return;  // the owner is going away: nobody to tell
        QMetaObject::invokeMethod(this, [this, newer] { deliver(newer); }, Qt::QueuedConnection);
    });
    return true;
}

void VersionCheckRunner::deliver(bool newer)
{
    running_ = false;
    emit finished(newer);
}

}  // namespace tessera::ui
