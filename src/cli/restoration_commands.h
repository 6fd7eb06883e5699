// korvi-batch glue for the restoration filters and tools: the apply
// operations' preparation and the make-waves command.
#pragma once
#include "cli/batch_operations.h"

namespace korvi::cli {

bool PrepareLowPass(const ApplyOptions& o, const SourceInfo& s, PreparedRun& r, platform::Prompter& p);
bool PrepareHighPass(const ApplyOptions& o, const SourceInfo& s, PreparedRun& r, platform::Prompter& p);
bool PrepareBandPass(const ApplyOptions& o, const SourceInfo& s, PreparedRun& r, platform::Prompter& p);
bool PrepareNotch(const ApplyOptions& o, const SourceInfo& s, PreparedRun& r, platform::Prompter& p);
bool PrepareAveraging(const ApplyOptions& o, const SourceInfo& s, PreparedRun& r, platform::Prompter& p);
bool PrepareMedian(const ApplyOptions& o, const SourceInfo& s, PreparedRun& r, platform::Prompter& p);
bool PrepareMMSqerr(const ApplyOptions& o, const SourceInfo& s, PreparedRun& r, platform::Prompter& p);
bool PrepareHarmonicReject(const ApplyOptions& o, const SourceInfo& s, PreparedRun& r, platform::Prompter& p);
// Prints the marker positions found, one per line, on standard output.
bool PrepareMarkSilence(const ApplyOptions& o, const SourceInfo& s, PreparedRun& r, platform::Prompter& p);

// korvi-batch make-waves [--freq F] [--length SECONDS] [--amp DB]
//     [--shape sine|square|noise] [--sweep STOP] OUT
int CmdMakeWaves(int argc, char** argv);

}  // namespace korvi::cli
