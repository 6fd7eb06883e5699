// The common path of every dialog-backed operation in korvi-batch: opening
// values, then --values, --preset or the stored "Default", exactly as the dialog
// would have them when its Run button is pressed.
#pragma once
#include <memory>

#include "cli/batch_operations.h"
#include "engine/settings_model.h"

namespace korvi::cli {

// Fills run from the model after applying the options' record. False (with a
// message on stderr) when a named preset cannot be read.
bool PrepareWithModel(std::shared_ptr<engine::SettingsModel> model, const ApplyOptions& options,
                      const SourceInfo& source, PreparedRun& run, platform::Prompter& prompter);

// Parses "a,b,c" into exactly count numbers; false otherwise.
bool ParseNumberList(const std::string& text, size_t count, std::vector<double>& out);

}  // namespace korvi::cli
