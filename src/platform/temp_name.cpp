/*
 * Hands out unused temporary wave-file names in one directory kept for the whole process, taken
 * from the cache directory on first use unless SetTempDirectory replaced it. MakeTempName tries
 * one number derived from the directory text first, then 1 to 999, and returns the first name
 * under which lstat finds nothing.
 */
#include "platform/temp_name.h"

#include <sys/stat.h>

#include "platform/prompter.h"
#include "platform/settings.h"

namespace korvi::platform {
namespace {

std::string& Directory() {
    // Filled once, on first call; later changes go through the returned reference.
    static std::string dir = platform::CacheDirectory();
    return dir;
}

// Anything at all under the name (a directory, a dangling link) makes it taken.
bool Taken(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

const std::string& TempDirectory() { return Directory(); }
void SetTempDirectory(const std::string& dir) { Directory() = dir; }

std::string MakeTempName(platform::Prompter& prompter) {
    std::string dir = TempDirectory();
    // Measured before the '/' is added: for "/home/u/.cache/korvi" (20 characters) the first name
    // tried is kvtmp19.wav.
    const int first = static_cast<int>(dir.size()) - 1;
    if (dir.empty() || dir.back() != '/') dir += '/';
    auto name = [&](int n) { return dir + "kvtmp" + std::to_string(n) + ".wav"; };
    if (!Taken(name(first))) return name(first);
    for (int n = 1; n <= 999; ++n)
        if (!Taken(name(n))) return name(n);
    // Warned about here, so callers only see the empty result.
    prompter.Message("Cannot generate a new temporary filename.", "File Error", platform::Icon::Warning);
    return std::string();
}

}  // namespace korvi::platform
