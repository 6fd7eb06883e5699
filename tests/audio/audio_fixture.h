// Shared set-up for the audio tests: a virtual device backend installed as
// the program's devices, an event loop, a scripted prompter and settings.
#pragma once
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/playback.h"
#include "audio/recorder.h"
#include "audio/virtual_device.h"
#include "engine/audio_state.h"
#include "engine/kernels.h"
#include "engine/passthrough_kernel.h"
#include "engine/run_filter.h"
#include "platform/event_loop.h"
#include "platform/prompter.h"
#include "platform/settings.h"
#include "support/globals.h"
#include "support/test_support.h"
#include "wavefile/block_stream.h"

namespace korvi::test {

// Each test gets fresh globals and the virtual backend as its only audio devices; members are
// built in declaration order, so dir_ exists before settings_ takes a path from it, and services_
// is given loop_, prompter_ and settings_ after all three are constructed.
class AudioTest : public ::testing::Test {
protected:
    // Seven preview buffers here is the count that PreviewTest's bound of 7 × 8192 bytes relies
    // on.
    AudioTest() : settings_(dir_.File("korvi.ini")), services_{loop_, prompter_, settings_} {
        ResetGlobals();
        audio::InstallAudio(&backend_);
        audio::SetOutputDevice(0);
        audio::SetInputDevice(0);
        audio::SetPreviewBufferCount(7);
        audio::SetPreviewLoopOverride(-1);
        engine::RegisterKernel(engine::kOpPassthrough, engine::PassthroughKernel);
    }
    // Output and recording are stopped and the backend uninstalled in the body; backend_ is
    // declared last, so it is destroyed only after this runs and never while still installed.
    ~AudioTest() override {
        audio::StopOutput();
        audio::StopRecording();
        audio::AttachSpectrumCapture(nullptr);
        audio::SetRecordingStoppedHandler(nullptr);
        audio::SetPreviewLoopOverride(-1);
        audio::InstallAudio(nullptr);
        ResetGlobals();
    }

    // Dispatches events until done() holds; false after the timeout.
    bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        // done() is checked before each wait, so a condition that already holds returns at once;
        // each wait lasts at most 20 ms, so a timeout is noticed within about one wait.
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            loop_.DispatchOneFor(std::chrono::milliseconds(20));
        }
        return true;
    }

    // Gives "caption: text", the form the tests' expected message lists use.
    std::vector<std::string> MessageTexts() const {
        std::vector<std::string> out;
        for (const auto& m : prompter_.Messages()) out.push_back(m.caption + ": " + m.text);
        return out;
    }

    TempDir dir_;
    platform::QueueEventLoop loop_;
    platform::ScriptedPrompter prompter_;
    platform::IniFile settings_;
    engine::Services services_;
    audio::VirtualBackend backend_;
};

// Little-endian, low byte first: -2 is 0xFFFE and gives FE then FF. Going through uint16_t keeps
// the shift off a negative value.
inline std::vector<uint8_t> Bytes(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> out;
    out.reserve(samples.size() * 2);
    for (int16_t s : samples) {
        out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s)));
        out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
    }
    return out;
}

// Half-open [from, to) in bytes; callers must keep from ≤ to ≤ b.size().
inline std::vector<uint8_t> Slice(const std::vector<uint8_t>& b, size_t from, size_t to) {
    return std::vector<uint8_t>(b.begin() + static_cast<std::ptrdiff_t>(from),
                                b.begin() + static_cast<std::ptrdiff_t>(to));
}

inline int Count(const std::vector<std::string>& log, const std::string& entry) {
    int n = 0;
    for (const auto& e : log) n += e == entry;
    return n;
}

}  // namespace korvi::test
