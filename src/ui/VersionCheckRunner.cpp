#include "ui/VersionCheckRunner.h"

#include <QMetaObject>

namespace tessera::ui {

VersionCheckRunner::~VersionCheckRunner()
{
    if (thread_.joinable())
        thread_.join();
}

bool VersionCheckRunner::start(std::function<bool()> check)
{
    if (running_)
        return false;
    if (thread_.joinable())
        thread_.join();  // the previous check has already delivered its result
    running_ = true;
    thread_ = std::thread([this, check = std::move(check)] {
        bool newer = false;
        try {
            newer = check ? check() : false;
        } catch (...) {
            newer = false;  // any failure of the request means: no newer version
        }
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
