// The Fade dialog's settings without the dialog: start and stop levels in
// hundredths of a dB, fade type, shape, the graph's gain range and its four
// points, and what OK hands to WaveGainRange. Stored as the "FADE" presets.
#pragma once
#include <string>

#include "engine/settings_model.h"
#include "graphs/curve_editor.h"

namespace korvi::document {

// The graph's drawing area in pixels.
using FadeGraphRect = graphs::PixelRect;

class FadeModel final : public engine::SettingsModel {
public:
    enum FadeType : int { kFadeIn = 0, kFadeOut = 1, kAdjustable = 2 };
    enum Shape : int { kLinear = 0, kLogarithmic = 1, kCurve = 2 };
    static constexpr int kLevelMin = -10000;  // -100.00 dB
    static constexpr int kLevelMax = 2000;    // +20.00 dB
    struct Point {
        int x = 0, y = 0;
    };
    // What OK runs: WaveGainRange's curve type, levels and control points.
    struct GainRequest {
        int type = 1;
        double level1 = 1, level2 = 1, control1 = 0, control2 = 0;
    };

    FadeModel() { ResetToOpening(); }

    std::string PresetName() const override { return "FADE"; }
    int OperationType() const override { return -1; }
    void ResetToOpening() override;
    presets::PresetValues Record() const override;
    // The record's order: start, stop, shape, fade type, point 2 x, point 2 y,
    // point 3 x, point 3 y, gain range index.
    void ApplyRecord(const presets::PresetValues& values, int count) override;
    engine::RunParams RunParameters() const override { return {}; }

    // Opening by a command (Fade In, Fade Out, Gain Change) after the stored
    // current settings were applied: the command's fade type wins.
    void OpenAs(int fadeType);
    std::string Title() const;
    bool LevelControlsEnabled() const { return levelsEnabled_; }

    int StartLevel() const { return start_; }
    int StopLevel() const { return stop_; }
    int GetFadeType() const { return fadeType_; }
    int GetShape() const { return shape_; }
    int GainRangeIndex() const { return rangeIndex_; }
    Point GetPoint(int i) const { return points_[i & 3]; }
    void GainRange(int& low, int& high) const { RangeLimits(rangeIndex_, low, high); }
    static void RangeLimits(int index, int& low, int& high);

    // The radios, sliders, combo and buttons of the dialog.
    void SetFadeType(int type);
    void SetStartLevel(int level);
    void SetStopLevel(int level);
    void SetShape(int shape);
    void SetGainRange(int index);
    void Reset();

    // The graph: the selection's 0..1000 across, the gain range up, drawn in
    // the area; the curve in the style of the shape.
    graphs::CurveEditor Graph(const FadeGraphRect& area) const;
    graphs::CurvePoints Points() const;
    graphs::CurveEditor::Style GraphStyle() const;
    // The point drawn within 8 pixels horizontally and 6 vertically of
    // (px, py), or -1; dragging one follows the mouse within the area and
    // the levels take the heights of the end points.
    int HitPoint(const FadeGraphRect& r, int px, int py) const;
    void DragPoint(const FadeGraphRect& r, int which, int px, int py);
    int PixelX(const FadeGraphRect& r, int x) const;
    int PixelY(const FadeGraphRect& r, int y) const;

    GainRequest Request() const;

private:
    void SyncEndPoints();
    void ClampPoints();

    int start_ = 0, stop_ = 0;
    int fadeType_ = kAdjustable;
    int shape_ = kLogarithmic;
    int rangeIndex_ = 1;
    bool levelsEnabled_ = true;
    Point points_[4];
};

}  // namespace korvi::document
