// The preset combo box without the toolkit: a sorted list of names with a
// current selection. The desktop dialog mirrors it into its real combo box
// through the change listener.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace korvi::presets {

class PresetList {
public:
    void Clear();
    // Inserts in sorted order (case-insensitive, as a sorted combo box shows
    // names); returns the new entry's index.
    int Add(const std::string& name);
    // Exact (case-sensitive) match, as the presets file stores keys; -1 when absent.
    int Find(const std::string& name) const;
    bool Remove(int index);
    // -1 selects nothing; an index out of range selects nothing as well.
    void Select(int index);
    int Selection() const { return selection_; }
    // The selected entry's text, or empty when nothing is selected.
    std::string CurrentText() const;
    int Count() const { return static_cast<int>(entries_.size()); }
    const std::vector<std::string>& Entries() const { return entries_; }

    // Called after every change of the entries or the selection.
    void SetListener(std::function<void()> listener) { listener_ = std::move(listener); }

private:
    void Changed() {
        if (listener_) listener_();
    }
    std::vector<std::string> entries_;
    int selection_ = -1;
    std::function<void()> listener_;
};

}  // namespace korvi::presets
