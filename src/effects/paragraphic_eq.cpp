/*
 * Keeps the paragraphic equalizer's state and runs it: ten bands, each with a linear amplitude, a
 * centre frequency and a bandwidth in octaves, plus a filter count, a selected band and an output
 * gain in tenths of dB. Setters clamp their values and raise changed_. The kernel takes that flag
 * at the start of each block and redesigns its sections from it. Both ResponsePlot and the kernel
 * treat the first FilterCount()-1 bands as peaking filters in series and band FilterCount()-1 as
 * the high shelf. A preset keeps the gain, the selection and the count through the shared store,
 * and the band values in three extra INI sections, so saving, loading and deleting handle both.
 */
#include "effects/paragraphic_eq.h"

#include <cmath>
#include <cstdio>

#include "dsp/filter_sections.h"
#include "engine/run_state.h"
#include "platform/prompter.h"
#include "platform/settings.h"
#include "presets/factory_presets.h"
#include "presets/preset_store.h"

namespace korvi::effects {

using dsp::DesignButterworth;
using dsp::LimitCorner;
using dsp::TruncSample;

namespace {

// Clamps v to [lo, hi]. A NaN v fails both comparisons and comes back unchanged, which is why the
// setters test isnan before calling this.
double Limit(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The amplitude limits as linear gain: 10^-1 = 0.1 for -20 dB and 10^1 = 10 for +20 dB, the same
// span as kMaxAmpDb.
const double kMinAmplitude = std::pow(10.0, -20 * 0.05);
const double kMaxAmplitude = std::pow(10.0, 20 * 0.05);

}  // namespace

// Bands start an octave apart from 20 Hz. Band 0 sits at 20 Hz and band 9 at 20·2^9 = 10240 Hz,
// all at unity gain and one octave wide.
ParagraphicEqModel::Band ParagraphicEqModel::DefaultBand(int i) {
    Band b;
    b.amplitude = 1.0;
    b.frequency = 20.0 * std::pow(2.0, i);
    b.bandwidth = 1.0;
    return b;
}

// Writes bypass_ directly rather than calling SetBypass, so gRun.bypass keeps whatever SetBypass
// last wrote.
void ParagraphicEqModel::ResetToOpening() {
    ResetBandData();
    filters_ = kBands;
    selected_ = 0;
    SetGainTenths(0);
    bypass_ = false;
    ShowSelected();
    changed_ = true;
}

void ParagraphicEqModel::ResetBandData() {
    for (int i = 0; i < kBands; ++i) bands_[static_cast<size_t>(i)] = DefaultBand(i);
    changed_ = true;
}

// Unlike ResetToOpening, this keeps the filter count, the selection and bypass.
void ParagraphicEqModel::ResetLevels() {
    ResetBandData();
    SetGainTenths(0);
    ShowSelected();
}

presets::PresetValues ParagraphicEqModel::Record() const {
    // Only slot 0 (gain in tenths), slot 1 (selected band) and slot 3 (filter count) carry data.
    // The band values travel in the separate band sections.
    return {gainTenths_, selected_, 0, filters_, 0, 0, 0, 0, 0, 0, 0};
}

void ParagraphicEqModel::ApplyRecord(const presets::PresetValues& v, int count) {
    // The count is applied first, so SelectBand checks the index against the new count. A record
    // shorter than four slots keeps the current count.
    if (count > 3) SetFilterCount(v[3]);
    if (count > 1) SelectBand(v[1]);
    if (count > 0) SetGainTenths(v[0]);
    ShowSelected();
}

void ParagraphicEqModel::SetAmplitude(int i, double amplitude) {
    // An out-of-range index or a NaN is ignored. An infinity is clamped to the nearer limit.
    if (i < 0 || i >= kBands || std::isnan(amplitude)) return;
    bands_[static_cast<size_t>(i)].amplitude = Limit(amplitude, kMinAmplitude, kMaxAmplitude);
    changed_ = true;
}

void ParagraphicEqModel::SetFrequency(int i, double frequency) {
    if (i < 0 || i >= kBands || std::isnan(frequency)) return;
    bands_[static_cast<size_t>(i)].frequency = Limit(frequency, kMinFrequency, kMaxFrequency);
    changed_ = true;
}

void ParagraphicEqModel::SetBandwidth(int i, double octaves) {
    if (i < 0 || i >= kBands || std::isnan(octaves)) return;
    bands_[static_cast<size_t>(i)].bandwidth = Limit(octaves, kMinBandwidth, kMaxBandwidth);
    changed_ = true;
}

void ParagraphicEqModel::SetFromNode(int i, double frequency, double gainDb) {
    // The 20000 Hz cap applies only to drags; spins and loaded values may reach kMaxFrequency. The
    // gain arrives in dB: 6 dB becomes 10^0.3 ≈ 1.995, which is then clamped to [0.1, 10].
    SetFrequency(i, frequency > kMaxDragFrequency ? kMaxDragFrequency : frequency);
    SetAmplitude(i, std::pow(10.0, gainDb * 0.05));
    if (i == selected_) ShowSelected();
}

void ParagraphicEqModel::SetFilterCount(int n) {
    // For example, n = 0 gives 1 and n = 12 gives 10. A selection at or beyond the new count falls
    // back to band 0.
    filters_ = n < 1 ? 1 : (n > kBands ? kBands : n);
    if (selected_ >= filters_) selected_ = 0;
    changed_ = true;
}

void ParagraphicEqModel::SelectBand(int i) {
    // -1 stays as "no band". Values such as -5, or any index at or above filters_, become 0.
    selected_ = (i < -1 || i >= filters_) ? 0 : i;
    ShowSelected();
}

void ParagraphicEqModel::SetGainTenths(int tenths) {
    gainTenths_ = tenths < kMinGain ? kMinGain : (tenths > kMaxGain ? kMaxGain : tenths);
    // Converts tenths to linear gain: 60 tenths = 6 dB gives 10^(6·0.05) ≈ 1.995, and the limits
    // of ±200 give 0.1 to 10. This does not set changed_, because the kernel reads OutputGain on
    // every block.
    outputGain_ = std::pow(10.0, gainTenths_ * 0.1 * 0.05);
}

void ParagraphicEqModel::ShowSelected() {
    if (selected_ < 0) return;
    const Band& b = bands_[static_cast<size_t>(selected_)];
    // The frequency is truncated to whole Hz for display. The amplitude is shown in dB, so 2.0
    // shows as about 6.02.
    freqShown_ = std::trunc(b.frequency);
    ampShown_ = 20.0 * std::log10(b.amplitude);
}

void ParagraphicEqModel::OnFreqSpin(int delta) {
    // Moves the displayed frequency by delta Hz and writes it to the selected band. With no band
    // selected, only the display moves.
    freqShown_ = Limit(freqShown_ + delta, kMinFrequency, kMaxFrequency);
    if (selected_ >= 0) SetFrequency(selected_, freqShown_);
    changed_ = true;
}

void ParagraphicEqModel::OnAmpSpin(int delta) {
    // Each positive step lowers the amplitude by 0.01 dB. The display value is held within ±20 dB
    // before it is converted to linear gain.
    ampShown_ = Limit(ampShown_ - 0.01 * delta, -kMaxAmpDb, kMaxAmpDb);
    if (selected_ >= 0) SetAmplitude(selected_, std::pow(10.0, ampShown_ * 0.05));
    changed_ = true;
}

void ParagraphicEqModel::SetBypass(bool on) {
    bypass_ = on;
    // Written straight into the engine state so that a running kernel sees it on each sample.
    engine::gRun.bypass = on ? 1 : 0;
    changed_ = true;
}

ParagraphicEqModel::Plot ParagraphicEqModel::ResponsePlot(double fs) const {
    Plot plot;
    // The points are log-spaced: the first is exactly 10 Hz, the rest rise from 10^1 in steps of
    // h. At fs = 44100, h = (log10 22050 − 1)/512 ≈ 0.00653, so point 511 lands at 10^(1+510h),
    // about 21,400 Hz, just under Nyquist.
    const double h = (std::log10(fs / 2) - 1) / 512;
    plot.frequency[0] = 10.0;
    for (int i = 1; i < kPlotPoints; ++i) plot.frequency[static_cast<size_t>(i)] = std::pow(10.0, 1 + (i - 1) * h);
    const int n = filters_;
    for (int i = 0; i < kPlotPoints; ++i) {
        const double f = plot.frequency[static_cast<size_t>(i)];
        // p and q are multiplied by each band's factor in turn, and the magnitude at this point is
        // sqrt(p² + q²).
        double p = 1.0;
        double q = 0.00001;
        for (int j = 0; j < n; ++j) {
            const Band& band = bands_[static_cast<size_t>(j)];
            double g = band.amplitude;
            double fc = band.frequency;
            if (j < n - 1) {
                // A peaking band whose scaled extent passes 0.55 of Nyquist is drawn as a neutral
                // band (g = 1) at 10 Hz.
                if (fc * std::exp(dsp::kHalfOctaveLog * band.bandwidth) > 0.55 * (fs / 2)) {
                    g = 1.0;
                    fc = 10.0;
                }
                // Turns the bandwidth in octaves into a width term: 1 octave gives sinh(ln2/2) ≈
                // 0.353. For a boost the term is widened by √g.
                double s = std::sinh(std::log(2.0) * band.bandwidth * 0.5);
                if (g > 1) s *= std::sqrt(g);
                const double hh = 2 * s * f / fc;
                const double r = f / fc;
                const double d = 1 - r * r;
                const double k = d * d + hh * hh / g;
                p = p * (d * d + hh * hh) / k;
                q = q * hh * d * (std::sqrt(g) - 1 / std::sqrt(g)) / k;
            } else {
                // The last band is the shelf, and v is the ratio of frequency to corner. At f =
                // fc, v = 1 and the p factor becomes (g−1)/2 + 1 = (g+1)/2.
                const double v = f / fc;
                const double u = (g - 1) * v;
                const double e = v * v + 1;
                p = p * (v * u / e + 1);
                q = q * (u / e + 1);
            }
        }
        // For example, p = 2 with q near 0 gives about 6.02 dB.
        plot.gainDb[static_cast<size_t>(i)] = 20.0 * std::log10(std::sqrt(p * p + q * q));
    }
    return plot;
}

namespace {

// Index 0 holds amplitudes, index 1 bandwidths and index 2 frequencies. Save, load and delete all
// rely on this order.
const char* const kBandSections[3] = {"_amp", "_q", "_freq"};

// Accepts exactly ten comma-separated numbers with spaces allowed around them. The trailing comma
// that SaveBandSections writes is never reached, because sscanf stops after the tenth value. An
// empty or short string fails the count check before out is touched.
bool ParseTen(const std::string& text, double out[10]) {
    double v[10];
    const int got = std::sscanf(text.c_str(), " %lg , %lg , %lg, %lg, %lg, %lg, %lg, %lg, %lg, %lg ", &v[0], &v[1],
                                &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9]);
    if (got != 10) return false;
    for (int i = 0; i < 10; ++i) {
        if (!std::isfinite(v[i])) return false;
        out[i] = v[i];
    }
    return true;
}

}  // namespace

bool ParagraphicEqModel::LoadBandSections(const std::string& file, const std::string& mainSection,
                                          const std::string& name, platform::Prompter& prompter) {
    // A preset that comes with the program keeps its bands in the factory file.
    const bool factory =
        !platform::IniFile(file).HasKey(mainSection, name) && presets::IsFactoryPreset(mainSection, name);
    platform::IniFile ini(factory ? presets::FactoryPresetsFilePath() : file);
    double values[3][10];
    bool ok = true;
    // Stops at the first section that fails. All three sections must hold ten numbers before any
    // band is changed.
    for (int s = 0; s < 3 && ok; ++s)
        ok = ParseTen(ini.ReadString(mainSection + kBandSections[s], name, ""), values[s]);
    if (!ok) {
        prompter.Message("Error load filter parameters, please delete, then re-save this filter", "Error",
                         platform::Icon::Warning);
        // On failure the bands go back to their defaults rather than keeping a half-loaded set.
        ResetBandData();
        ShowSelected();
        return false;
    }
    for (int i = 0; i < kBands; ++i) {
        // The loaded values pass through the setters, so they are clamped exactly as if entered by
        // hand.
        SetAmplitude(i, values[0][i]);
        SetBandwidth(i, values[1][i]);
        SetFrequency(i, values[2][i]);
    }
    ShowSelected();
    return true;
}

bool ParagraphicEqModel::SaveBandSections(const std::string& file, const std::string& mainSection,
                                          const std::string& name) const {
    platform::IniFile ini(file);
    for (int s = 0; s < 3; ++s) {
        std::string text;
        for (int i = 0; i < kBands; ++i) {
            const Band& b = bands_[static_cast<size_t>(i)];
            char item[64];
            // %g keeps six significant digits, so a reloaded value can differ slightly from the
            // one saved. Each value is followed by a comma.
            std::snprintf(item, sizeof item, "%g,", s == 0 ? b.amplitude : (s == 1 ? b.bandwidth : b.frequency));
            text += item;
        }
        // Stops at the first failed write; sections before it may already be written.
        if (!ini.WriteString(mainSection + kBandSections[s], name, text)) return false;
    }
    return true;
}

bool ParagraphicEqModel::SelectPreset(const presets::PresetStore& store, const presets::PresetList& combo,
                                      platform::Prompter& prompter) {
    presets::PresetValues v{};
    // A nonzero result means the main entry could not be read, and nothing in the model has
    // changed.
    if (store.LoadSelectedPreset(combo, presets::AllTargets(v)) != 0) return false;
    // The count is set before the bands and the selection so that SelectBand validates against it.
    // A failure in LoadBandSections does not change the return value, since the main values have
    // already been applied.
    SetFilterCount(v[3]);
    LoadBandSections(store.File(), store.Section(), combo.CurrentText(), prompter);
    SelectBand(v[1]);
    SetGainTenths(v[0]);
    changed_ = true;
    return true;
}

int ParagraphicEqModel::SavePreset(presets::PresetStore& store, presets::PresetList& combo) {
    const int result = store.SavePreset(combo, Record());
    // The band sections are written only after the store reports 0. If that write fails, the store
    // reports it and 1 is returned.
    if (result == 0 && !SaveBandSections(store.File(), store.Section(), combo.CurrentText())) {
        store.ReportWriteFailure();
        return 1;
    }
    return result;
}

bool ParagraphicEqModel::DeletePreset(presets::PresetStore& store, presets::PresetList& combo,
                                      platform::Prompter& prompter) {
    const std::string name = combo.CurrentText();
    // A refused or declined delete must not empty the entry's band data.
    if (!store.DeletePreset(combo)) return false;
    // The store has removed the entry itself; band data that cannot be emptied
    // belongs to no preset any more and is never read.
    platform::IniFile ini(store.File());
    (void)ini.DeleteKey(store.Section(), name);
    // Empties this name's value in each band section. Results are ignored, as the comment above
    // says.
    for (const char* suffix : kBandSections) (void)ini.WriteString(store.Section() + suffix, name, "");
    SelectPreset(store, combo, prompter);
    return true;
}

namespace {

struct Peaking {
    // a1 is not stored. For this design a1 equals b1, both being −2cos(w0)/a0, so the kernel
    // reuses b1.
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a2 = 0.0;
};

Peaking DesignPeaking(const ParagraphicEqModel::Band& band, double fs) {
    double g = band.amplitude;
    double fc = band.frequency;
    const double bw = band.bandwidth;
    // A band too high for the rate becomes unity: g = 1 and fc = 1 give a = 1, b0 = (1+α)/(1+α) =
    // 1 and b2 = a2, so numerator and denominator match and the section passes its input
    // unchanged.
    if (fc * std::exp(dsp::kHalfOctaveLog * bw) > 0.55 * fs) {
        g = 1.0;
        fc = 1.0;
    }
    const double w0 = dsp::kTwoPi * fc / fs;
    // Alpha comes from the octave bandwidth. The w0/sin(w0) factor offsets the bandwidth warping
    // of the bilinear design near Nyquist.
    const double alpha = std::sin(w0) * std::sinh(std::log(2.0) / 2 * bw * w0 / std::sin(w0));
    const double a = std::sqrt(g);
    const double a0 = 1 + alpha / a;
    Peaking p;
    p.b0 = (1 + alpha * a) / a0;
    p.b1 = -2 * std::cos(w0) / a0;
    p.b2 = (1 - alpha * a) / a0;
    p.a2 = (1 - alpha / a) / a0;
    return p;
}

// Per-channel output history for each peaking section, indexed by band, plus the shelf's single
// state value.
struct ChannelState {
    double y1[ParagraphicEqModel::kBands] = {};
    double y2[ParagraphicEqModel::kBands] = {};
    double w1 = 0.0;  // the shelf's
};

}  // namespace

int ParagraphicEqKernel(engine::KernelArgs& a, ParagraphicEqModel* model) {
    // With no model, the kernel runs on a local default-constructed one.
    ParagraphicEqModel closed;
    if (!model) model = &closed;

    // Cleared at the start so that the light reflects only this run.
    wavefile::gStream.clip = 0;
    const double fs = engine::gRun.sampleRate;
    const int channels = engine::gRun.stereo ? 2 : 1;
    Peaking peak[ParagraphicEqModel::kBands];
    double shelfC = 0.0, shelfK = 0.0;
    int n = 1;
    ChannelState state[2];
    bool first = true;
    int32_t* begin;
    int32_t* end;
    // Sixteen samples of history precede begin, so p[-channels] and p[-2*channels] are the same
    // channel's previous inputs even at the start of a block.
    while (engine::ReadNext(a, 16, begin, end) == 0) {
        // TakeChanged is evaluated first on every block, so the model's flag is cleared even when
        // paramsChanged is also set.
        if (model->TakeChanged() || engine::gRun.paramsChanged || first) {
            first = false;
            engine::gRun.paramsChanged = 0;
            n = model->FilterCount();
            // Only sections 0..n−2 are redesigned. Sections beyond them keep old coefficients but
            // are never run.
            for (int i = 0; i < n - 1; ++i) peak[i] = DesignPeaking(model->GetBand(i), fs);
            // The shelf is built on the first-order high-pass; its corner is held
            // below half the sample rate, where the section would turn unstable.
            const auto hp = DesignButterworth(true, 1, LimitCorner(model->GetBand(n - 1).frequency, fs), fs);
            shelfC = hp.a[0];
            shelfK = hp.b[1];
        }
        // Shelf gain and output gain are read every block, so drags take effect at the next block.
        // The shelf corner changes only with a redesign.
        const double shelfGain = model->GetBand(n - 1).amplitude;
        const double outputGain = model->OutputGain();
        int channel = 0;
        for (int32_t* p = begin; p < end; ++p) {
            ChannelState& st = state[channel];
            const double x = *p;
            double v;
            if (n >= 2) {
                // in0..in2 are the current and two previous inputs of the first band in the chain.
                double in0 = x, in1 = p[-channels], in2 = p[-2 * channels];
                for (int i = 0; i < n - 1; ++i) {
                    const Peaking& c = peak[i];
                    // Uses b1 in place of a1, as in DesignPeaking.
                    const double y = c.b0 * in0 + c.b1 * in1 + c.b2 * in2 - c.b1 * st.y1[i] - c.a2 * st.y2[i];
                    // The next band's input history is this band's output history.
                    in1 = st.y1[i];
                    in2 = st.y2[i];
                    st.y2[i] = st.y1[i];
                    st.y1[i] = y;
                    in0 = y;
                }
                v = in0;
            } else {
                // With a single filter no peaking section runs, and the input goes straight to the
                // shelf.
                v = x + 0.01;
            }
            // w is the first-order section's state. shelfC·(w − st.w1) is its high-pass part, and
            // adding (gain − 1) times that part lifts or cuts the highs; a gain of 1 leaves v
            // unchanged.
            const double w = v - shelfK * st.w1;
            const double s = v + (shelfGain - 1) * shelfC * (w - st.w1);
            st.w1 = w;
            // Bypass is checked on every sample and emits the raw input.
            const double out = engine::gRun.bypass ? x : s * outputGain;
            // A failed Emit ends the run with 0.
            if (!engine::Emit(a, TruncSample(out))) return 0;
            // Samples are interleaved, so the state alternates between channels.
            if (++channel == channels) channel = 0;
        }
        // Runs after every block, so a block that clipped lights the light.
        model->Overload().AfterBlock();
    }
    // 1 means the input ran out normally.
    return 1;
}

}  // namespace korvi::effects
