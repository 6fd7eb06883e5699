// What the latency benchmarks share: a stereo 44.1 kHz file held at one
// level, and a virtual device playing at real-time pace that notes when an
// awaited sample value first reaches it.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "audio/virtual_device.h"
#include "wavefile/wave_file.h"

namespace korvi::bench {

using Clock = std::chrono::steady_clock;

inline std::atomic<int> gWanted{0};       // 0: nothing awaited
inline std::atomic<int64_t> gHeardAt{0};  // steady-clock ns when the wanted value was first played

inline int64_t Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

inline bool WriteLevelFile(const std::string& path, uint32_t seconds, int16_t level) {
    wavefile::PcmWaveFormat f = wavefile::MakePcmFormat(2, 44100);
    wavefile::WaveFile w;
    if (wavefile::CreateWaveFile(nullptr, path, f, w, wavefile::kCreateNew) != 0) return false;
    std::vector<int16_t> block(f.nAvgBytesPerSec / 2, level);
    for (uint32_t s = 0; s < seconds; ++s)
        if (w.io->Write(block.data(), block.size() * 2) != static_cast<int64_t>(block.size() * 2)) return false;
    return wavefile::FinishWaveFile(w, true) == 0 && w.Close() == 0;
}

// A device at real-time pace that stamps gHeardAt when gWanted is played.
inline audio::VirtualConfig ProbedRealTimeDevice() {
    audio::VirtualConfig config;
    config.pace = audio::Pace::RealTime;
    config.onPlayed = [](const uint8_t* data, size_t bytes) {
        const int wanted = gWanted.load();
        if (!wanted || gHeardAt.load()) return;
        for (size_t i = 0; i + 1 < bytes; i += 2) {
            int16_t v;
            std::memcpy(&v, data + i, 2);
            if (v == wanted) {
                gHeardAt.store(Now());
                return;
            }
        }
    };
    return config;
}

}  // namespace korvi::bench
