// Delete Files: the user picks wave files, confirms, and they are deleted.
// Files open in a window of the program are kept: deleting them would leave
// a window working on a file that no longer exists.
#pragma once
#include <functional>
#include <string>

namespace korvi::platform {
class IniFile;
class Prompter;
}

namespace korvi::commands {

// Returns how many files were deleted.
int DeleteFilesCommand(platform::Prompter& prompter, platform::IniFile& settings,
                       const std::function<bool(const std::string& path)>& isOpen);

}  // namespace korvi::commands
