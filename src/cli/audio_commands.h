// korvi-batch commands that use the audio devices.
#pragma once
#include <functional>
#include <thread>

namespace korvi::platform {
class EventLoop;
}

namespace korvi::cli {

int CmdPlay(int argc, char** argv);
int CmdRecord(int argc, char** argv);
int CmdDevices(int argc, char** argv);

// While it exists, Ctrl-C posts onInterrupt to the event loop (once; a second
// Ctrl-C ends the process as usual). The signal handler itself only writes a
// byte to a pipe; a watcher thread does the posting.
class InterruptWatch {
public:
    InterruptWatch(platform::EventLoop& loop, std::function<void()> onInterrupt);
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;
    // Read on the event loop's thread only.
    bool Interrupted() const { return interrupted_; }

private:
    std::thread watcher_;
    bool interrupted_ = false;
};

}  // namespace korvi::cli
