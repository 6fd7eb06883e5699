// Reverb: Schroeder all-pass sections with prime delay lengths from the room
// size, five early-reflection taps on the input's own history, tone filters
// and a wet/dry mix.
#pragma once
#include <array>
#include <cstdint>

#include "engine/kernels.h"
#include "engine/settings_model.h"

namespace korvi::effects {

class ReverbModel final : public engine::SettingsModel {
public:
    enum Room : int { kSmall = 0, kMedium = 1, kLarge = 2, kVeryLarge = 3 };
    enum Tone : int { kBright = 0, kWarm = 1, kDark = 2 };

    ReverbModel() { ResetToOpening(); }

    // The store appends "Set" again, so the section is "ReverbSetSet".
    std::string PresetName() const override { return "ReverbSet"; }
    int OperationType() const override { return 23; }
    void ResetToOpening() override;
    // Selecting a preset starts from these; Room Size and Tone stay as they are.
    void ApplyFallback() override;
    presets::PresetValues Record() const override;
    void ApplyRecord(const presets::PresetValues& values, int count) override;
    // Opening: the opening values, then the "Default" entry's five values.
    void ApplyOpeningRecord(const presets::PresetValues& values) override;
    engine::RunParams RunParameters() const override;

    int OutputMix() const { return outputMix_; }
    int Decay() const { return decay_; }
    int RoomSize() const { return roomSize_; }
    int ToneIndex() const { return tone_; }
    int EarlyLevel() const { return earlyLevel_; }
    // Each held to its control's range.
    void SetOutputMix(int v);
    void SetDecay(int v);
    void SetRoomSize(int v);
    void SetTone(int v);
    void SetEarlyLevel(int v);

private:
    int outputMix_ = 50;
    int decay_ = 55;
    int roomSize_ = kSmall;
    int tone_ = kBright;
    int earlyLevel_ = 50;
};

// Delay lengths in samples: the all-pass lines d and the reflection taps z.
struct ReverbDelays {
    std::array<int, 7> d{};
    std::array<int, 5> z{};
};
ReverbDelays ComputeReverbDelays(int roomSize, double sampleRate);
// The largest prime not above seed by trial division; a seed below 2 (or one
// without a prime below it) comes back unchanged.
int64_t PrimeAtOrBelow(int64_t seed);

// The history the reflection taps read, in sample values; the longest tap is
// held within it.
constexpr int kReverbHistory = 4095;

int ReverbKernel(engine::KernelArgs& args);

}  // namespace korvi::effects
