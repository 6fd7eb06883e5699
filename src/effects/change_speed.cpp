/*
 * Re-times the selected range by resampling it at a speed that stays constant, follows a straight
 * ramp or follows a cubic Bezier of rates, so pitch and duration change together. ChangeSpeedModel
 * keeps the dialog's speeds, shape, inner curve points and pitch range, and hands them to the
 * engine through RunParameters. ChangeSpeedKernel reads those values back through engine::P while
 * it interpolates the output. In sync mode it then copies the source after the range.
 * WarnSyncLengthChanged, reached through ChangeSpeedAfterRun after a completed run, tells the user
 * that the destination's length no longer matches the source.
 */
#include "effects/change_speed.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dsp/byte_order.h"
#include "dsp/filter_sections.h"
#include "engine/preview.h"
#include "engine/run_state.h"
#include "platform/event_loop.h"
#include "platform/prompter.h"
#include "platform/settings.h"
#include "wavefile/block_stream.h"

namespace korvi::effects {

using engine::gRun;
using wavefile::gStream;
using dsp::TruncSample;

// Message text that WarnSyncLengthChanged shows in a warning box.
const char* const kSyncLengthWarning =
    "Caution!  The Pitch Change operation has changed the length of the destination file.\nFurther processing in "
    "Sync mode will lead to unpredictable results.\nUse the Make Destination The Source function to start a new "
    "file.  ";

namespace {

// Every speed passes through here, which keeps Rate between 0.5/fs (-5000, half speed) and 2/fs
// (+10000, double speed).
int ClampSpeed(int s) { return std::clamp(s, kSpeedMin, kSpeedMax); }

// Input seconds advanced per output sample for a speed value.
double Rate(int speed, double fs) { return (1.0 + ClampSpeed(speed) * 0.0001) / fs; }

}  // namespace

// ---- settings model ----

void ChangeSpeedModel::PitchRangeLimits(int index, int& low, int& high) {
    // Index 2 spans the whole speed range. Indexes 0 and 1 are narrower views that the editor and
    // the inner points are held to.
    switch (index) {
    case 0: low = -100, high = 100; break;
    case 1: low = -1000, high = 1000; break;
    default: low = kSpeedMin, high = kSpeedMax; break;
    }
}

void ChangeSpeedModel::ResetToOpening() {
    starting_ = ending_ = 0;
    shape_ = kStraight;
    // Inner points start at a quarter and three quarters of the range, at zero speed change.
    inner_[0] = {250, 0};
    inner_[1] = {750, 0};
    pitchRange_ = 2;
}

presets::PresetValues ChangeSpeedModel::Record() const {
    // The last three slots of the preset record are always zero.
    return {starting_, ending_, shape_, inner_[0].x, inner_[0].y, inner_[1].x, inner_[1].y, pitchRange_, 0, 0, 0};
}

void ChangeSpeedModel::ApplyRecord(const presets::PresetValues& v, int count) {
    if (count > 0) SetStarting(v[0]);
    if (count > 1) SetEnding(v[1]);
    if (count > 2) SetShape(v[2]);
    // Stored points keep their horizontal place; heights are squeezed into the
    // editor's range once the range is set, as the editor shows them.
    if (count > 3) inner_[0].x = v[3];
    if (count > 4) inner_[0].y = v[4];
    if (count > 5) inner_[1].x = v[5];
    if (count > 6) inner_[1].y = v[6];
    // The range is applied after the heights are loaded, so a stored height outside it is pulled
    // onto its edge. With seven values or fewer, the current range is kept but still clamps the
    // heights.
    SetPitchRange(count > 7 ? v[7] : pitchRange_);
}

engine::RunParams ChangeSpeedModel::RunParameters() const {
    return {starting_, ending_, shape_, inner_[0].x, inner_[0].y, inner_[1].x, inner_[1].y, 0};
}

void ChangeSpeedModel::SetStarting(int speed) { starting_ = ClampSpeed(speed); }
void ChangeSpeedModel::SetEnding(int speed) { ending_ = ClampSpeed(speed); }

void ChangeSpeedModel::SetPitchRange(int index) {
    pitchRange_ = std::clamp(index, 0, 2);
    int low, high;
    PitchRangeLimits(pitchRange_, low, high);
    for (Point& p : inner_) p.y = std::clamp(p.y, low, high);
}

void ChangeSpeedModel::SetInnerPoint(int which, int x, int y) {
    int low, high;
    PitchRangeLimits(pitchRange_, low, high);
    Point& p = inner_[which ? 1 : 0];
    // The end points sit at x = 0 and x = 1000, so 1..999 keeps an inner point strictly between
    // them.
    p.x = std::clamp(x, 1, 999);
    p.y = std::clamp(y, low, high);
}

graphs::CurveEditor ChangeSpeedModel::Editor(const graphs::PixelRect& area) const {
    int low, high;
    PitchRangeLimits(pitchRange_, low, high);
    return graphs::CurveEditor(area, 0, 1000, low, high);
}

graphs::CurvePoints ChangeSpeedModel::EditorPoints() const {
    int low, high;
    PitchRangeLimits(pitchRange_, low, high);
    // The end heights are clamped only for drawing: starting_ and ending_ keep their own values
    // here.
    return {{{0, std::clamp(starting_, low, high)},
             {inner_[0].x, inner_[0].y},
             {inner_[1].x, inner_[1].y},
             {1000, std::clamp(ending_, low, high)}}};
}

int ChangeSpeedModel::HitPoint(const graphs::PixelRect& area, int px, int py) const {
    return Editor(area).HitTest(EditorPoints(), px, py);
}

void ChangeSpeedModel::DragPoint(const graphs::PixelRect& area, int which, int px, int py) {
    const graphs::CurveEditor editor = Editor(area);
    // An index outside 0..3 or an empty editor area leaves the model unchanged.
    if (which < 0 || which > 3 || editor.Empty()) return;
    graphs::CurvePoints pts = EditorPoints();
    editor.Drag(pts, which, px, py);
    inner_[0] = {pts[1].x, pts[1].y};
    inner_[1] = {pts[2].x, pts[2].y};
    // Because EditorPoints clamps the end heights, any drag under a narrow range rewrites them.
    // For example, with range 0 (±100) and a starting speed of 500, dragging an inner point sets
    // the starting speed to 100.
    SetStarting(pts[0].y);
    SetEnding(pts[3].y);
}

// ---- kernel ----

namespace {

// Copies the source after the range unchanged, so a sync-mode destination
// keeps the rest of the file behind the re-timed range.
int CopyTail(engine::KernelArgs& a) {
    wavefile::WaveFile& src = a.source;
    const uint64_t dataEnd = src.data.cksize;
    uint64_t pos = gStream.rangeEnd;
    // A range that already reaches the data's end leaves no tail, so the copy counts as done.
    if (pos >= dataEnd) return 1;
    if (src.io->Seek(static_cast<int64_t>(src.data.dwDataOffset + pos), SEEK_SET) < 0) return 1;
    std::array<uint8_t, wavefile::kBlockBytes> raw;
    while (pos < dataEnd && !gStream.cancel) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(raw.size(), dataEnd - pos));
        const int64_t got = src.io->Read(raw.data(), static_cast<int64_t>(want));
        if (got <= 0) break;
        // Bytes are taken in pairs as 16-bit samples. An odd byte at the end of a read is skipped,
        // although pos still advances by the full count.
        for (int64_t i = 0; i + 1 < got; i += 2) {
            const int16_t v = dsp::LoadSample(raw.data() + i);
            // An emit failure aborts with 0. A failed seek or read instead ends the copy with 1,
            // leaving the tail short.
            if (!engine::Emit(a, v)) return 0;
        }
        pos += static_cast<uint64_t>(got);
        // Lets an attached loop handle its pending work between blocks during a long copy.
        if (gStream.loop) gStream.loop->DrainPending();
    }
    return 1;
}

}  // namespace

