// Runs one operation through the real engine over a small fixture file and
// reads the destination back with the test's own wave reader. RunKernel makes
// fresh surroundings per run; KernelRunTest is the fixture for cases that
// post events, look at messages or run several times in one directory.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/run_state.h"
#include "engine/settings_model.h"
#include "platform/event_loop.h"
#include "platform/prompter.h"
#include "platform/settings.h"
#include "support/test_support.h"

namespace korvi::test {

struct KernelRun {
    int type = 0;
    engine::RunParams params{};
    int channels = 1;
    uint32_t rate = 44100;
    std::vector<int16_t> samples{};  // written to a fresh source file unless source names one
    int channelMode = -1;          // -1: 3 for stereo, 0 for mono
    bool bypass = false;
    bool keepResidue = false;
    bool sync = false;
    int64_t start = 0;
    int64_t end = 0;  // 0: to the end of the source
    engine::SettingsModel* model = nullptr;
    std::string source{};       // an existing source file
    std::string destination{};  // default: a fresh file (none for operations that write none)
    // Runs on the event loop before the first block (and may post more events).
    std::function<void(platform::QueueEventLoop&)> beforeRun = nullptr;
};

struct KernelResult {
    int result = -1;
    bool completed = false;
    bool clipped = false;
    std::vector<int16_t> out;  // empty when the run left no readable destination
    int outChannels = 0;
    std::string destination;
    std::vector<platform::ScriptedPrompter::Record> messages;
};

// What a run needs around it: a scratch directory, an event loop, a scripted
// prompter and settings of its own.
class KernelRunner {
public:
    KernelRunner();
    KernelResult Run(const KernelRun& run);
    // Runs fn from the event loop just before block `block` (1 = the first) is read.
    void AtBlock(int block, std::function<void()> fn);

    TempDir dir;
    platform::QueueEventLoop loop;
    platform::ScriptedPrompter prompter;
    platform::IniFile settings;
    engine::Services services;

private:
    int runs_ = 0;
};

// One run in fresh surroundings; the program's globals are reset before it.
KernelResult RunKernel(const KernelRun& run);

class KernelRunTest : public ::testing::Test {
protected:
    KernelRunTest();
    ~KernelRunTest() override;

    // Keeps the whole result in last_; returns the destination's samples.
    std::vector<int16_t> Run(const KernelRun& run);
    // type with params over in, the rest of the run as in `more`.
    std::vector<int16_t> Run(int type, int channels, uint32_t rate, const std::vector<int16_t>& in,
                             const engine::RunParams& params, KernelRun more = {});
    void AtBlock(int block, std::function<void()> fn) { runner_.AtBlock(block, std::move(fn)); }

    KernelRunner runner_;
    TempDir& dir_ = runner_.dir;
    platform::QueueEventLoop& loop_ = runner_.loop;
    platform::ScriptedPrompter& prompter_ = runner_.prompter;
    KernelResult last_;
};

// The samples of one channel of an interleaved run.
inline std::vector<int> Channel(const std::vector<int16_t>& s, int channels, int which) {
    std::vector<int> c;
    for (size_t i = static_cast<size_t>(which); i < s.size(); i += static_cast<size_t>(channels)) c.push_back(s[i]);
    return c;
}

inline std::vector<int> Widen(const std::vector<int16_t>& s) { return std::vector<int>(s.begin(), s.end()); }

// Double to sample, truncated toward zero and clipped as the writer does.
inline int Store(double v) {
    if (v != v) return 0;
    if (v >= 32767) return 32767;
    if (v <= -32768) return -32768;
    return static_cast<int>(v);
}

}  // namespace korvi::test
