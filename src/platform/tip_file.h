// Tip of the Day over a plain text file: one tip a line, lines beginning with
// a tab, a blank or ";" and empty lines skipped, wrapping round at the end.
// Where the next tip starts, the file's modification time and the "Show Tips
// on StartUp" choice are kept in the settings (section "Tip").
#pragma once
#include <cstdio>
#include <string>

namespace korvi::platform {

class IniFile;

extern const char* const kTipsMissingText;  // "Tips file does not exist in the prescribed directory"
extern const char* const kTipsTroubleText;  // "Trouble reading the tips file"
constexpr size_t kMaxTipLength = 1000;

class TipFile {
public:
    TipFile(IniFile& settings, std::string path);
    ~TipFile();
    TipFile(const TipFile&) = delete;
    TipFile& operator=(const TipFile&) = delete;

    // The dialog opens: reads the choices, opens the file (a changed file
    // starts again from its first tip) and reads the first tip.
    void Open();
    // Next Tip.
    void Next();
    // The dialog closes: keeps where the next tip starts and the choice.
    void Close();

    const std::string& Text() const { return text_; }
    bool NextEnabled() const { return file_ != nullptr; }
    bool ShowAtStartUp() const { return showAtStartUp_; }
    void SetShowAtStartUp(bool show) { showAtStartUp_ = show; }

private:
    void ReadTip();

    IniFile& settings_;
    std::string path_;
    std::FILE* file_ = nullptr;
    long position_ = 0;
    bool showAtStartUp_ = true;
    std::string text_;
};

// The file's modification time as the settings keep it.
std::string FileTimeStamp(const std::string& path);

}  // namespace korvi::platform
