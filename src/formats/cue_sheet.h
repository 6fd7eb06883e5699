// CUE sheets for CD writing: a file's markers as tracks, at whole CD frames
// (1/75 s, 588 sample frames at 44.1 kHz), and back.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace korvi::formats {

// The CD frame a data byte position falls in (rounded down, as quantizing
// markers for CD does), and where that frame starts, in data bytes.
int64_t CdFrameOf(uint64_t bytes, int blockAlign, uint32_t rate);
uint64_t CdFrameStart(int64_t cdFrame, int blockAlign, uint32_t rate);
// mm:ss:ff, as INDEX lines write it.
std::string CueTime(int64_t cdFrame);

// FILE "wavName" WAVE, then track 1 at the start and one more track at each
// marker's CD frame (markers falling in the same frame or in the first one
// make no track of their own). False with a reason when there are more than
// 99 tracks or the name cannot be written in a sheet.
bool MakeCueSheet(const std::string& wavName, const std::vector<uint64_t>& markers, int blockAlign, uint32_t rate,
                  std::string& sheet, std::string& why);

// The INDEX 01 positions of every track after the first one at zero, as data
// byte positions of a file of this format. False with the line and the reason
// for a sheet that cannot be read.
bool ReadCueSheet(const std::string& sheet, int blockAlign, uint32_t rate, std::vector<uint64_t>& markers,
                  std::string& why);

// The sheet's name beside a wave file: the same name with ".cue".
std::string CueSheetPathFor(const std::string& wavPath);

}  // namespace korvi::formats
