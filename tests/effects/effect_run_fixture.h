// Runs one effect kernel through the real engine on a small fixture file and
// reads the destination back with the test's own reader.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio_state.h"
#include "engine/run_filter.h"
#include "engine/run_state.h"
#include "platform/event_loop.h"
#include "platform/prompter.h"
#include "platform/settings.h"
#include "support/test_support.h"

namespace korvi::test {

class EffectRun : public ::testing::Test {
protected:
    // Members are built in declaration order, so settings_ may use dir_, and services_ may bind
    // loop_, prompter_ and settings_, only because those fields are declared above them. Resetting
    // the global bypass flag and audio state keeps one test's leftovers out of the next.
    EffectRun() : settings_(dir_.File("korvi.ini")), services_{loop_, prompter_, settings_} {
        engine::gRun.bypass = 0;
        engine::gAudioState = engine::kAudioStopped;
    }
    // The bypass flag is global engine state, so it is cleared again on the way out.
    ~EffectRun() override { engine::gRun.bypass = 0; }

    struct Options {
        bool sync = false;
        int64_t start = 0;
        int64_t end = 0;
        void* opData = nullptr;
        std::string destination;  // default: a fresh "d.wav"
    };

    // Runs type over the source file; result_ holds RunFilter's code.
    std::vector<int16_t> RunFile(int type, const std::string& source, int channels, const engine::RunParams& params,
                                 const Options& o) {
        engine::RunRequest r;
        r.type = type;
        // Stereo sources run with channel mode 3, and everything else with mode 0.
        r.channelMode = channels == 2 ? 3 : 0;
        r.params = params;
        r.sync = o.sync;
        r.start = o.start;
        r.end = o.end;
        r.source = source;
        r.destination = o.destination.empty() ? dir_.File("d.wav") : o.destination;
        r.opData = o.opData;
        result_ = engine::RunOperationOnFiles(services_, r);
        ParsedWave w = ParseWave(r.destination);
        // A missing or unreadable destination gives an empty vector rather than a failure, so the
        // run's own code has to be read from result_.
        return w.ok ? w.samples : std::vector<int16_t>{};
    }

    std::vector<int16_t> Run(int type, int channels, uint32_t rate, const std::vector<int16_t>& in,
                             const engine::RunParams& params) {
        return Run(type, channels, rate, in, params, Options());
    }
    std::vector<int16_t> Run(int type, int channels, uint32_t rate, const std::vector<int16_t>& in,
                             const engine::RunParams& params, const Options& o) {
        const std::string src = dir_.File("s.wav");
        WriteWave(src, channels, rate, in);
        Options opts = o;
        if (opts.destination.empty()) {
            // Each run gets its own numbered destination (d0.wav, d1.wav and so on), while the
            // source s.wav is overwritten. This keeps the outputs of earlier runs in one test
            // readable.
            opts.destination = dir_.File("d" + std::to_string(runs_++) + ".wav");
        }
        return RunFile(type, src, channels, params, opts);
    }

    TempDir dir_;
    platform::QueueEventLoop loop_;
    platform::ScriptedPrompter prompter_;
    platform::Settings settings_;
    engine::Services services_;
    int result_ = -1;
    int runs_ = 0;
};

}  // namespace korvi::test
