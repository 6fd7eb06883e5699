// Why a file cannot be opened as a wave file, in words a person can act on
// ("No such file or directory", "only 16-bit PCM WAV files can be opened; this
// file is 24-bit"). Looks at the file read-only and changes nothing, so it can
// be asked before anything else touches the file.
#pragma once
#include <string>

namespace korvi::wavefile {

struct WaveOpenReason {
    int code = 0;        // the WaveResult the opener gives for it; 0: nothing found wrong
    std::string reason;  // empty when code is 0
};

// A file with an interrupted edit waiting beside it is left to the opener,
// which puts it right first: it reports nothing wrong here.
WaveOpenReason ExplainWaveFile(const std::string& path);

}  // namespace korvi::wavefile
