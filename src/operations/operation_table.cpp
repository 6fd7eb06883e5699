/*
 * Describes each operation the batch tool offers: its command name, operation type, kernel,
 * settings model, and the values of its record with units, ranges, opening values and help.
 * BuildTable assembles the list, ProgramOperations keeps it in a static, FindProgramOperation
 * looks entries up by name, and RegisterProgramOperations hands each entry to the engine once.
 * Hooks fill in what the plain record cannot carry: paragraphic band data from preset sections and
 * --band-* options, mark-silence values from the program settings, and work after a run such as
 * printing markers. Graphic-EQ values carry converters between slider positions and decibels.
 */
#include "operations/operation_table.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "effects/change_speed.h"
#include "effects/dynamics.h"
#include "effects/graphic_eq.h"
#include "effects/paragraphic_eq.h"
#include "effects/reverb.h"
#include "effects/valve_amp.h"
#include "engine/passthrough_kernel.h"
#include "platform/prompter.h"
#include "platform/settings.h"
#include "presets/preset_store.h"
#include "restoration/classic_filters.h"
#include "restoration/conversion.h"
#include "restoration/harmonic_reject.h"
#include "restoration/mark_silence.h"

namespace korvi::operations {

using engine::Operation;
using engine::OperationOptions;
using engine::OperationValue;
using engine::SettingsModel;
using engine::TypedKernel;

namespace {

// Factory for models that need no constructor arguments, used as makeModel.
template <class Model>
std::unique_ptr<SettingsModel> Make() {
    return std::make_unique<Model>();
}

// The filter type is a template argument, so each classic filter gets a plain function that builds
// FilterSettings for its own type.
template <int Type>
std::unique_ptr<SettingsModel> MakeFilter() {
    return std::make_unique<restoration::FilterSettings>(Type);
}

// As with Advanced Controls on: the record is used as given.
std::unique_ptr<SettingsModel> MakeValve() { return std::make_unique<effects::ValveModel>(true); }

// Parses "a,b,c" into exactly count numbers; false otherwise.
bool ParseNumberList(const std::string& text, size_t count, std::vector<double>& out) {
    out.clear();
    const char* p = text.c_str();
    // Each pass reads one number with strtod, then needs a comma or the end. With count 3, "1,2,3"
    // gives {1,2,3}; "1,,2" fails at the empty field; "1;2" fails on the ';'. A trailing comma is
    // accepted ("1,2," gives two numbers), and an empty string passes only when count is 0.
    while (*p) {
        char* end = nullptr;
        double v = std::strtod(p, &end);
        if (end == p) return false;
        out.push_back(v);
        p = end;
        if (*p == ',') ++p;
        else if (*p) return false;
    }
    return out.size() == count;
}

// The band data lives outside the record: a selected preset brings its own
// from the extra sections, and the band lists replace it.
bool ParagraphicBands(SettingsModel& base, const OperationOptions& options, platform::Prompter& prompter) {
    // The reference cast throws std::bad_cast for any other model; the table attaches this hook
    // only to paragraphic-eq.
    auto& model = dynamic_cast<effects::ParagraphicEqModel&>(base);
    if (options.preset) {
        // An explicit presetsFile wins, otherwise the usual presets file is used; the section read
        // is the model's preset name followed by "Set".
        const std::string file = options.presetsFile.empty() ? presets::PresetsFilePath() : options.presetsFile;
        model.LoadBandSections(file, model.PresetName() + "Set", *options.preset, prompter);
    }
    using Setter = void (effects::ParagraphicEqModel::*)(int, double);
    // Each option is paired with the setter it drives, so the three lists share one
    // parse-and-apply loop. Options not given are skipped and keep the band data of the preset or
    // of the defaults.
    const struct {
        const char* option;
        Setter set;
    } lists[] = {
        {"band-amp", &effects::ParagraphicEqModel::SetAmplitude},
        {"band-octaves", &effects::ParagraphicEqModel::SetBandwidth},
        {"band-freq", &effects::ParagraphicEqModel::SetFrequency},
    };
    for (const auto& list : lists) {
        auto it = options.extra.find(list.option);
        if (it == options.extra.end()) continue;
        std::vector<double> values;
        // Exactly kBands numbers are required. A bad list stops the operation before any of its
        // values are set, but lists applied earlier in this loop stay applied.
        if (!ParseNumberList(it->second, effects::ParagraphicEqModel::kBands, values)) {
            prompter.Message(std::string("--") + list.option + " takes ten comma-separated numbers", "korvi-batch",
                             platform::Icon::Error);
            return false;
        }
        for (int i = 0; i < effects::ParagraphicEqModel::kBands; ++i)
            (model.*list.set)(i, values[static_cast<size_t>(i)]);
    }
    return true;
}

// The dialog opens with the values stored in the program settings; a record
// given replaces them. There are no presets to read.
bool MarkSilenceFromSettings(SettingsModel& base, const OperationOptions& options, platform::Prompter& prompter) {
    // The reference cast throws std::bad_cast for any other model; only mark-silence uses this
    // hook.
    auto& model = dynamic_cast<restoration::MarkSilenceModel&>(base);
    if (options.preset) {
        prompter.Message("mark-silence keeps no presets; give --values THRESH,LENGTH", "korvi-batch",
                         platform::Icon::Error);
        return false;
    }
    // The stored program settings are loaded first, so values not given on the command line keep
    // their stored values.
    model.settings.Load(platform::Settings());
    if (options.values) {
        presets::PresetValues record = model.Record();
        const auto& v = *options.values;
        // Copies only as many values as both lists hold: with a two-value record, --values -50
        // changes just the threshold, and ApplyRecord is told that 1 value was given.
        for (size_t i = 0; i < v.size() && i < record.size(); ++i) record[i] = v[i];
        model.ApplyRecord(record, static_cast<int>(v.size()));
    }
    return true;
}

// One marker position (data bytes) per line on standard output.
void PrintMarkers(engine::Services&, SettingsModel* base, bool, bool) {
    // The pointer cast yields null for any other model, and then nothing is printed.
    auto* model = dynamic_cast<restoration::MarkSilenceModel*>(base);
    if (!model) return;
    // Prints each position as an unsigned decimal, then flushes so the lines reach a pipe at once.
    for (uint32_t position : model->Markers().Positions()) std::printf("%u\n", position);
    std::fflush(stdout);
}

// Adapts ChangeSpeedAfterRun to the afterRun signature; the model pointer is not needed and is
// dropped.
void ChangeSpeedAfterRun(engine::Services& services, SettingsModel*, bool sync, bool completed) {
    effects::ChangeSpeedAfterRun(services, sync, completed);
}

// The three values of every classic filter's record.
std::vector<OperationValue> FilterValues(OperationValue first, OperationValue second, bool slopeShown) {
    // slopeShown picks the help text and whether the three slope choices are offered. Filters
    // without a slope still carry the value, range 0..2, opening 0.
    return {first, second,
            {.name = "slope",
             .unit = "",
             .min = 0,
             .max = 2,
             .opening = 0,
             .help = slopeShown ? "0 = 6 dB/octave (first order), 1 = 12 dB/octave, 2 = 18 dB/octave"
                                : "kept in the record; this filter has no slope",
             .choices = slopeShown ? "0 6dB/octave|1 12dB/octave|2 18dB/octave" : nullptr}};
}

// Unused entries are stored as 0 by the dialogs that do not use them.
const OperationValue kUnusedFrequency{"second frequency", "Hz", 0, 20000, 2000,
                                      "kept in the record; this filter has one frequency"};
const OperationValue kUnusedCount{"second count", "", 0, 200, 200, "kept in the record; this filter has one count"};

// A band slider sets the gain at its centre frequency to 1 + weight, the weight
// running from -0.8 at the bottom (position 100) through 0 at 50 to 2.0 at the
// top (position 0): in decibels, -14.0 .. +9.5.
double BandPositionToDb(int position) {
    // Position 0 gives b = 1, weight 2 and 20·log10(3) ≈ +9.5 dB. Position 100 gives b = -1,
    // weight -0.8 and 20·log10(0.2) ≈ -14.0 dB. Position 50 gives 0 dB. Above centre b is doubled;
    // below centre it is scaled by 0.8.
    const double b = (50 - position) * 0.02;
    const double weight = b > 0 ? 2 * b : 0.8 * b;
    return 20 * std::log10(1 + weight);
}
// Inverse of BandPositionToDb, with the branch chosen by the sign of the weight: +9.5 dB gives
// weight ≈ 2, b ≈ 1, position ≈ 0. The result is not rounded or clamped to 0..100.
double BandDbToPosition(double db) {
    const double weight = std::pow(10.0, db / 20) - 1;
    const double b = weight > 0 ? weight / 2 : weight / 0.8;
    return 50 - b / 0.02;
}
// The gain slider: 10^((50 - p) x 0.01), that is 0.2 dB per position.
double GainPositionToDb(int position) { return (50 - position) * 0.2; }
// Inverse of GainPositionToDb at 5 positions per dB: -10 dB gives position 100, +10 dB gives 0.
double GainDbToPosition(double db) { return 50 - db * 5; }

// Eleven values: the ten bands in the order of kBandNames, then the output gain. Each is stored as
// a slider position 0..100 opening at 50 and is shown in dB through the converters above.
std::vector<OperationValue> GraphicEqValues() {
    static const char* const kBandNames[] = {"31 Hz", "62 Hz", "125 Hz", "250 Hz", "500 Hz",
                                             "1 kHz", "2 kHz", "4 kHz",  "8 kHz",  "16 kHz"};
    std::vector<OperationValue> values;
    for (const char* band : kBandNames)
        values.push_back({band, "position", 0, 100, 50,
                          "gain at the band's centre; stored as the slider position (0 = top, 50 = flat, 100 = "
                          "bottom)",
                          "dB", 1, BandPositionToDb, BandDbToPosition});
    values.push_back({"gain", "position", 0, 100, 50,
                      "output gain; stored as the slider position (0 = +10 dB, 50 = 0 dB, 100 = -10 dB)", "dB", 1,
                      GainPositionToDb, GainDbToPosition});
    return values;
}

// Designated initialisers leave each field not named at its default. Only mark-silence sets
// writesDestination to false, only change-speed sets changesLength, and the hidden passthrough
// entry has no model and no values.
std::vector<Operation> BuildTable() {
    using namespace engine;
    return {
        {.name = "graphic-eq",
         .type = kOpGraphicEq,
         .kernel = TypedKernel<effects::GraphicEqModel, effects::GraphicEqKernel>,
         .summary = "ten-band graphic equalizer",
         .makeModel = Make<effects::GraphicEqModel>,
         .values = GraphicEqValues()},
        {.name = "paragraphic-eq",
         .type = kOpParagraphicEq,
         .kernel = TypedKernel<effects::ParagraphicEqModel, effects::ParagraphicEqKernel>,
         .summary = "up to ten peaking bands",
         .makeModel = Make<effects::ParagraphicEqModel>,
         .applyExtra = ParagraphicBands,
         .extraOptions = {"band-amp", "band-octaves", "band-freq"},
         .extraHelp = "--band-amp A1,...,A10 (linear), --band-octaves W1,...,W10, --band-freq F1,...,F10 (Hz):\n"
                      "ten comma-separated numbers each, over the band data of the preset or the defaults",
         .values = {{"gain", "0.1 dB", -200, 200, 0, "output gain", "dB", 10},
                    {"selected band", "", -1, 9, 0, "the band the controls show (-1: none)"},
                    {"reserved", "", 0, 0, 0, "always 0"},
                    {"filters", "", 1, 10, 10, "number of bands in use"}}},
        {.name = "dynamics",
         .type = kOpDynamics,
         .kernel = TypedKernel<effects::DynamicsModel, effects::DynamicsKernel>,
         .summary = "compressor with de-esser and expander/gate",
         .makeModel = Make<effects::DynamicsModel>,
         .values = {{"threshold", "0.1 dB", -500, 0, -100, "compressor threshold", "dB", 10},
                    {"release", "0.01 s", 5, 400, 300, "compressor release time", "s", 100},
                    {"ratio", "0.1", 10, 300, 30, "compression ratio (stored 30 = 3.0:1)", ":1", 10},
                    {"attack", "0.1 ms", 1, 2000, 10, "compressor attack time", "ms", 10},
                    {"output level", "0.1 dB", -200, 200, 0, "gain after the compressor", "dB", 10},
                    {"reserved", "", INT_MIN, INT_MAX, 0, "kept as stored; not used"},
                    {.name = "de-esser", .unit = "", .min = 0, .max = 1, .opening = 0, .help = "1: the de-esser is on",
                     .choices = "0 off|1 on"},
                    {"gate threshold", "0.1 dB", -500, 0, -20, "expander/gate threshold", "dB", 10},
                    {"gate ratio", "0.1", 10, 300, 30, "expansion ratio", ":1", 10},
                    {.name = "expander/gate", .unit = "", .min = 0, .max = 1, .opening = 0,
                     .help = "1: the expander/gate is on",
                     .choices = "0 off|1 on"}}},
        {.name = "reverb",
         .type = kOpReverb,
         .kernel = effects::ReverbKernel,
         .summary = "room reverberation",
         .makeModel = Make<effects::ReverbModel>,
         .values = {{"output mix", "%", 0, 100, 50, "share of reverberated (wet) signal"},
                    {"decay", "0.01", 1, 99, 55, "all-pass gain: how long the reverberation lasts", "", 100},
                    {.name = "room size", .unit = "", .min = 0, .max = 3, .opening = 0,
                     .help = "0 small, 1 medium, 2 large, 3 very large",
                     .choices = "0 small|1 medium|2 large|3 very large"},
                    {.name = "tone", .unit = "", .min = 0, .max = 2, .opening = 0, .help = "0 bright, 1 warm, 2 dark",
                     .choices = "0 bright|1 warm|2 dark"},
                    {"early level", "", 1, 100, 50, "early-reflection level"}}},
        {.name = "valve",
         .type = kOpValve,
         .kernel = effects::ValveKernel,
         .summary = "valve (tube) amplifier, with the advanced controls",
         .makeModel = MakeValve,
         .values = {{"mix", "%", 1, 100, 75, "share of processed (wet) signal"},
                    {"detail", "", 0, 100, 25, "level of the upper band's own processing"},
                    {"operating point", "", -100, 100, 50, "bias along the valve's curve"},
                    {"drive", "", 1, 100, 50, "input drive"},
                    {.name = "tube",
                     .unit = "",
                     .min = 0,
                     .max = 7,
                     .opening = 0,
                     .help = "0 triode 12AX7, 1 triode 12AT7, 2 triode 12AU7, 3 pentode 6EJ7, 4 2-stage class A, "
                             "5 2-stage class AB, 6 exciter, 7 transformer class AB",
                     .choices = "0 12AX7|1 12AT7|2 12AU7|3 6EJ7|4 2-stage class A|5 2-stage class AB|6 exciter|"
                                "7 transformer class AB"},
                    {.name = "spectrum", .unit = "", .min = 0, .max = 2, .opening = 0,
                     .help = "0 sweet, 1 warm, 2 full range",
                     .choices = "0 sweet|1 warm|2 full range"}}},
        {.name = "change-speed",
         .type = kOpChangeSpeed,
         .kernel = effects::ChangeSpeedKernel,
         .summary = "speed (and pitch) change, gliding along the range",
         .makeModel = Make<effects::ChangeSpeedModel>,
         .changesLength = true,
         .afterRun = ChangeSpeedAfterRun,
         .values = {{"starting", "0.01 %", -5000, 10000, 0, "speed change at the start of the range", "%", 100},
                    {"ending", "0.01 %", -5000, 10000, 0, "speed change at the end of the range", "%", 100},
                    {.name = "shape", .unit = "", .min = 0, .max = 1, .opening = 0,
                     .help = "0 straight line, 1 curved",
                     .choices = "0 straight|1 curved"},
                    {"point 2 x", "", 0, 1000, 250, "first inner point of the editor, across the range"},
                    {"point 2 speed", "0.01 %", -5000, 10000, 0, "first inner point, held to the pitch range", "%", 100},
                    {"point 3 x", "", 0, 1000, 750, "second inner point of the editor, across the range"},
                    {"point 3 speed", "0.01 %", -5000, 10000, 0, "second inner point, held to the pitch range", "%", 100},
                    {"pitch range", "", 0, 2, 2, "editor range: 0 +/-1 %, 1 +/-10 %, 2 +100 %/-50 %"}}},
        {.name = "convert",
         .type = kOpConvert,
         .kernel = restoration::ConversionKernel,
         .summary = "mono/stereo conversions with a gain per channel",
         .makeModel = Make<restoration::ConversionModel>,
         .values = {{"left gain", "0.1 dB", -960, 100, 0, "gain of the left (or mono) channel", "dB", 10},
                    {"right gain", "0.1 dB", -960, 100, 0, "gain of the right channel", "dB", 10},
                    {.name = "conversion",
                     .unit = "",
                     .min = 0,
                     .max = 9,
                     .opening = 2,
                     .help = "2 mono (L+R), 4 mono (left only), 5 mono (right only), 6 mono (L-R), 3 stereo, "
                             "9 stereo (reverse), 8 L=L+R R=L-R, 0 mono, 1 mono to stereo",
                     .choices = "0 mono|1 mono to stereo|2 mono L+R|3 stereo|4 mono left|5 mono right|6 mono L-R|"
                                "8 mid side|9 stereo reverse"}}},
        {.name = "lowpass",
         .type = kOpLowPass,
         .kernel = restoration::LowHighPassKernel,
         .summary = "Butterworth low-pass filter",
         .makeModel = MakeFilter<kOpLowPass>,
         .values = FilterValues({"frequency", "Hz", 5, 20000, 1000, "corner frequency"}, kUnusedFrequency, true)},
        {.name = "highpass",
         .type = kOpHighPass,
         .kernel = restoration::LowHighPassKernel,
         .summary = "Butterworth high-pass filter",
         .makeModel = MakeFilter<kOpHighPass>,
         .values = FilterValues({"frequency", "Hz", 5, 20000, 1000, "corner frequency"}, kUnusedFrequency, true)},
        {.name = "bandpass",
         .type = kOpBandPass,
         .kernel = restoration::BandPassKernel,
         .summary = "Butterworth band-pass filter",
         .makeModel = MakeFilter<kOpBandPass>,
         .values = FilterValues({"low frequency", "Hz", 5, 20000, 1000, "lower corner frequency"},
                                {"high frequency", "Hz", 5, 20000, 2000, "upper corner frequency"}, true)},
        {.name = "notch",
         .type = kOpNotch,
         .kernel = restoration::NotchKernel,
         .summary = "notch filter",
         .makeModel = MakeFilter<kOpNotch>,
         .values = FilterValues({"center frequency", "Hz", 5, 19000, 1000, "frequency removed"},
                                {"bandwidth", "0.01 octave", 1, 200, 200, "width of the notch", "octave", 100}, false)},
        {.name = "averaging",
         .type = kOpAveraging,
         .kernel = restoration::AveragingKernel,
         .summary = "moving-average filter",
         .makeModel = MakeFilter<kOpAveraging>,
         .values = FilterValues({"samples", "", 2, 100, 100, "samples averaged"}, kUnusedCount, false)},
        {.name = "median",
         .type = kOpMedian,
         .kernel = restoration::MedianKernel,
         .summary = "median filter",
         .makeModel = MakeFilter<kOpMedian>,
         .values = FilterValues({"samples", "", 3, 20, 20, "window length"}, kUnusedCount, false)},
        {.name = "mmsqerr",
         .type = kOpMMSqerr,
         .kernel = restoration::MMSqerrKernel,
         .summary = "click marker by least mean square error",
         .makeModel = MakeFilter<kOpMMSqerr>,
         .values = FilterValues({"cycles", "", 3, 100, 100, "cycles compared"},
                                {"history", "", 1, 200, 15, "samples of history"}, false)},
        {.name = "harmonic-reject",
         .type = kOpHarmonicReject,
         .kernel = restoration::HarmonicRejectKernel,
         .summary = "hum removal at a fundamental and its harmonics",
         .makeModel = Make<restoration::HarmonicRejectSettings>,
         .values = {{"frequency", "Hz", 30, 5000, 60, "fundamental"},
                    {"attenuation", "dB", 1, 100, 10, "how far the harmonics are lowered"},
                    {"maximum harmonic", "", 0, 500, 200, "highest harmonic treated"},
                    {.name = "even only", .unit = "", .min = 0, .max = 1, .opening = 0,
                     .help = "0 odd harmonics, 1 even harmonics",
                     .choices = "0 odd|1 even"}}},
        {.name = "mark-silence",
         .type = kOpMarkSilence,
         .kernel = TypedKernel<restoration::MarkSilenceModel, restoration::MarkSilenceKernel>,
         .summary = "finds quiet passages; prints one marker position (data bytes) per line",
         .makeModel = Make<restoration::MarkSilenceModel>,
         .writesDestination = false,
         .loadModel = MarkSilenceFromSettings,
         .afterRun = PrintMarkers,
         .values = {{"threshold", "dB", -100, 0, -40, "level below which the signal counts as quiet"},
                    {"minimum interval", "0.1 s", 1, 100, 30, "shortest quiet passage marked", "s", 10}}},
        // Copies the range unchanged: for measuring the engine itself.
        {.name = "passthrough",
         .type = kOpPassthrough,
         .kernel = PassthroughKernel,
         .summary = "copies the range unchanged",
         .hidden = true},
    };
}

}  // namespace

// Built on first call, with static initialisation that is thread-safe, and never changed
// afterwards, so pointers from FindProgramOperation stay valid for the rest of the program.
const std::vector<Operation>& ProgramOperations() {
    static const std::vector<Operation> table = BuildTable();
    return table;
}

// Linear search by exact, case-sensitive name, returning null when nothing matches; hidden entries
// such as passthrough are found too.
const Operation* FindProgramOperation(const std::string& name) {
    for (const auto& op : ProgramOperations())
        if (name == op.name) return &op;
    return nullptr;
}

// The static's initialiser runs the registration once, even if first calls are concurrent; done
// exists only to hold that once.
void RegisterProgramOperations() {
    static const bool done = [] {
        for (const auto& op : ProgramOperations()) engine::RegisterOperation(op);
        return true;
    }();
    (void)done;
}

}  // namespace korvi::operations