int ChangeSpeedKernel(engine::KernelArgs& a) {
    const int channels = gRun.stereo ? 2 : 1;
    // A header claiming rate 0 would make every phase step infinite; the
    // arithmetic below depends on the rate only through 1/fs, so 1 Hz gives the
    // same frame pattern.
    const double fs = gRun.sampleRate ? static_cast<double>(gRun.sampleRate) : 1.0;
    const double step = 1.0 / fs;
    // Number of 16-bit frames left in the range. It becomes the denominator of the curve position
    // u and is 0 when readPos has passed rangeEnd.
    const uint64_t frames = (gStream.rangeEnd > gStream.readPos ? gStream.rangeEnd - gStream.readPos : 0) /
                            (2u * static_cast<unsigned>(channels));

    // The curve is fixed for the run; only the straight line follows live changes.
    const double p0 = Rate(engine::P(1), fs);
    const double p1 = Rate(engine::P(5), fs);
    const double p2 = Rate(engine::P(7), fs);
    const double p3 = Rate(engine::P(2), fs);
    // Power-basis coefficients of the cubic Bezier, so that rate(u) = p0 + c1·u + c2·u² + c3·u³
    // runs from p0 at u = 0 to p3 at u = 1.
    const double c1 = 3.0 * (p1 - p0);
    const double c2 = 3.0 * ((p2 - p1) - (p1 - p0));
    const double c3 = (p3 - p0) + 3.0 * (p1 - p2);

    double lineStart = p0, lineEnd = p3;
    bool curved = false;
    double phase = 0.0;
    std::array<int32_t, 2> prev{0, 0};
    uint64_t k = 0;
    uint64_t produced = 0;
    bool first = true;

    int32_t* in;
    int32_t* end;
    while (engine::ReadNext(a, 4, in, end) == 0) {
        // On the first block and after any live change, the straight line's ends and the shape are
        // reread and the phase restarts at zero.
        if (first || gRun.paramsChanged) {
            first = false;
            gRun.paramsChanged = 0;
            lineStart = Rate(engine::P(1), fs);
            lineEnd = Rate(engine::P(2), fs);
            curved = engine::P(3) == ChangeSpeedModel::kCurved;
            phase = 0.0;
        }
        for (int32_t* cur = in; cur + channels <= end; cur += channels) {
            // A looping preview runs through the range again from its start.
            const double u = frames ? static_cast<double>(k % frames) / static_cast<double>(frames) : 0.0;
            const double rate = curved ? p0 + c1 * u + c2 * u * u + c3 * u * u * u
                                       : lineStart + (lineEnd - lineStart) * u;
            // Emits outputs while the output time falls inside the current input interval,
            // advancing by rate input seconds each time. At +1000, rate is 1.1·step, so about ten
            // outputs come from every eleven input frames. At -5000, rate is 0.5·step, which gives
            // about two outputs per input frame.
            while (phase <= step) {
                for (int c = 0; c < channels; ++c) {
                    // phase·fs lies in 0..1 here, so each output is linearly interpolated between
                    // the previous frame and the current one.
                    const double v = prev[c] + (phase * fs) * (cur[c] - prev[c]);
                    if (!engine::Emit(a, TruncSample(v))) return 0;
                }
                produced += 2u * static_cast<unsigned>(channels);
                phase = phase + rate;
            }
            // Carries the leftover time into the next input interval. prev then becomes this
            // frame, so the next interpolation starts from it.
            phase = phase - step;
            for (int c = 0; c < channels; ++c) prev[c] = cur[c];
            ++k;
        }
    }

    // produced counts output bytes: two per sample per channel.
    engine::ReportPlaybackEnd(produced);
    // Previews play the range alone; only a destination file keeps the rest.
    if (a.destination && gRun.sync && !gStream.cancel) return CopyTail(a);
    return 1;
}

// ---- the warning after a run ----

bool WarnSyncLengthChanged(platform::Prompter& prompter, const platform::IniFile& settings, bool preview,
                           bool sync) {
    // Only a real run in sync mode can leave the destination out of step with the source.
    if (preview || !sync) return false;
    const std::string text = settings.ReadString("KORVI", "WarningFlags", "0xFFFFFFFF");
    // Base 0 accepts the stored hex form. A missing key yields all bits set, so the warning is on
    // by default.
    const unsigned long flags = std::strtoul(text.c_str(), nullptr, 0);
    if (!(flags & 2ul)) return false;
    prompter.Message(kSyncLengthWarning, "Korvi32", platform::Icon::Warning);
    return true;
}

void ChangeSpeedAfterRun(engine::Services& services, bool sync, bool completed) {
    // A run that did not go through shows no warning.
    if (completed) WarnSyncLengthChanged(services.prompter, services.settings, false, sync);
}

}  // namespace korvi::effects
