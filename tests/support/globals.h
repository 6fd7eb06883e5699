// The program's process-wide state, put back as a fresh process has it, so
// one case cannot leak into the next.
#pragma once

namespace korvi::test {

// Run state, block stream (range, flags, buffers, preview slots and hooks),
// audio state, preview output, playback-end hook, floating-point error count,
// sample width and summary limit.
void ResetGlobals();

}  // namespace korvi::test
