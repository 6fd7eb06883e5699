// Change speed: the range played faster or slower, pitch and duration together,
// at a constant rate, a straight ramp or a Bezier curve of rates.
#pragma once
#include <cstdint>
#include <functional>

#include "engine/kernels.h"
#include "engine/settings_model.h"
#include "graphs/curve_editor.h"

namespace korvi::platform {
class Prompter;
class IniFile;
}  // namespace korvi::platform

namespace korvi::effects {

// Speeds are in hundredths of a percent: +1000 is 10 % faster.
constexpr int kSpeedMin = -5000;
constexpr int kSpeedMax = 10000;

class ChangeSpeedModel final : public engine::SettingsModel {
public:
    struct Point {
        int x = 0;  // 0..1000 across the range; only drawn
        int y = 0;  // speed
    };
    enum Shape : int { kStraight = 0, kCurved = 1 };

    ChangeSpeedModel() { ResetToOpening(); }

    std::string PresetName() const override { return "Pitch"; }
    int OperationType() const override { return 21; }
    void ResetToOpening() override;
    presets::PresetValues Record() const override;
    void ApplyRecord(const presets::PresetValues& values, int count) override;
    engine::RunParams RunParameters() const override;

    int Starting() const { return starting_; }
    int Ending() const { return ending_; }
    int GetShape() const { return shape_; }
    int PitchRange() const { return pitchRange_; }
    // Inner points 2 and 3 of the editor (which = 0 or 1).
    Point Inner(int which) const { return inner_[which ? 1 : 0]; }

    // As the pairs do: limited to kSpeedMin..kSpeedMax.
    void SetStarting(int speed);
    void SetEnding(int speed);
    void SetShape(int shape) { shape_ = shape == kCurved ? kCurved : kStraight; }
    // The editor's vertical range (0: +/-1 %, 1: +/-10 %, 2: +100 %/-50 %);
    // inner points beyond it are pulled onto its edge.
    void SetPitchRange(int index);
    // Moves an inner point, kept strictly between the end points horizontally
    // and within the vertical range.
    void SetInnerPoint(int which, int x, int y);

    static void PitchRangeLimits(int index, int& low, int& high);

    // The curve editor: 0..1000 across the range, the pitch range up, drawn
    // in the area. Points 1 and 4 stand at Starting and Ending held to the
    // range; those keep their values until a point is dragged.
    graphs::CurveEditor Editor(const graphs::PixelRect& area) const;
    graphs::CurvePoints EditorPoints() const;
    graphs::CurveEditor::Style EditorStyle() const {
        return shape_ == kCurved ? graphs::CurveEditor::kCurved : graphs::CurveEditor::kStraight;
    }
    int HitPoint(const graphs::PixelRect& area, int px, int py) const;
    // Moves a point to the pointer; Starting and Ending then take the
    // heights of points 1 and 4.
    void DragPoint(const graphs::PixelRect& area, int which, int px, int py);

private:
    int starting_ = 0;
    int ending_ = 0;
    int shape_ = kStraight;
    int pitchRange_ = 2;
    Point inner_[2];
};

int ChangeSpeedKernel(engine::KernelArgs& args);

// After a real run in sync mode the destination's length has changed; warns
// when "WarningFlags" in section "KORVI" has bit value 2 set (the default).
// Returns true when the warning was shown.
bool WarnSyncLengthChanged(platform::Prompter& prompter, const platform::IniFile& settings, bool preview,
                           bool sync);
extern const char* const kSyncLengthWarning;
// korvi-batch's counterpart of that step after a run that went through.
void ChangeSpeedAfterRun(engine::Services& services, bool sync, bool completed);

}  // namespace korvi::effects
