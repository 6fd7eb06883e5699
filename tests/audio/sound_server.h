// Helpers for the tests that go through a real sound server: whether one
// answers, a marker that they really ran, a 1 kHz test tone and its analysis.
#pragma once
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace korvi::test {

inline bool SoundServerAnswers() { return RunCommand("pactl info >/dev/null 2>&1") == 0; }

#define KORVI_REQUIRE_SOUND_SERVER()                                                                          \
    do {                                                                                                      \
        if (!::korvi::test::SoundServerAnswers())                                                             \
            GTEST_SKIP() << "no sound server answers (pactl info fails); scripts/test.sh starts a PulseAudio " \
                            "null sink";                                                                      \
    } while (0)

// Tests that play and record through the one sink would hear each other:
// held for a test's lifetime, across processes and build directories.
class SoundServerLock {
public:
    SoundServerLock() : fd_(::open("/tmp/korvi-sound-server.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    ~SoundServerLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    SoundServerLock(const SoundServerLock&) = delete;
    SoundServerLock& operator=(const SoundServerLock&) = delete;

private:
    int fd_;
};

// Shell functions for scripts that run korvi-batch against the sound server:
// they wait for what can be seen from outside instead of for a fixed time.
//   wait_until SECONDS CHECK...   runs CHECK until it succeeds; fails with a
//                                 message on stderr once SECONDS have passed
//   stream_count sink-inputs|source-outputs   prints how many playback or
//                                 recording streams are open
//   more_streams KIND N           more than N streams of that kind are open
//                                 (the test script keeps one recording open)
//   has_bytes FILE N              FILE holds at least N bytes
//   file_size FILE                prints FILE's size (0 while it is missing)
// The scripts run under bash.
inline const char* const kShellWaits = R"sh(
wait_until() {
    local limit=$1; shift
    local end=$((SECONDS + limit))
    until "$@"; do
        if [ "$SECONDS" -ge "$end" ]; then echo "timed out after ${limit}s waiting for: $*" >&2; return 1; fi
        sleep 0.02
    done
}
stream_count() { pactl list short "$1" 2>/dev/null | wc -l; }
more_streams() { [ "$(stream_count "$1")" -gt "$2" ]; }
file_size() { stat -c %s "$1" 2>/dev/null || echo 0; }
has_bytes() { [ "$(file_size "$1")" -ge "$2" ]; }
)sh";

// scripts/test.sh checks for this file: in CI these tests must not all skip.
inline void MarkRealAudioRan() { std::ofstream(KORVI_BINARY_DIR "/audio_real_device.ran") << "ran\n"; }

inline std::vector<int16_t> Tone(double seconds, uint32_t rate, int channels, double freq, double amplitude) {
    std::vector<int16_t> out;
    const auto frames = static_cast<size_t>(seconds * rate);
    for (size_t i = 0; i < frames; ++i) {
        const auto v = static_cast<int16_t>(amplitude * std::sin(6.283185307179586 * freq * static_cast<double>(i) / rate));
        for (int c = 0; c < channels; ++c) out.push_back(v);
    }
    return out;
}

struct ToneAnalysis {
    double seconds = 0;      // length of the part above the threshold
    double rms = 0;          // of the analysed window
    double frequency = 0;    // from the rising zero crossings
    double toneShare = 0;    // power at `freq` (Goertzel) over the window's power
};

// Looks at one channel: the stretch from the first to the last sample louder
// than `threshold`, and windows of `window` seconds from `offset` seconds into
// it on, half a window apart. The cleanest window is reported, so one dropout
// on a loaded machine does not decide the result.
inline ToneAnalysis AnalyseTone(const ParsedWave& w, double freq, double offset, double window,
                                int threshold = 2000) {
    ToneAnalysis best;
    const size_t step = w.channels ? w.channels : 1;
    std::vector<double> x;
    for (size_t i = 0; i < w.samples.size(); i += step) x.push_back(w.samples[i]);
    size_t first = x.size(), last = 0;
    for (size_t i = 0; i < x.size(); ++i)
        if (std::abs(x[i]) > threshold) {
            if (first == x.size()) first = i;
            last = i;
        }
    if (first >= last || w.rate == 0) return best;
    best.seconds = static_cast<double>(last - first) / w.rate;
    const size_t n = static_cast<size_t>(window * w.rate);
    for (size_t from = first + static_cast<size_t>(offset * w.rate); from + n <= last; from += n / 2) {
        ToneAnalysis a;
        a.seconds = best.seconds;
        double power = 0;
        for (size_t i = from; i < from + n; ++i) power += x[i] * x[i];
        a.rms = std::sqrt(power / static_cast<double>(n));
        double firstCross = -1, lastCross = -1;
        int crossings = 0;
        for (size_t i = from + 1; i < from + n; ++i)
            if (x[i - 1] < 0 && x[i] >= 0) {
                const double t = static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
                if (firstCross < 0) firstCross = t;
                lastCross = t;
                ++crossings;
            }
        if (crossings > 1) a.frequency = (crossings - 1) * static_cast<double>(w.rate) / (lastCross - firstCross);
        // Goertzel at freq: 2 |X(freq)|^2 / n is the power of that tone.
        const double k = 2 * std::cos(6.283185307179586 * freq / w.rate);
        double s1 = 0, s2 = 0;
        for (size_t i = from; i < from + n; ++i) {
            const double s0 = x[i] + k * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double mag2 = s1 * s1 + s2 * s2 - k * s1 * s2;
        a.toneShare = power > 0 ? 2 * mag2 / static_cast<double>(n) / power : 0;
        if (a.toneShare > best.toneShare) best = a;
    }
    return best;
}

}  // namespace korvi::test
