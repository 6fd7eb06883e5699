// Runs a kernel through the real engine over a small fixture file, with the
// channel mode and bypass of the caller's choice and events delivered at a
// chosen block, and reads the destination back with the test's own reader.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/audio_state.h"
#include "engine/run_filter.h"
#include "engine/run_state.h"
#include "platform/event_loop.h"
#include "platform/prompter.h"
#include "platform/settings.h"
#include "support/test_support.h"
#include "wavefile/block_stream.h"

namespace korvi::test {

class KernelRun : public ::testing::Test {
protected:
    KernelRun() : settings_(dir_.File("korvi.ini")), services_{loop_, prompter_, settings_} {
        engine::gRun.bypass = 0;
        engine::gAudioState = engine::kAudioStopped;
    }
    ~KernelRun() override { engine::gRun.bypass = 0; }

    struct Setup {
        int type = 0;
        int channels = 1;
        uint32_t rate = 44100;
        int channelMode = -1;  // -1: 3 for stereo, 0 for mono
        engine::RunParams params{};
        void* opData = nullptr;
        bool bypass = false;
    };

    // Empty when the run wrote no readable destination.
    std::vector<int16_t> Run(const Setup& s, const std::vector<int16_t>& in) {
        const std::string src = dir_.File("s.wav");
        WriteWave(src, s.channels, s.rate, in);
        engine::RunRequest r;
        r.type = s.type;
        r.channelMode = s.channelMode >= 0 ? s.channelMode : (s.channels == 2 ? 3 : 0);
        r.params = s.params;
        r.source = src;
        r.destination = dir_.File("d" + std::to_string(runs_++) + ".wav");
        r.opData = s.opData;
        engine::gRun.bypass = s.bypass ? 1 : 0;
        result_ = engine::RunOperationOnFiles(services_, r);
        clipped_ = wavefile::gStream.clip != 0;
        engine::gRun.bypass = 0;
        lastDestination_ = r.destination;
        ParsedWave w = ParseWave(r.destination);
        outChannels_ = w.channels;
        return w.ok ? w.samples : std::vector<int16_t>{};
    }

    // Runs fn from the event loop just before block `block` (1 = the first) is read.
    void AtBlock(int block, std::function<void()> fn) {
        if (block <= 1) loop_.Post(std::move(fn));
        else loop_.Post([this, block, fn] { AtBlock(block - 1, fn); });
    }

    TempDir dir_;
    platform::QueueEventLoop loop_;
    platform::ScriptedPrompter prompter_;
    platform::IniFile settings_;
    engine::Services services_;
    int result_ = -1;
    bool clipped_ = false;
    int outChannels_ = 0;
    int runs_ = 0;
    std::string lastDestination_;
};

}  // namespace korvi::test
