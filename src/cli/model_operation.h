// The common path of every dialog-backed operation in korvi-batch: opening
// values, then --values, --preset or the stored "Default", exactly as the dialog
// would have them when its Run button is pressed.
#pragma once
#include "engine/operation.h"
#include "engine/settings_model.h"

namespace korvi::platform {
class Prompter;
}

namespace korvi::cli {

// Applies the options' record to the model. False (with a message on stderr)
// when a named preset cannot be read.
bool ApplyPresetOptions(engine::SettingsModel& model, const engine::OperationOptions& options,
                        platform::Prompter& prompter);

}  // namespace korvi::cli
