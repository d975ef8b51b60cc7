#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <thread>

namespace tessera::ui {

// Runs the version check on a worker thread so that a slow or unreachable
// service never freezes a window; `finished` arrives on the owner's (UI)
// thread. One check at a time; the destructor waits for a running check.
class VersionCheckRunner final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VersionCheckRunner)

public:
    explicit VersionCheckRunner(QObject* parent = nullptr) : QObject(parent) {}
    ~VersionCheckRunner() override;

    // Starts `check` unless one is running; false when one was running.
    // An empty `check` reports no newer version.
    bool start(std::function<bool()> check);
    bool running() const { return running_; }

signals:
    void finished(bool newer);

private:
    void deliver(bool newer);

    std::thread thread_;
    std::atomic<bool> running_{false};
};

}  // namespace tessera::ui
