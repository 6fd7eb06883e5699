/*
 * Shows Tip of the Day lines one at a time from a text file, keeping the offset after the last tip
 * shown, the file's time stamp and the start-up choice in the settings. Open loads the stored
 * values, checks and opens the file, starts again at offset 0 when the stamp differs, and reads a
 * tip. Next reads on from the open file. Close writes the offset and choice back and closes the
 * file.
 */
#include "platform/tip_file.h"

#include <sys/stat.h>

#include <ctime>
#include <utility>

#include "platform/settings.h"

namespace korvi::platform {

const char* const kTipsMissingText = "Tips file does not exist in the prescribed directory";
const char* const kTipsTroubleText = "Trouble reading the tips file";

namespace {
constexpr const char* kSection = "Tip";

bool Skipped(const std::string& line) {
    // A "\r\n" line is already empty here, since ReadLine strips the '\r'.
    return line.empty() || line[0] == '\t' || line[0] == ' ' || line[0] == ';' || line[0] == '\r';
}

// One line without its end; false at the end of the file. Longer lines are
// cut to the tip length and the rest of the line is passed over.
bool ReadLine(std::FILE* f, std::string& line) {
    line.clear();
    int c;
    bool any = false;
    while ((c = std::fgetc(f)) != EOF) {
        any = true;
        if (c == '\n') break;
        // Characters past the limit are still consumed, so the next read starts on the next line.
        if (line.size() < kMaxTipLength) line.push_back(static_cast<char>(c));
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // An empty line still reads a '\n', so it returns true and only end of file returns false.
    return any;
}
}  // namespace

std::string FileTimeStamp(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::string();
    std::tm local{};
    localtime_r(&st.st_mtim.tv_sec, &local);
    char text[64];
    const size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    // Nanoseconds too: a file edited twice within a second is still seen to change.
    std::snprintf(text + n, sizeof text - n, ".%09ld", static_cast<long>(st.st_mtim.tv_nsec));
    return text;
}

TipFile::TipFile(IniFile& settings, std::string path) : settings_(settings), path_(std::move(path)) {}

TipFile::~TipFile() {
    if (file_) std::fclose(file_);
}

void TipFile::Open() {
    // Stored 0 means show, so a missing key shows tips at start-up.
    showAtStartUp_ = settings_.ReadInt(kSection, "StartUp", 0) == 0;
    position_ = settings_.ReadInt(kSection, "FilePos", 0);
    if (file_) std::fclose(file_);
    file_ = nullptr;
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0) {
        text_ = kTipsMissingText;
        return;
    }
    if (!S_ISREG(st.st_mode) || !(file_ = std::fopen(path_.c_str(), "r"))) {
        text_ = kTipsTroubleText;
        return;
    }
    const std::string stamp = FileTimeStamp(path_);
    // A first run has no stored stamp, so it also stores one and starts from the first tip.
    if (stamp != settings_.ReadString(kSection, "TimeStamp", "")) {
        Remember(settings_, kSection, "TimeStamp", stamp);
        position_ = 0;
    }
    // A stored offset past the end still seeks; ReadTip then hits end of file and wraps.
    if (position_ < 0 || std::fseek(file_, position_, SEEK_SET) != 0) {
        text_ = kTipsTroubleText;
        return;
    }
    ReadTip();
}

void TipFile::Next() {
    if (file_) ReadTip();
}

void TipFile::ReadTip() {
    std::string line, last;
    bool wrapped = false;
    for (;;) {
        // Reads until a line that is not skipped; at end of file it rewinds once. For a file
        // holding only ";a" and ";b", both passes end at ";b", which becomes the text; an empty
        // file gives empty text.
        if (ReadLine(file_, line)) {
            last = line;
            if (!Skipped(line)) break;
            continue;
        }
        if (std::ferror(file_)) {
            text_ = kTipsTroubleText;
            return;
        }
        // A file of nothing but skipped lines shows the last one read.
        if (wrapped) break;
        wrapped = true;
        if (std::fseek(file_, 0, SEEK_SET) != 0) {
            text_ = kTipsTroubleText;
            return;
        }
    }
    text_ = last;
    // The offset after the shown line, where the next tip or the next Open resumes.
    position_ = std::ftell(file_);
}

void TipFile::Close() {
    // Settings hold ints, so the offset is narrowed here.
    Remember(settings_, kSection, "FilePos", static_cast<int>(position_));
    Remember(settings_, kSection, "StartUp", showAtStartUp_ ? 0 : 1);
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

}  // namespace korvi::platform
