// Markers inside a WAV file as other editors keep them: a "cue " chunk of
// cue points and a LIST/adtl chunk of their labels, after the samples.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace korvi::formats {

struct WaveMarker {
    uint64_t position = 0;  // data bytes
    std::string label;
};

// Replaces the file's cue points and labels with markers (none: removes
// them). Chunks other than "cue " and LIST/adtl are kept; the samples are not
// touched. False with the reason when the file cannot be read or written.
bool WriteWaveMarkers(const std::string& path, const std::vector<WaveMarker>& markers, int blockAlign,
                      std::string& why);

// The file's cue points as data byte positions, with their labels, in the
// order of the file. A file without cue points gives none and true.
bool ReadWaveMarkers(const std::string& path, int blockAlign, std::vector<WaveMarker>& markers, std::string& why);

}  // namespace korvi::formats
