#include "cli/restoration_commands.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "cli/model_operation.h"
#include "platform/prompter.h"
#include "platform/settings.h"
#include "restoration/classic_filters.h"
#include "restoration/harmonic_reject.h"
#include "restoration/mark_silence.h"
#include "restoration/test_signals.h"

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
bool PrepareHarmonicReject(const ApplyOptions& o, const SourceInfo& s, PreparedRun& r, platform::Prompter& p) {
    return PrepareWithModel(std::make_shared<restoration::HarmonicRejectSettings>(), o, s, r, p);
}

namespace {

// korvi-batch runs one operation per process; the markers of that run.
std::shared_ptr<restoration::MarkerList> gFoundMarkers;

void PrintMarkers(engine::Services&, bool, bool) {
    if (!gFoundMarkers) return;
    for (uint32_t position : gFoundMarkers->Positions()) std::printf("%u\n", position);
    std::fflush(stdout);
}

}  // namespace

bool PrepareMarkSilence(const ApplyOptions& o, const SourceInfo&, PreparedRun& r, platform::Prompter& p) {
    if (o.preset) {
        p.Message("mark-silence keeps no presets; give --values THRESH,LENGTH", "korvi-batch", platform::Icon::Error);
        return false;
    }
    // The dialog opens with the stored settings; --values replaces them.
    restoration::MarkSilenceSettings settings;
    settings.Load(platform::Settings());
    if (o.values) {
        const auto& v = *o.values;
        if (!v.empty()) settings.thresholdDb = std::clamp(v[0], -100, 0);
        if (v.size() > 1) settings.lengthTenths = std::clamp(v[1], 1, 100);
    }
    gFoundMarkers = std::make_shared<restoration::MarkerList>();
    r.type = engine::kOpMarkSilence;
    r.params = settings.RunParameters();
    r.model = gFoundMarkers;
    r.sourceIsRead = false;
    r.afterRun = PrintMarkers;
    return true;
}

namespace {

bool ParseDouble(const char* text, double& out) {
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || *end) return false;
    out = v;
    return true;
}

}  // namespace

int CmdMakeWaves(int argc, char** argv) {
    restoration::MakeWavesSettings s;
    std::string out;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--freq" || a == "--length" || a == "--amp" || a == "--sweep" || a == "--shape") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "korvi-batch: %s needs a value\n", a.c_str());
                return 2;
            }
            const char* v = argv[++i];
            bool ok = true;
            if (a == "--freq") {
                ok = ParseDouble(v, s.frequency);
            } else if (a == "--length") {
                ok = ParseDouble(v, s.length);
            } else if (a == "--amp") {
                ok = ParseDouble(v, s.amplitudeDb);
            } else if (a == "--sweep") {
                ok = ParseDouble(v, s.stopFrequency);
                s.sweep = 1;
            } else if (!std::strcmp(v, "sine")) {
                s.shape = restoration::kSine;
            } else if (!std::strcmp(v, "square")) {
                s.shape = restoration::kSquare;
            } else if (!std::strcmp(v, "noise")) {
                s.shape = restoration::kNoise;
            } else {
                ok = false;
            }
            if (!ok) {
                std::fprintf(stderr, "korvi-batch: bad value '%s' for %s\n", v, a.c_str());
                return 2;
            }
        } else if (a.rfind("--", 0) == 0 || !out.empty()) {
            std::fprintf(stderr,
                         "usage: korvi-batch make-waves [--freq F] [--length SECONDS] [--amp DB] "
                         "[--shape sine|square|noise] [--sweep STOP] OUT\n");
            return 2;
        } else {
            out = a;
        }
    }
    if (out.empty()) {
        std::fprintf(stderr, "korvi-batch: make-waves needs OUT\n");
        return 2;
    }
    if (auto bad = s.Invalid()) {
        std::fprintf(stderr, "korvi-batch: value out of range: %s\n", bad->c_str());
        return 2;
    }
    platform::CliPrompter prompter(platform::CliPrompter::Policy::None);
    return restoration::GenerateTestSignal(s, out, prompter) ? 0 : 1;
}

}  // namespace korvi::cli
