// korvi-batch operations of the effects and the file conversions: each builds
// its dialog's settings model.
#pragma once
#include "cli/batch_operations.h"

namespace korvi::cli {

bool PrepareGraphicEq(const ApplyOptions& options, const SourceInfo& source, PreparedRun& run,
                      platform::Prompter& prompter);

bool PrepareDynamics(const ApplyOptions& options, const SourceInfo& source, PreparedRun& run,
                     platform::Prompter& prompter);

// Also --band-amp (linear amplitudes), --band-octaves and --band-freq (Hz),
// ten comma-separated numbers each, over the band data of the preset or defaults.
bool PrepareParagraphicEq(const ApplyOptions& options, const SourceInfo& source, PreparedRun& run,
                          platform::Prompter& prompter);

// The record's conversion type becomes the run's channel mode.
bool PrepareConvert(const ApplyOptions& options, const SourceInfo& source, PreparedRun& run,
                    platform::Prompter& prompter);

bool PrepareReverb(const ApplyOptions& options, const SourceInfo& source, PreparedRun& run,
                   platform::Prompter& prompter);

// The record is used as given, as with Advanced Controls on.
bool PrepareValve(const ApplyOptions& options, const SourceInfo& source, PreparedRun& run,
                  platform::Prompter& prompter);

// Prints the sync-mode length warning after the run.
bool PrepareChangeSpeed(const ApplyOptions& options, const SourceInfo& source, PreparedRun& run,
                        platform::Prompter& prompter);

}  // namespace korvi::cli
