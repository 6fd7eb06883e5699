/*
 * Implements make-waves. It reads options and one output path from argv into MakeWavesSettings,
 * applies the settings' own range test, checks the output path and then generates the signal. Bad
 * or missing values, unknown options, a second path and a missing path are all usage errors.
 */
#include "cli/restoration_commands.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cli/cli_common.h"
#include "platform/prompter.h"
#include "restoration/test_signals.h"

namespace korvi::cli {

namespace {

// Accepts only text that is a number throughout. Empty text or trailing characters, as in "5x",
// fail and leave out unchanged.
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
                return kExitUsage;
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
                // Giving a stop frequency also turns sweeping on.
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
                return kExitUsage;
            }
        } else if (a.rfind("--", 0) == 0 || !out.empty()) {
            std::fprintf(stderr,
                         "usage: korvi-batch make-waves [--freq F] [--length SECONDS] [--amp DB] "
                         "[--shape sine|square|noise] [--sweep STOP] OUT\n");
            return kExitUsage;
        } else {
            out = a;
        }
    }
    if (out.empty()) {
        std::fprintf(stderr, "korvi-batch: make-waves needs OUT\n");
        return kExitUsage;
    }
    if (auto bad = s.Invalid()) {
        std::fprintf(stderr, "korvi-batch: value out of range: %s\n", bad->c_str());
        return kExitUsage;
    }
    platform::CliPrompter prompter(platform::CliPrompter::Policy::None);
    if (!CheckOutputPath(prompter, out, "Error writing to the wave file " + out, "Make Waves")) return kExitOutput;
    // errno is cleared so that, on failure, SayWriteReason sees only what generation set. A reason
    // it can name gives an output error; otherwise the run counts as failed.
    errno = 0;
    if (restoration::GenerateTestSignal(s, out, prompter)) return kExitOk;
    return SayWriteReason(out, errno) ? kExitOutput : kExitFailed;
}

}  // namespace korvi::cli
