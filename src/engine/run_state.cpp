/*
 * Holds the single shared run state and sets its channel mode, parameters and sync flag from the
 * caller's requests.
 */
#include "engine/run_state.h"

namespace korvi::engine {

RunState gRun;

int DestinationChannels(int channelMode) {
    switch (channelMode) {
    case kMonoToStereo:
    case kStereoToStereo:
    case kStereoSumDiff:
    case kStereoSwap: return 2;
    default: return 1;
    }
}

void SetRunParameters(int channelMode, const RunParams& params, int sync) {
    // Any mode outside 1..9, such as 12 or -1, becomes 0 (mono to mono).
    gRun.channelMode = (channelMode >= 1 && channelMode <= 9) ? channelMode : 0;
    gRun.params = params;
    gRun.sync = sync;
}

void UpdateRunParameters(const RunParams& params) {
    gRun.params = params;
    gRun.paramsChanged = 1;
}

}  // namespace korvi::engine
