// The program's own settings as typed values with their defaults, and the
// main window's stored placement. Presets are not settings: they live in the
// presets file.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace korvi::platform {

class IniFile;

// The start-up warning when the temporary directory is missing (caption "Error").
extern const char* const kTempDirMissingMessage;

// Colours as 0x00BBGGRR.
constexpr uint32_t Colour(int r, int g, int b) {
    return static_cast<uint32_t>(r & 255) | static_cast<uint32_t>(g & 255) << 8 | static_cast<uint32_t>(b & 255) << 16;
}
constexpr int ColourRed(uint32_t c) { return static_cast<int>(c & 255); }
constexpr int ColourGreen(uint32_t c) { return static_cast<int>(c >> 8 & 255); }
constexpr int ColourBlue(uint32_t c) { return static_cast<int>(c >> 16 & 255); }

// A number in C notation: "0x" hexadecimal, a leading 0 octal, else decimal;
// text that is no number reads as 0.
uint32_t ParseWarningFlags(const std::string& text);
// The bit of "WarningFlags" that enables the warning after a length-changing sync run.
constexpr uint32_t kWarnSyncLength = 2;

struct AppSettings {
    static constexpr int kMaxPreRollBuffers = 51;

    std::string tempPath;            // "korvipaths" "TempPath"; default: the user's cache directory
    int preRollBuffers = 7;          // "PreRollBuffs", lowered to 51 when larger
    bool cleanDisplay = true;        // "CleanDisp"
    int deviceIn = 0;                // "DevIn"
    int deviceOut = 0;               // "DevOut"
    uint64_t displayLimitBytes = 3'000'000;  // "DispLimit" megabytes x 1,000,000
    uint32_t nudge = 100;            // "Nudge", data bytes
    int cdBlockSize = 2352;          // "CDBlockSize"
    uint32_t background = Colour(255, 255, 192);  // "BkColorR/G/B"
    uint32_t highlight = Colour(255, 255, 0);     // "FgColorR/G/B"
    uint32_t warningFlags = 0xFFFFFFFFu;          // "WarningFlags"
    bool showSourcePeak = true;      // "ShowSourcePeak"
    bool showDestPeak = true;        // "ShowDestPeak"
    int maxUndoLevels = 10;          // "MaxUndoLevs"
    bool loopPreview = true;         // "LoopPreview"
    std::string lastPath;            // "LastPath"
    bool syncMode = true;            // "SYNCMODE", for newly opened documents

    // Every value from the settings file, absent keys taking their defaults.
    static AppSettings Load(const IniFile& ini);
    bool TempDirectoryExists() const;
};

// The main window's placement as stored under "Settings" "WindowPos": ten
// numbers, "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d".
struct WindowPlacement {
    unsigned flags = 0;
    unsigned showCommand = 1;  // 1 normal, 2 minimized, 3 maximized
    int minX = -1, minY = -1;
    int maxX = -1, maxY = -1;
    int left = 0, top = 0, right = 0, bottom = 0;
};
// Nothing unless the text holds exactly ten numbers.
std::optional<WindowPlacement> ParseWindowPos(const std::string& text);
// The flags field is always written as 0.
std::string FormatWindowPos(const WindowPlacement& placement);

}  // namespace korvi::platform
