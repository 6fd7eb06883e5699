#include "platform/event_loop.h"

namespace korvi::platform {

void QueueEventLoop::Post(std::function<void()> event) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(event));
    }
    ready_.notify_one();
}

bool QueueEventLoop::RunFront(std::unique_lock<std::mutex>& lock) {
    if (queue_.empty()) return false;
    auto event = std::move(queue_.front());
    queue_.pop_front();
    // Run unlocked: handlers may post further events or pump the loop again.
    lock.unlock();
    if (event) event();
    lock.lock();
    return true;
}

void QueueEventLoop::DrainPending() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Only what was queued on entry, so a handler that re-posts itself cannot spin us forever.
    size_t count = queue_.size();
    while (count-- > 0 && RunFront(lock)) {
    }
}

void QueueEventLoop::DispatchOne() {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [this] { return !queue_.empty(); });
    RunFront(lock);
}

bool QueueEventLoop::DispatchOneFor(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!ready_.wait_for(lock, timeout, [this] { return !queue_.empty(); })) return false;
    return RunFront(lock);
}

size_t QueueEventLoop::PendingCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size();
}

}  // namespace korvi::platform
