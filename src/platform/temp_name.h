// Names for temporary wave files (destinations, the clipboard, undo snapshots,
// the insert operation's tail copy): "kvtmp" + number + ".wav" in the
// temporary directory.
#pragma once
#include <string>

namespace korvi::platform {
class Prompter;
}

namespace korvi::platform {

// The temporary directory as configured ("TempPath"); defaults to the user's
// cache directory for the program.
const std::string& TempDirectory();
void SetTempDirectory(const std::string& dir);

// A full path in the temporary directory that names no existing file. The first
// number tried is the directory text's length minus one, then 1 to 999. When
// every name is taken, shows "Cannot generate a new temporary filename." and
// returns an empty string: callers then fail rather than overwrite a file.
std::string MakeTempName(platform::Prompter& prompter);

}  // namespace korvi::platform
