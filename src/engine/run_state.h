// The shared state of the one run that can exist at a time, readable by kernels.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace korvi::platform {
class EventLoop;
class Prompter;
class IniFile;
}  // namespace korvi::platform

namespace korvi::engine {

enum OperationType : int {
    kOpConvert = 0,
    kOpAveraging = 2,
    kOpMedian = 6,
    kOpBandPass = 11,
    kOpHighPass = 12,
    kOpNotch = 13,
    kOpMMSqerr = 17,
    kOpLowPass = 19,
    kOpGraphicEq = 20,
    kOpChangeSpeed = 21,
    kOpHarmonicReject = 22,
    kOpReverb = 23,
    kOpValve = 24,
    kOpDynamics = 25,
    kOpParagraphicEq = 26,
    kOpMarkSilence = 27,
};

// Source channels needed and destination channels produced, by channel mode.
enum ChannelMode : int {
    kMonoToMono = 0,
    kMonoToStereo = 1,
    kStereoToMonoSum = 2,
    kStereoToStereo = 3,
    kStereoToLeft = 4,
    kStereoToRight = 5,
    kStereoToMonoDiff = 6,
    kStereoSumDiff = 8,
    kStereoSwap = 9,
};
int DestinationChannels(int channelMode);

using RunParams = std::array<int32_t, 8>;

// What the engine needs from the program around it.
struct Services {
    platform::EventLoop& loop;
    platform::Prompter& prompter;
    platform::IniFile& settings;
};

struct RunState {
    int operationType = 0;
    int channelMode = 0;
    int stereo = 0;
    uint32_t sampleRate = 44100;
    RunParams params{};
    int paramsChanged = 0;
    int bypass = 0;
    int keepResidue = 0;
    int sync = 0;
    int busy = 0;
    std::vector<uint8_t> scratch;  // large work area for kernels that need one
    Services* services = nullptr;  // set while a run is in progress
    // Bytes the last run produced (change speed hands this to playback).
    uint64_t producedBytes = 0;
    // The last run went through to its end (not cancelled, declined or failed).
    bool completed = false;
};
extern RunState gRun;

// Stores the channel mode (outside 1..9 taken as 0), P1..P8 and the sync flag.
void SetRunParameters(int channelMode, const RunParams& params, int sync);
// Live change from a dialog while a preview runs.
void UpdateRunParameters(const RunParams& params);
inline int32_t P(int n) { return gRun.params[static_cast<size_t>(n - 1)]; }

}  // namespace korvi::engine
