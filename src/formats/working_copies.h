// Working copies made at the door live in the temporary folder only as long as
// a window shows them. A copy still as it was made is removed when the last
// window on it closes; one changed since holds the user's work, so it goes
// only when the user says so.
#pragma once
#include <ctime>
#include <string>
#include <vector>

namespace korvi::platform {
class Prompter;
}

namespace korvi::formats {

class WorkingCopies {
public:
    // A copy just made: its size and time of change are what "unchanged" means.
    void Add(const std::string& path);
    bool Contains(const std::string& path) const;
    // Every copy that no open window names any more is removed, or, when it
    // was changed, removed only if the user agrees. Returns the paths removed.
    std::vector<std::string> Release(const std::vector<std::string>& stillOpen, platform::Prompter& prompter);

private:
    struct Entry {
        std::string path;
        long long size = 0;
        timespec modified{};
    };
    std::vector<Entry> entries_;
};

// What the user is asked about a changed copy.
std::string ChangedCopyQuestion(const std::string& path);

}  // namespace korvi::formats
