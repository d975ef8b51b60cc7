#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <stop_token>
#include <thread>

namespace tessera::ui {

// Runs the version check on a worker thread so that a slow or unreachable
// service never freezes a window; `finished` arrives on the owner's (UI)
// thread. One check at a time. The check gets a stop token: the destructor
// requests a stop before it waits for the worker, so a check that honours the
// token (the HTTP request does) lets the program close at once.
class VersionCheckRunner final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VersionCheckRunner)

public:
    using Check = std::function<bool(std::stop_token)>;

    explicit VersionCheckRunner(QObject* parent = nullptr) : QObject(parent) {}
    ~VersionCheckRunner() override;

    // Starts `check` unless one is running; false when one was running.
    // An empty `check` reports no newer version.
    bool start(Check check);
    bool running() const { return running_; }

signals:
    void finished(bool newer);

private:
    void deliver(bool newer);

    std::jthread thread_;
    std::atomic<bool> running_{false};
};

}  // namespace tessera::ui
