#include "cli/batch_operations.h"

#include "cli/model_operation.h"

namespace korvi::cli {

bool PrepareOperation(const engine::Operation& operation, const ApplyOptions& options, const SourceInfo& source,
                      PreparedRun& run, platform::Prompter& prompter) {
    run.type = operation.type;
    run.sourceIsRead = operation.writesDestination;
    run.afterRun = operation.afterRun;
    if (!operation.makeModel) return true;
    std::shared_ptr<engine::SettingsModel> model = operation.makeModel();
    const bool loaded = operation.loadModel ? operation.loadModel(*model, options, prompter)
                                            : ApplyPresetOptions(*model, options, prompter);
    if (!loaded) return false;
    if (operation.applyExtra && !operation.applyExtra(*model, options, prompter)) return false;
    run.channelMode = model->ChannelMode(source.channels);
    run.params = model->RunParameters();
    run.model = std::move(model);
    return true;
}

void PrintOperationHelp(const engine::Operation& operation, std::FILE* out) {
    std::fprintf(out, "%s: %s\n", operation.name, operation.summary);
    if (!operation.values.empty()) {
        std::fprintf(out, "--values v1,v2,...: the preset record in this order (values not given stay as the dialog opens):\n");
        int n = 0;
        for (const auto& v : operation.values) {
            std::fprintf(out, "  %2d  %-18s %d .. %d, opens at %d", ++n, v.name, v.min, v.max, v.opening);
            if (*v.unit) std::fprintf(out, " (unit: %s)", v.unit);
            std::fprintf(out, "\n");
            std::fprintf(out, "      %s\n", v.help);
        }
    }
    if (*operation.extraHelp) std::fprintf(out, "%s\n", operation.extraHelp);
    if (!operation.writesDestination) std::fprintf(out, "takes SOURCE only\n");
}

}  // namespace korvi::cli
