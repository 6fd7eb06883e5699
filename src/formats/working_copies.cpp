/*
 * Tracks temporary working copies by path, with the size and modification time seen when each was
 * added, and deletes them once no open window names them. Release compares a fresh stat against
 * the recorded one: an unchanged copy is unlinked, a changed one only after the user answers yes
 * through the prompter.
 */
#include "formats/working_copies.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/prompter.h"

namespace korvi::formats {

std::string ChangedCopyQuestion(const std::string& path) {
    return "The working copy " + path +
           " was changed after it was made, and those changes are only in that file.\n\nDelete it now?";
}

namespace {
// Fails for a path that is missing or not a regular file; st_mtim gives the modification time with
// nanoseconds.
bool Stat(const std::string& path, long long& size, timespec& modified) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    size = static_cast<long long>(st.st_size);
    modified = st.st_mtim;
    return true;
}
}  // namespace

void WorkingCopies::Add(const std::string& path) {
    Entry e;
    e.path = path;
    // A path that cannot be stat'ed is not tracked; adding a path again replaces its old entry
    // with the new size and time.
    if (!Stat(path, e.size, e.modified)) return;
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [&](const Entry& o) { return o.path == path; }),
                   entries_.end());
    entries_.push_back(e);
}

bool WorkingCopies::Contains(const std::string& path) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.path == path; });
}

std::vector<std::string> WorkingCopies::Release(const std::vector<std::string>& stillOpen,
                                                platform::Prompter& prompter) {
    std::vector<std::string> removed;
    std::vector<Entry> kept;
    // Every entry not still open leaves the list whatever happens on disk; only the still-open
    // ones are kept.
    for (const Entry& e : entries_) {
        if (std::find(stillOpen.begin(), stillOpen.end(), e.path) != stillOpen.end()) {
            kept.push_back(e);
            continue;
        }
        long long size = 0;
        timespec modified{};
        if (!Stat(e.path, size, modified)) continue;  // gone or replaced by something else: not ours to remove
        const bool unchanged =
            size == e.size && modified.tv_sec == e.modified.tv_sec && modified.tv_nsec == e.modified.tv_nsec;
        if (!unchanged) {
            if (prompter.Ask(ChangedCopyQuestion(e.path), "Korvi", platform::Buttons::YesNo, platform::Icon::Question) !=
                platform::Answer::Yes)
                continue;  // kept on disk, no longer ours
        }
        // A failed unlink is not reported; the path is just left out of the returned list.
        if (::unlink(e.path.c_str()) == 0) removed.push_back(e.path);
    }
    entries_ = std::move(kept);
    return removed;
}

}  // namespace korvi::formats
