/*
 * Keeps names in SortsBefore order, plus a selected index that is -1 for none. Add and Remove
 * shift that index so it stays on the same name. Each mutating method ends with Changed, which
 * runs the listener if one is set.
 */
#include "presets/preset_list.h"

#include <cctype>

namespace korvi::presets {
namespace {

// Case-insensitive order, ties broken by the exact bytes so the order is total.
bool SortsBefore(const std::string& a, const std::string& b) {
    // Example: "ABC" and "abc" match letter for letter and in length, so the final byte compare
    // decides, and 'A' (65) puts "ABC" first.
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        int ca = std::tolower(static_cast<unsigned char>(a[i]));
        int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

}  // namespace

void PresetList::Clear() {
    entries_.clear();
    selection_ = -1;
    Changed();
}

int PresetList::Add(const std::string& name) {
    // The scan stops at the first entry the name sorts before, so an equal name lands after its
    // twins; duplicates are not refused.
    size_t at = 0;
    while (at < entries_.size() && !SortsBefore(name, entries_[at])) ++at;
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(at), name);
    // Example: selection 2 with an insert at 1 becomes 3, so it still names the same entry.
    if (selection_ >= static_cast<int>(at)) ++selection_;
    Changed();
    return static_cast<int>(at);
}

int PresetList::Find(const std::string& name) const {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i] == name) return static_cast<int>(i);
    return -1;
}

bool PresetList::Remove(int index) {
    if (index < 0 || index >= Count()) return false;
    entries_.erase(entries_.begin() + index);
    // Removing the selected entry clears the selection, and a selection after it moves up by one.
    if (selection_ == index) selection_ = -1;
    else if (selection_ > index) --selection_;
    Changed();
    return true;
}

void PresetList::Select(int index) {
    selection_ = (index >= 0 && index < Count()) ? index : -1;
    Changed();
}

std::string PresetList::CurrentText() const {
    return selection_ >= 0 ? entries_[static_cast<size_t>(selection_)] : std::string();
}

}  // namespace korvi::presets
