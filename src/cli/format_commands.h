// korvi-batch import, export and cue: other file formats at the door, and CUE
// sheets for CD writing.
#pragma once

namespace korvi::cli {

// argv holds the words after the command's name; the result is an exit status.
int CmdImport(int argc, char** argv);
int CmdExport(int argc, char** argv);
int CmdCue(int argc, char** argv);

}  // namespace korvi::cli
