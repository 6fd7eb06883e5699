// Runs one kernel through the real engine on a small fixture file and reads
// the destination back with the test's own wave reader.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/run_filter.h"
#include "engine/run_state.h"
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
    std::vector<int16_t> samples;
    bool bypass = false;
    bool keepResidue = false;
    int64_t start = 0;
    int64_t end = 0;
    void* opData = nullptr;
    // Runs on the event loop before the first block (and may post more events).
    std::function<void(platform::QueueEventLoop&)> beforeRun = nullptr;
};

struct KernelResult {
    int result = -1;
    bool completed = false;
    std::vector<int16_t> out;
    int outChannels = 0;
    std::vector<platform::ScriptedPrompter::Record> messages;
};

inline KernelResult RunKernel(const KernelRun& r) {
    TempDir dir;
    WriteWave(dir.File("src.wav"), r.channels, r.rate, r.samples);
    platform::QueueEventLoop loop;
    platform::ScriptedPrompter prompter;
    platform::IniFile settings(dir.File("korvi.ini"));
    engine::Services services{loop, prompter, settings};
    engine::RunRequest request;
    request.type = r.type;
    request.channelMode = r.channels == 2 ? 3 : 0;
    request.params = r.params;
    request.start = r.start;
    request.end = r.end;
    request.source = dir.File("src.wav");
    request.destination = r.type == engine::kOpMarkSilence ? std::string() : dir.File("dst.wav");
    request.opData = r.opData;
    if (r.beforeRun) loop.Post([&] { r.beforeRun(loop); });
    engine::gRun.bypass = r.bypass ? 1 : 0;
    engine::gRun.keepResidue = r.keepResidue ? 1 : 0;
    KernelResult out;
    out.result = engine::RunOperationOnFiles(services, request);
    out.completed = engine::gRun.completed;
    engine::gRun.bypass = 0;
    if (!request.destination.empty()) {
        ParsedWave w = ParseWave(request.destination);
        if (w.ok) {
            out.out = w.samples;
            out.outChannels = w.channels;
        }
    }
    out.messages = prompter.Messages();
    return out;
}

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
