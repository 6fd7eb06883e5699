// Peak files (".pkf" beside a wave file): per complete group of 200 sample
// frames, the maximum and minimum of each channel as 16-bit values. Built when
// the peak level of a whole file is needed.
#pragma once
#include <cstdint>
#include <string>

namespace korvi::wavefile {

constexpr uint32_t kPeakGroupFrames = 200;

// The wave path with its extension replaced by ".pkf" (appended when the file
// name has none; a dot in a directory name is not an extension).
std::string PeakFilePath(const std::string& wavePath);

// Writes the records of [start, end) of the wave file (both 0: the whole data)
// at their places in the peak file and gives back the largest magnitude among
// them. Returns kWaveOk, kWaveFailed, or the wave file's open error code.
[[nodiscard]] int BuildPeakFile(const std::string& wavePath, const std::string& peakPath, uint32_t start, uint32_t end,
                  int& peakLevel);

}  // namespace korvi::wavefile
