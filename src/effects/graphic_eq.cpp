/*
 * Runs a graphic equalizer over the range: for each channel it sums the input and a bank of
 * band-pass resonators, one per active octave band, each weighted by its slider, then scales by
 * the output gain. GraphicEqModel turns the eleven slider positions into band weights and the gain
 * as each slider moves. The kernel reads those between blocks, and writes through EmitBlock, after
 * which the overload light is updated.
 */
#include "effects/graphic_eq.h"

#include <cmath>
#include <vector>

#include "effects/block_writer.h"
#include "dsp/filter_sections.h"
#include "engine/run_state.h"

namespace korvi::effects {

void GraphicEqModel::ResetToOpening() {
    positions_.fill(kNeutral);
    // Recomputing every slider keeps weights_ and outputGain_ in step with the positions.
    for (int s = 0; s < kSliders; ++s) Recompute(s);
}

presets::PresetValues GraphicEqModel::Record() const {
    presets::PresetValues v{};
    for (int s = 0; s < kSliders; ++s) v[static_cast<size_t>(s)] = positions_[static_cast<size_t>(s)];
    return v;
}

void GraphicEqModel::ApplyRecord(const presets::PresetValues& values, int count) {
    for (int s = 0; s < kSliders && s < count; ++s) SetPosition(s, values[static_cast<size_t>(s)]);
}

void GraphicEqModel::SetPosition(int slider, int position) {
    if (slider < 0 || slider >= kSliders) return;
    // The sliders' own range; a stored position beyond it lands on its end.
    if (position < kTop) position = kTop;
    if (position > kBottom) position = kBottom;
    positions_[static_cast<size_t>(slider)] = position;
    Recompute(slider);
}

void GraphicEqModel::ResetLevels() { ResetToOpening(); }

void GraphicEqModel::SetBypass(bool on) {
    bypass_ = on;
    engine::gRun.bypass = on ? 1 : 0;
}

void GraphicEqModel::Recompute(int slider) {
    const int p = positions_[static_cast<size_t>(slider)];
    // Slider 10 sets only the output gain. The others set their band's weight.
    if (slider == kGainSlider) outputGain_ = GainForPosition(p);
    else weights_[static_cast<size_t>(slider)] = WeightForPosition(p);
}

double GraphicEqModel::WeightForPosition(int position) {
    const double b = (50 - position) * 0.02;
    // b spans -1..1. Position 25 gives b = 0.5 and a weight of 1.0, so cuts are shallower than
    // boosts.
    return b > 0 ? 2.0 * b : 0.8 * b;
}

// 10^((50 - p)/100): about +10 dB at the top, -10 dB at the bottom, 1.0 at 50.
double GraphicEqModel::GainForPosition(int position) { return std::pow(10.0, (50 - position) * 0.02 * 0.5); }

// Band 9 is 31.25 · 512 = 16 kHz.
double GraphicEqModel::CentreFrequency(int band) { return 31.25 * std::pow(2.0, band); }

int GraphicEqModel::ActiveBands(uint32_t sampleRate) {
    // For example, 22050 Hz keeps 9 bands (up to 8 kHz) and 11025 Hz keeps 8 (up to 4 kHz).
    if (sampleRate >= 35000) return 10;
    if (sampleRate >= 20000) return 9;
    return 8;
}

namespace {

// One band: octave wide about fc, its tangent taken through the band's Q.
void DesignBand(dsp::BandPassResonator& r, double fc, double fs) {
    const double g = std::exp(dsp::kHalfOctaveLog);
    // The edges are fc/g and fc·g, so Q = 1/(g - 1/g) depends only on g and is the same for every
    // band.
    const double q = fc / (fc * g - fc / g);
    r.Design(std::tan(dsp::kPi * fc / (fs * q)), fc, fs);
}

}  // namespace

int GraphicEqKernel(engine::KernelArgs& a, GraphicEqModel* model) {
    GraphicEqModel neutral;
    if (!model) model = &neutral;

    // Clears the stream's clip flag before the run.
    wavefile::gStream.clip = 0;
    const double fs = engine::gRun.sampleRate;
    const int bands = GraphicEqModel::ActiveBands(engine::gRun.sampleRate);
    // One bank of bands per channel.
    dsp::BandPassResonator bank[2][GraphicEqModel::kBands];
    // Each channel gets its own bank so filter state never mixes between channels.
    for (auto& channelBank : bank)
        for (int b = 0; b < bands; ++b) DesignBand(channelBank[b], GraphicEqModel::CentreFrequency(b), fs);

    const int channels = engine::gRun.stereo ? 2 : 1;
    std::vector<int32_t> result(wavefile::kBlockSamples);
    int32_t* first;
    int32_t* end;
    while (engine::ReadNext(a, 8, first, end) == 0) {
        // The dialog changes weights and gain only between blocks.
        double weight[GraphicEqModel::kBands];
        for (int b = 0; b < bands; ++b) weight[b] = model->Weight(b);
        const double gain = model->OutputGain();
        const ptrdiff_t count = end - first;
        for (int channel = 0; channel < channels; ++channel) {
            dsp::BandPassResonator* band = bank[channel];
            // Samples are interleaved: the channel's samples start at its index and step by the
            // channel count.
            for (ptrdiff_t i = channel; i < count; i += channels) {
                const double x = first[i];
                const double v = x + 0.01;
                // The input two frames back, passed to each band with the current input. This
                // indexes before first, so the read must leave at least two earlier frames in
                // front of the block.
                const double x2 = first[i - 2 * channels];
                double s = v;
                // The dry signal plus each band's weighted output. With all weights 0, only the
                // dry signal and gain remain.
                for (int b = 0; b < bands; ++b) s += weight[b] * band[b](v, x2);
                result[static_cast<size_t>(i)] = dsp::TruncSample(s * gain);
            }
        }
        if (!EmitBlock(a, first, result.data(), static_cast<size_t>(count))) return 0;
        // Called after each written block.
        model->Overload().AfterBlock();
    }
    return 1;
}

}  // namespace korvi::effects
