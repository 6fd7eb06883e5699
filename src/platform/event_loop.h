// The program's single event queue. Long work pumps it once per block so that
// button presses, parameter changes and device notifications are handled while
// a run is in progress, on the thread that owns the program state.
#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace korvi::platform {

class EventLoop {
public:
    virtual ~EventLoop() = default;
    // Queues an event; callable from any thread (device callbacks post here).
    virtual void Post(std::function<void()> event) = 0;
    // Handles every event queued so far, then returns.
    virtual void DrainPending() = 0;
    // Blocks until one event has been handled.
    virtual void DispatchOne() = 0;
    // As DispatchOne, but gives up after the timeout; true when an event ran.
    virtual bool DispatchOneFor(std::chrono::milliseconds timeout) = 0;
};

// A plain queue with a condition variable, for the command-line tool and tests.
class QueueEventLoop final : public EventLoop {
public:
    void Post(std::function<void()> event) override;
    void DrainPending() override;
    void DispatchOne() override;
    bool DispatchOneFor(std::chrono::milliseconds timeout) override;
    size_t PendingCount() const;

private:
    bool RunFront(std::unique_lock<std::mutex>& lock);
    mutable std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> queue_;
};

}  // namespace korvi::platform
