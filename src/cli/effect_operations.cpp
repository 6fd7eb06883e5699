#include "cli/effect_operations.h"

#include "cli/model_operation.h"
#include "effects/dynamics.h"
#include "effects/graphic_eq.h"

namespace korvi::cli {

bool PrepareGraphicEq(const ApplyOptions& options, const SourceInfo& source, PreparedRun& run,
                      platform::Prompter& prompter) {
    return PrepareWithModel(std::make_shared<effects::GraphicEqModel>(), options, source, run, prompter);
}

bool PrepareDynamics(const ApplyOptions& options, const SourceInfo& source, PreparedRun& run,
                     platform::Prompter& prompter) {
    return PrepareWithModel(std::make_shared<effects::DynamicsModel>(), options, source, run, prompter);
}

}  // namespace korvi::cli
