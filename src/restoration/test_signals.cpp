/*
 * Generates the Make Waves test signal: it validates the settings, derives the amplitude, sample
 * count and sweep slope, and writes a new mono 44.1 kHz file. GenerateTestSignal creates the file
 * and reads its I/O info, then writes one sample per step from the chosen shape. Afterwards it
 * stores the info back, finishes the file and closes it. Every failure after creation goes through
 * one path that salvages, closes and reports.
 */
#include "restoration/test_signals.h"

#include <cmath>
#include <cstdlib>
#include <ctime>

#include "dsp/constants.h"
#include "engine/run_state.h"
#include "platform/prompter.h"
#include "wavefile/block_stream.h"
#include "wavefile/wave_file.h"

namespace korvi::restoration {

namespace {
constexpr const char* kCaption = "Record";

// The platform's generator reaches far beyond 32767; its high bits make the
// 0..32767 value the noise formula expects.
int Random15() { return static_cast<int>(std::rand() / (RAND_MAX / 32768 + 1)); }
}  // namespace

std::optional<std::string> MakeWavesSettings::Invalid() const {
    // Each check is written as a negated range, so a NaN value also fails and returns its label.
    if (!(frequency >= 1 && frequency <= 22100)) return std::string("Frequency (1-22000)");
    if (!(length >= 0.00001 && length <= 600)) return std::string("Length ");
    if (!(amplitudeDb >= -97 && amplitudeDb <= 0)) return std::string("Amplitude (0 to -96)");
    if (sweep && !(stopFrequency >= 1 && stopFrequency <= 22000)) return std::string("Stop Frequency (1-22000)");
    return std::nullopt;
}

// -10 dB gives 10^-0.5 * 32767, which truncates to 10361; 0 dB gives 32767.
int32_t TestSignalAmplitude(double db) { return static_cast<int32_t>(std::pow(10.0, db * 0.05) * 32767); }

uint32_t TestSignalSamples(double seconds) {
    // Rounds up, so 0.00001 s (0.441 samples) becomes 1 sample.
    return static_cast<uint32_t>(std::ceil(static_cast<double>(kTestSignalRate) * seconds));
}

double TestSignalSweepRate(const MakeWavesSettings& s) {
    if (!s.sweep) return 0.0;
    // The sine uses the phase (k n + f0) n / fs, so its frequency f0 + 2 k n reaches the stop
    // frequency after length seconds.
    return (s.stopFrequency - s.frequency) / (2.0 * kTestSignalRate * s.length);
}

bool GenerateTestSignal(const MakeWavesSettings& s, const std::string& path, platform::Prompter& prompter,
                        std::optional<unsigned> seed) {
    wavefile::PcmWaveFormat format = wavefile::MakePcmFormat(1, kTestSignalRate);
    wavefile::WaveFile file;
    if (wavefile::CreateWaveFile(nullptr, path, format, file, wavefile::kCreateNew) != wavefile::kWaveOk) {
        prompter.Message("Cannot create the wave file", kCaption, platform::Icon::Warning);
        return false;
    }
    auto fail = [&] {
        // Best effort while failing: the failure is reported either way.
        (void)wavefile::SalvageWaveFile(file, 0);
        (void)file.Close();
        prompter.Message("Error writing to the wave file", kCaption, platform::Icon::Warning);
        return false;
    };
    wavefile::IoInfo io;
    if (file.io->GetInfo(io) != wavefile::kRiffOk) return fail();
    // A cancel left over from an earlier run must not stop the writer; a run
    // in progress keeps its own.
    if (!engine::gRun.busy) wavefile::gStream.cancel = 0;

    const uint32_t count = TestSignalSamples(s.length);
    const double fs = kTestSignalRate;
    const double k = TestSignalSweepRate(s);
    const int32_t amp = TestSignalAmplitude(s.amplitudeDb);
    double phase = 0;
    double sign = 1;
    // The generator is seeded once per file, so a fixed seed reproduces the same noise.
    if (s.shape == kNoise) std::srand(seed ? *seed : static_cast<unsigned>(std::time(nullptr)));
    for (uint32_t i = 0; i < count; ++i) {
        const double n = i;
        double v;
        if (s.shape == kSquare) {
            // Phase counts seconds, and the sign flips every half period h = 1 / (2 f), with f
            // following the sweep. At 1000 Hz it flips every 0.0005 s, about every 22 samples.
            phase = phase + 1 / fs;
            const double h = 1 / (2 * (s.frequency + k * n));
            if (phase > h) {
                phase = phase - h;
                sign = -sign;
            }
            v = sign * amp;
        } else if (s.shape == kNoise) {
            // Zero mean within -A .. A, so even full-scale noise stays inside 16 bits.
            v = (Random15() * 6.103701895199438e-05 - 1.0) * amp;
        } else {
            v = std::sin(dsp::kTwoPi * n * (k * n + s.frequency) / fs) * amp;
        }
        // The first failed write abandons the remaining samples through fail().
        if (!wavefile::WriteSampleUnclipped(&file, &io, static_cast<int32_t>(v))) return fail();
    }
    io.dirty = true;
    if (file.io->SetInfo(io) != wavefile::kRiffOk) return fail();
    if (wavefile::FinishWaveFile(file, true) != wavefile::kWaveOk) return fail();
    // A failed close is reported without the salvage step, because the file has already been
    // finished.
    if (file.Close() != 0) {
        prompter.Message("Error writing to the wave file", kCaption, platform::Icon::Warning);
        return false;
    }
    return true;
}

}  // namespace korvi::restoration
