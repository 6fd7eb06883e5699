/*
 * Finds quiet passages and puts a marker inside each. The kernel high-passes each frame's value
 * (stereo channels averaged), follows its envelope, and when the envelope rises back above the
 * threshold after a long enough quiet run, adds a marker as a byte offset. RunMarkSilence declines
 * while a run or playback is active, offers to clear the existing markers, and then runs the
 * kernel through the engine with a model that wraps the caller's list. MarkerList keeps its
 * positions sorted and stops accepting them at kMaxMarkers.
 */
#include "restoration/mark_silence.h"

#include <algorithm>
#include <cmath>

#include "dsp/filter_sections.h"
#include "engine/audio_state.h"
#include "engine/run_filter.h"
#include "platform/prompter.h"
#include "platform/settings.h"
#include "wavefile/block_stream.h"

namespace korvi::restoration {

using engine::gRun;
using engine::P;

bool MarkerList::Add(uint32_t position) {
    if (positions_.size() >= kMaxMarkers) return false;
    // upper_bound keeps the list sorted; a duplicate position is stored again, after the equal
    // ones.
    positions_.insert(std::upper_bound(positions_.begin(), positions_.end(), position), position);
    return true;
}

void MarkSilenceSettings::Load(const platform::IniFile& settings) {
    // A missing key gives -40 dB and 30 tenths; stored values outside the ranges are clamped.
    thresholdDb = std::clamp(settings.ReadInt("MarkSilence", "Thresh", -40), -100, 0);
    lengthTenths = std::clamp(settings.ReadInt("MarkSilence", "Length", 30), 1, 100);
}

void MarkSilenceSettings::Save(platform::IniFile& settings) const {
    platform::Remember(settings, "MarkSilence", "Thresh", thresholdDb);
    platform::Remember(settings, "MarkSilence", "Length", lengthTenths);
}

presets::PresetValues MarkSilenceModel::Record() const {
    return {settings.thresholdDb, settings.lengthTenths, 0, 0, 0, 0, 0, 0, 0, 0, 0};
}

void MarkSilenceModel::ApplyRecord(const presets::PresetValues& values, int count) {
    if (count > 0) settings.thresholdDb = std::clamp(values[0], -100, 0);
    if (count > 1) settings.lengthTenths = std::clamp(values[1], 1, 100);
}

int MarkSilenceKernel(engine::KernelArgs& args, MarkSilenceModel* model) {
    MarkerList* markers = model ? &model->Markers() : nullptr;
    const double fs = gRun.sampleRate;

    // Second-order Butterworth high-pass at 30 Hz keeps rumble and DC from
    // looking like sound.
    dsp::Biquad rumble;
    rumble.DesignButterworth(true, 30, fs);
    // Envelope: first-order low-pass at 10 / 2 pi Hz, a 0.1 s time constant.
    dsp::OnePoleLowPass envelope;
    envelope.Design(1.5915494309189497, fs);

    // A whole number of sample units; levels far above full scale saturate.
    const double level = std::pow(10.0, P(1) * 0.05) * 32767;
    // Example: P(1) = -40 gives 0.01 * 32767 = 327.67, truncated to 327.
    const double threshold = level >= 2147483647.0 ? 2147483647.0 : static_cast<double>(static_cast<int32_t>(level));
    // Example: P(2) = 30 at 44100 Hz gives 132300 frames.
    const int64_t minLength = static_cast<int64_t>(P(2) * fs * 0.1);
    const int channels = gRun.stereo ? 2 : 1;
    // Each channel counts as two bytes, so a stereo frame is 4 bytes.
    const uint32_t frameBytes = 2u * static_cast<uint32_t>(channels);

    bool inSilence = false;
    int64_t silenceStart = 0;
    // Markers are data offsets of the file, so frames count from its start.
    int64_t frame = wavefile::gStream.rangeStart / frameBytes;

    int32_t *first, *end;
    while (ReadNext(args, 0, first, end) == 0) {
        for (int32_t* p = first; p + channels <= end; p += channels, ++frame) {
            // Stereo channels are averaged into one value, so a passage is quiet only when both
            // channels together are.
            const double m = channels == 2 ? (p[0] + p[1]) / 2.0 + 0.01 : p[0] + 0.01;
            const double e = envelope(std::fabs(rumble(m)));
            if (e < threshold) {
                if (!inSilence) {
                    inSilence = true;
                    silenceStart = frame;
                }
            } else if (inSilence) {
                inSilence = false;
                // Example: quiet from frame 1000 until frame 2000 gives length 1000 and a marker
                // at frame 1750, byte 7000 in stereo; a run of exactly minLength gets no marker,
                // and once the list is full, Add's refusal is ignored.
                const int64_t length = frame - silenceStart;
                if (length > minLength && markers)
                    markers->Add(static_cast<uint32_t>((frame - length / 4) * frameBytes));
            }
        }
    }
    // A passage still quiet at the end of the range gets no marker.
    return 1;
}

int RunMarkSilence(engine::Services& services, const MarkSilenceSettings& settings, const std::string& source,
                   int64_t start, int64_t end, int channelMode, MarkerList& markers) {
    // Nothing is asked or changed while a run or playback is active; the result of the cancel
    // request is returned.
    if (gRun.busy || engine::AudioBusyPlaying()) return wavefile::RequestCancel();
    if (!markers.Empty() &&
        services.prompter.Ask("This file already contains markers. Do you want to remove all existing markers "
                              "before proceeding?",
                              "Find and Mark silence", platform::Buttons::YesNo,
                              platform::Icon::Question) == platform::Answer::Yes)
        markers.Clear();
    engine::RunRequest request;
    request.type = engine::kOpMarkSilence;
    request.channelMode = channelMode;
    request.params = settings.RunParameters();
    request.start = start;
    request.end = end;
    request.source = source;
    MarkSilenceModel model(&markers);
    model.settings = settings;
    request.model = &model;
    const int result = engine::RunOperationOnFiles(services, request);
    // The settings are saved whatever the run returned.
    settings.Save(services.settings);
    return result;
}

}  // namespace korvi::restoration
