/*
 * Converts between a file's byte-position markers and CUE sheet text at CD-frame resolution (75
 * frames per second). CdFrameOf and CdFrameStart map byte positions to CD frames and back, and
 * CueTime formats a frame as mm:ss:ff. MakeCueSheet and ReadCueSheet use these to write and to
 * parse a sheet. Writing rounds each marker down to its CD frame and reading returns that frame's
 * first byte, so a marker that makes the round trip moves to the start of its frame.
 */
#include "formats/cue_sheet.h"

#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>

namespace korvi::formats {

int64_t CdFrameOf(uint64_t bytes, int blockAlign, uint32_t rate) {
    // A zero block size or rate gives frame 0 rather than a division by zero.
    if (blockAlign <= 0 || rate == 0) return 0;
    const uint64_t frame = bytes / static_cast<uint64_t>(blockAlign);
    // Multiplying before dividing keeps precision, and the result truncates: at 44100 Hz with
    // 4-byte frames, byte 705600 is sample frame 176400, and 176400*75/44100 = 300 CD frames (4
    // s).
    return static_cast<int64_t>(frame * 75 / rate);
}

uint64_t CdFrameStart(int64_t cdFrame, int blockAlign, uint32_t rate) {
    // Frame 0 or less starts at byte 0; a zero rate also gives 0 through the multiplication.
    if (cdFrame <= 0 || blockAlign <= 0) return 0;
    // The first sample frame at or after cdFrame / 75 seconds, so the start
    // falls in that CD frame whatever the rate.
    const uint64_t frame = (static_cast<uint64_t>(cdFrame) * rate + 74) / 75;
    // The +74 makes the division round up: at 8000 Hz, CD frame 1 is (8000+74)/75 = 107, not 106.
    return frame * static_cast<uint64_t>(blockAlign);
}

std::string CueTime(int64_t cdFrame) {
    char text[32];
    // Frame 4530 gives 4530/4500 = 1 minute, 60 % 60 = 0 seconds and 4530 % 75 = 30 frames, so
    // "01:00:30"; minutes do not wrap and may pass two digits.
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(cdFrame / (75 * 60)),
                  static_cast<long long>(cdFrame / 75 % 60), static_cast<long long>(cdFrame % 75));
    return text;
}

bool MakeCueSheet(const std::string& wavName, const std::vector<uint64_t>& markers, int blockAlign, uint32_t rate,
                  std::string& sheet, std::string& why) {
    // A quote would end the quoted FILE name early, and a line break would split the line.
    if (wavName.find('"') != std::string::npos || wavName.find('\n') != std::string::npos) {
        why = "a CUE sheet cannot name a file whose name holds a quote or a line break";
        return false;
    }
    // The set sorts and merges equal frames, and the 0 always present is track 1 at 00:00:00, so a
    // marker in the first CD frame adds nothing.
    std::set<int64_t> starts = {0};
    for (uint64_t m : markers) starts.insert(CdFrameOf(m, blockAlign, rate));
    // The count includes the track at zero, so at most 98 distinct marker frames fit.
    if (starts.size() > 99) {
        why = "a CUE sheet holds at most 99 tracks, and the markers make " + std::to_string(starts.size());
        return false;
    }
    std::ostringstream out;
    out << "FILE \"" << wavName << "\" WAVE\n";
    int track = 1;
    for (int64_t start : starts) {
        char line[64];
        std::snprintf(line, sizeof line, "  TRACK %02d AUDIO\n    INDEX 01 %s\n", track++, CueTime(start).c_str());
        out << line;
    }
    sheet = out.str();
    return true;
}

bool ReadCueSheet(const std::string& sheet, int blockAlign, uint32_t rate, std::vector<uint64_t>& markers,
                  std::string& why) {
    markers.clear();
    std::istringstream in(sheet);
    std::string line;
    int number = 0;
    bool inTrack = false;
    // Only TRACK and INDEX are acted on, case-sensitively; FILE, TITLE and other lines are passed
    // over.
    while (std::getline(in, line)) {
        ++number;
        std::istringstream words(line);
        std::string keyword;
        words >> keyword;
        if (keyword == "TRACK") {
            inTrack = true;
        } else if (keyword == "INDEX") {
            int index = -1;
            std::string time;
            words >> index >> time;
            int mm = 0, ss = 0, ff = 0;
            char c1 = 0, c2 = 0, extra = 0;
            // The trailing %c catches anything after ff: "01:02:03" converts 5 fields, "01:02:03x"
            // converts 6 and is refused.
            if (!inTrack || index < 0 ||
                std::sscanf(time.c_str(), "%d%c%d%c%d%c", &mm, &c1, &ss, &c2, &ff, &extra) != 5 || c1 != ':' ||
                c2 != ':' || mm < 0 || ss < 0 || ss > 59 || ff < 0 || ff > 74) {
                why = "line " + std::to_string(number) + " is no INDEX nn mm:ss:ff inside a TRACK: " + line;
                return false;
            }
            // Pregap lines are still checked above, so a malformed one fails the read.
            if (index != 1) continue;  // a pregap is not where the track starts
            const int64_t cdFrame = (static_cast<int64_t>(mm) * 60 + ss) * 75 + ff;
            // "00:04:00" gives (0*60+4)*75 = 300, byte 705600 at 44.1 kHz stereo; a zero time adds
            // nothing since track 1 at zero is implied.
            if (cdFrame > 0) markers.push_back(CdFrameStart(cdFrame, blockAlign, rate));
        }
    }
    if (!inTrack) {
        why = "it holds no TRACK";
        return false;
    }
    return true;
}

std::string CueSheetPathFor(const std::string& wavPath) {
    // "side.wav" becomes "side.cue"; a name with no extension gets ".cue" added.
    return std::filesystem::path(wavPath).replace_extension(".cue").string();
}

}  // namespace korvi::formats
