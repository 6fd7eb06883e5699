#include "cli/restoration_commands.h"

#include <memory>

#include "cli/model_operation.h"
#include "restoration/classic_filters.h"

namespace korvi::cli {
namespace {

bool PrepareFilter(int type, const ApplyOptions& o, const SourceInfo& s, PreparedRun& r, platform::Prompter& p) {
    return PrepareWithModel(std::make_shared<restoration::FilterSettings>(type), o, s, r, p);
}

}  // namespace

bool PrepareLowPass(const ApplyOptions& o, const SourceInfo& s, PreparedRun& r, platform::Prompter& p) {
    return PrepareFilter(engine::kOpLowPass, o, s, r, p);
}
bool PrepareHighPass(const ApplyOptions& o, const SourceInfo& s, PreparedRun& r, platform::Prompter& p) {
    return PrepareFilter(engine::kOpHighPass, o, s, r, p);
}
bool PrepareBandPass(const ApplyOptions& o, const SourceInfo& s, PreparedRun& r, platform::Prompter& p) {
    return PrepareFilter(engine::kOpBandPass, o, s, r, p);
}
bool PrepareNotch(const ApplyOptions& o, const SourceInfo& s, PreparedRun& r, platform::Prompter& p) {
    return PrepareFilter(engine::kOpNotch, o, s, r, p);
}
bool PrepareAveraging(const ApplyOptions& o, const SourceInfo& s, PreparedRun& r, platform::Prompter& p) {
    return PrepareFilter(engine::kOpAveraging, o, s, r, p);
}
bool PrepareMedian(const ApplyOptions& o, const SourceInfo& s, PreparedRun& r, platform::Prompter& p) {
    return PrepareFilter(engine::kOpMedian, o, s, r, p);
}
bool PrepareMMSqerr(const ApplyOptions& o, const SourceInfo& s, PreparedRun& r, platform::Prompter& p) {
    return PrepareFilter(engine::kOpMMSqerr, o, s, r, p);
}

}  // namespace korvi::cli
