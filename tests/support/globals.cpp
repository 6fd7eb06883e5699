/*
 * Puts the process-wide engine and wave-file state back to its start between tests: preview output
 * and playback hook cleared, run and stream state default-constructed, audio stopped, math errors
 * reset, and sample width and display limit restored.
 */
#include "support/globals.h"

#include "engine/audio_state.h"
#include "engine/fp_check.h"
#include "engine/preview.h"
#include "engine/run_state.h"
#include "wavefile/block_stream.h"
#include "wavefile/summary.h"
#include "wavefile/wave_file.h"

namespace korvi::test {
namespace {
// Both are constant-initialised, so they hold their start values here.
const int kStartSampleWidth = wavefile::gSampleWidth;
// These copies are taken at static initialisation, before any test can change the globals.
const uint32_t kStartDisplayLimit = wavefile::gDisplayLimitBytes;
}  // namespace

void ResetGlobals() {
    engine::SetPreviewOutput(nullptr);
    engine::SetPlaybackEndHook(nullptr);
    engine::gRun = engine::RunState{};
    wavefile::gStream = wavefile::StreamState{};
    engine::gAudioState = engine::kAudioStopped;
    engine::ResetMathErrors();
    wavefile::gSampleWidth = kStartSampleWidth;
    wavefile::gDisplayLimitBytes = kStartDisplayLimit;
}

}  // namespace korvi::test
