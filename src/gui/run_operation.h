// The document window's run command: what a dialog's Run or Preview does to
// the window's files, and the progress window every run shows.
#pragma once
#include "commands/dialog_controller.h"
#include "engine/run_state.h"

namespace korvi::engine {
class SettingsModel;
}

namespace korvi::gui {

class KorviView;

// Pressing Run or Preview while audio plays only stops it. Otherwise a real
// run gets a destination (a temporary one when the window has none), takes the
// source pane's selection as its range, marks the document modified, makes
// the destination pane active, and every view is refreshed once it is done.
// Returns the engine's result (1 when it only stopped playback, -1 when no
// destination could be named).
int RunOperation(KorviView& view, int type, bool preview, int channelMode, const engine::RunParams& params,
                 engine::SettingsModel* model);

// The document window in front, as the dialogs' run target.
commands::RunTarget& ActiveViewTarget();

// Every run from now on shows its progress window over the main frame.
void InstallProgressWindow();

}  // namespace korvi::gui
