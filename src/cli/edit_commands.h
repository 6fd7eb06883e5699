// korvi-batch edit ... and korvi-batch playlist ...: the file-level edits and
// play-list files from the command line.
#pragma once

namespace korvi::cli {

// argv holds the words after "edit" / "playlist". Exit status: 0 when the
// operation succeeded, 1 when it failed, 2 for a usage error.
int CmdEdit(int argc, char** argv);
int CmdPlaylist(int argc, char** argv);

}  // namespace korvi::cli
