/*
 * Reads the program's settings from the settings file into an AppSettings value and converts the
 * main window's placement to and from its stored ten-number text. Load clamps or replaces values
 * that are out of range as it reads them. ParseWarningFlags and ReadColour turn single keys into
 * typed values. TempDirectoryExists checks the loaded path afterwards.
 */
#include "platform/app_settings.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/settings.h"

namespace korvi::platform {

const char* const kTempDirMissingMessage =
    "Korvi is not properly set up. The drive and directory path for temporary files does not exist.\n: Go to the "
    "Preferences dialog box to fix the path.";

uint32_t ParseWarningFlags(const std::string& text) {
    // strtoull takes the base from the prefix, as the stored C notation wants.
    return static_cast<uint32_t>(std::strtoull(text.c_str(), nullptr, 0));
}

namespace {

constexpr const char* kSection = "KORVI";

// Each channel is its own key and defaults to that channel of def, so a file holding only
// "BkColorR" keeps the other two default channels; Colour keeps the low eight bits, so a stored
// 300 becomes 44.
uint32_t ReadColour(const IniFile& ini, const char* prefix, uint32_t def) {
    const std::string p = prefix;
    return Colour(ini.ReadInt(kSection, p + "R", ColourRed(def)), ini.ReadInt(kSection, p + "G", ColourGreen(def)),
                  ini.ReadInt(kSection, p + "B", ColourBlue(def)));
}

}  // namespace

AppSettings AppSettings::Load(const IniFile& ini) {
    AppSettings s;
    s.tempPath = ini.ReadString("korvipaths", "TempPath", CacheDirectory());
    s.preRollBuffers = ini.ReadInt(kSection, "PreRollBuffs", 7);
    // Only the upper bound is enforced here; a small or negative count is kept as read.
    if (s.preRollBuffers > kMaxPreRollBuffers) s.preRollBuffers = kMaxPreRollBuffers;
    s.cleanDisplay = ini.ReadInt(kSection, "CleanDisp", 1) != 0;
    s.deviceIn = ini.ReadInt(kSection, "DevIn", 0);
    s.deviceOut = ini.ReadInt(kSection, "DevOut", 0);
    const int limitMb = ini.ReadInt(kSection, "DispLimit", 3);
    // Zero or a negative count gives 0 bytes; the default 3 gives 3,000,000.
    s.displayLimitBytes = limitMb > 0 ? static_cast<uint64_t>(limitMb) * 1'000'000u : 0;
    const int nudge = ini.ReadInt(kSection, "Nudge", 100);
    // Zero or a negative value falls back to 100 instead of a nudge of nothing.
    s.nudge = nudge > 0 ? static_cast<uint32_t>(nudge) : 100u;
    s.cdBlockSize = ini.ReadInt(kSection, "CDBlockSize", 2352);
    s.background = ReadColour(ini, "BkColor", s.background);
    s.highlight = ReadColour(ini, "FgColor", s.highlight);
    // The default text parses to 0xFFFFFFFF, so with no key every warning bit is set,
    // kWarnSyncLength included.
    s.warningFlags = ParseWarningFlags(ini.ReadString(kSection, "WarningFlags", "0xFFFFFFFF"));
    s.showSourcePeak = ini.ReadInt(kSection, "ShowSourcePeak", 1) != 0;
    s.showDestPeak = ini.ReadInt(kSection, "ShowDestPeak", 1) != 0;
    const int undo = ini.ReadInt(kSection, "MaxUndoLevs", 10);
    // Anything outside 1 to 500 is replaced by 10, not clamped to the nearer bound.
    s.maxUndoLevels = undo >= 1 && undo <= 500 ? undo : 10;
    s.loopPreview = ini.ReadInt(kSection, "LoopPreview", 1) != 0;
    s.lastPath = ini.ReadString(kSection, "LastPath", "");
    s.syncMode = ini.ReadInt(kSection, "SYNCMODE", 1) != 0;
    return s;
}

bool AppSettings::TempDirectoryExists() const {
    std::error_code ec;
    // The error_code overload turns a failing check into false instead of an exception; an empty
    // path is false without asking the file system.
    return !tempPath.empty() && std::filesystem::is_directory(tempPath, ec);
}

std::optional<WindowPlacement> ParseWindowPos(const std::string& text) {
    std::vector<long> numbers;
    const char* p = text.c_str();
    while (true) {
        char* end = nullptr;
        // errno is cleared so that ERANGE afterwards can only come from this strtol call.
        errno = 0;
        const long v = std::strtol(p, &end, 10);
        // end == p means no digits were found, which also rejects empty text and a trailing comma
        // such as "1,2,"; values beyond int range are refused too.
        if (end == p || errno == ERANGE || v < INT_MIN || v > INT_MAX) return std::nullopt;
        numbers.push_back(v);
        p = end;
        while (*p == ' ') ++p;
        if (*p == '\0') break;
        if (*p != ',') return std::nullopt;
        ++p;
    }
    // The first two numbers go into unsigned fields, so negatives there are refused;
    // "1,1,-1,-1,-1,-1,0,0,640,480" is accepted.
    if (numbers.size() != 10 || numbers[0] < 0 || numbers[1] < 0) return std::nullopt;
    WindowPlacement w;
    w.flags = static_cast<unsigned>(numbers[0]);
    w.showCommand = static_cast<unsigned>(numbers[1]);
    int* fields[] = {&w.minX, &w.minY, &w.maxX, &w.maxY, &w.left, &w.top, &w.right, &w.bottom};
    for (size_t i = 0; i < 8; ++i) *fields[i] = static_cast<int>(numbers[i + 2]);
    return w;
}

std::string FormatWindowPos(const WindowPlacement& w) {
    // Ten numbers of at most 11 characters each plus nine commas come to about 119 characters, so
    // the buffer cannot truncate.
    char text[160];
    std::snprintf(text, sizeof text, "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d", 0u, w.showCommand, w.minX, w.minY, w.maxX,
                  w.maxY, w.left, w.top, w.right, w.bottom);
    return text;
}

}  // namespace korvi::platform
