// The "Make Waves" test-signal generator: a new mono 44.1 kHz file holding a
// sine, square or noise signal, optionally swept linearly in frequency. It
// writes the file itself through the unclipped sample writer.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace korvi::platform {
class Prompter;
}

namespace korvi::restoration {

enum WaveShape : int { kSine = 0, kSquare = 1, kNoise = 2 };

// The dialog's values without the dialog.
struct MakeWavesSettings {
    double frequency = 1000;      // "Frequency (1-22000)", Hz
    double length = 5;            // "Length ", seconds
    double amplitudeDb = -10;     // "Amplitude (0 to -96)", dB
    int shape = kSine;            // "Wave shape"
    int sweep = 0;                // "&Linear Sweep"
    double stopFrequency = 22000; // "Stop Frequency (1-22000)", used only with the sweep

    // The dialog's range validation on OK: the label of the first value out
    // of range, or nothing when all are valid.
    std::optional<std::string> Invalid() const;
};

constexpr uint32_t kTestSignalRate = 44100;

// Peak sample value: 10^(dB / 20) of full scale, truncated.
int32_t TestSignalAmplitude(double db);
// Smallest whole number of samples covering the length.
uint32_t TestSignalSamples(double seconds);
// Frequency slope per sample and a half: (stop - start) / (2 fs T), 0 without sweep.
double TestSignalSweepRate(const MakeWavesSettings& s);

// Writes the signal to a new wave file at path. Failures are shown ("Cannot
// create the wave file" / "Error writing to the wave file", caption "Record")
// and returned as false. The noise generator is seeded with the current time
// unless a seed is given.
[[nodiscard]] bool GenerateTestSignal(const MakeWavesSettings& s, const std::string& path, platform::Prompter& prompter,
                        std::optional<unsigned> seed = std::nullopt);

}  // namespace korvi::restoration
