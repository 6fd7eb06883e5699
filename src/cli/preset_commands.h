// korvi-batch presets ...: the presets file the dialogs use, from the command line.
#pragma once

namespace korvi::cli {

// argv holds the words after "presets".
int CmdPresets(int argc, char** argv);

}  // namespace korvi::cli
