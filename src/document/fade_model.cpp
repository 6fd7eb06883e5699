/*
 * Models the fade and gain-change dialog: start and stop levels in hundredths of a dB, fade type,
 * curve shape, gain range and four graph points with x in 0..1000. Points 0 and 3 follow the start
 * and stop levels through SyncEndPoints, while points 1 and 2 shape the curve; changes clamp
 * points to the current gain range. Graph builds a CurveEditor for drawing and dragging, and
 * Request turns the settings into gain parameters.
 */
#include "document/fade_model.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace korvi::document {

void FadeModel::RangeLimits(int index, int& low, int& high) {
    // Limits in hundredths of a dB: index 0 spans -100 to +20 dB, 2 spans ±10 dB, 3 spans ±3 dB,
    // and 1 or any other index ±20 dB.
    switch (index) {
    case 0: low = -10000, high = 2000; break;
    case 2: low = -1000, high = 1000; break;
    case 3: low = -300, high = 300; break;
    default: low = -2000, high = 2000; break;
    }
}

void FadeModel::ResetToOpening() {
    start_ = stop_ = 0;
    fadeType_ = kAdjustable;
    shape_ = kLogarithmic;
    rangeIndex_ = 1;
    levelsEnabled_ = true;
    points_[0] = {0, 0};
    points_[1] = {250, 0};
    points_[2] = {750, 0};
    points_[3] = {1000, 0};
}

presets::PresetValues FadeModel::Record() const {
    return {start_, stop_, shape_, fadeType_, points_[1].x, points_[1].y, points_[2].x, points_[2].y, rangeIndex_,
            0, 0};
}

void FadeModel::ApplyRecord(const presets::PresetValues& v, int count) {
    auto has = [&](int i) { return i < count; };
    if (has(0)) start_ = std::clamp(v[0], kLevelMin, kLevelMax);
    if (has(1)) stop_ = std::clamp(v[1], kLevelMin, kLevelMax);
    if (has(2)) shape_ = (v[2] >= kLinear && v[2] <= kCurve) ? v[2] : kLinear;
    if (has(3)) {
        fadeType_ = (v[3] >= kFadeIn && v[3] <= kAdjustable) ? v[3] : kAdjustable;
        // Only the adjustable type lets the user set levels.
        levelsEnabled_ = fadeType_ == kAdjustable;
    }
    // Each inner point needs both its x and y slot, so count 6 restores point 1 but not point 2.
    if (has(5)) points_[1] = {v[4], v[5]};
    if (has(7)) points_[2] = {v[6], v[7]};
    if (has(8)) rangeIndex_ = (v[8] >= 0 && v[8] <= 3) ? v[8] : 1;
    // End points are rebuilt from the restored levels, and all points are clamped to the restored
    // range.
    SyncEndPoints();
}

void FadeModel::OpenAs(int fadeType) {
    switch (fadeType) {
    case kFadeIn:
        fadeType_ = kFadeIn;
        start_ = kLevelMin;
        stop_ = 0;
        // Fixed fades keep their levels out of the user's reach.
        levelsEnabled_ = false;
        break;
    case kFadeOut:
        fadeType_ = kFadeOut;
        start_ = 0;
        stop_ = kLevelMin;
        levelsEnabled_ = false;
        break;
    // An adjustable gain change keeps the current levels.
    default:
        fadeType_ = kAdjustable;
        levelsEnabled_ = true;
        break;
    }
    SyncEndPoints();
}

std::string FadeModel::Title() const {
    switch (fadeType_) {
    case kFadeIn: return "Fade In";
    case kFadeOut: return "Fade Out";
    default: return "Gain Change";
    }
}

void FadeModel::SetFadeType(int type) {
    if (type == kFadeIn || type == kFadeOut) {
        OpenAs(type);
    } else {
        fadeType_ = kAdjustable;
        levelsEnabled_ = true;
    }
}

void FadeModel::SetStartLevel(int level) {
    start_ = std::clamp(level, kLevelMin, kLevelMax);
    SyncEndPoints();
}

void FadeModel::SetStopLevel(int level) {
    stop_ = std::clamp(level, kLevelMin, kLevelMax);
    SyncEndPoints();
}

void FadeModel::SetShape(int shape) {
    switch (shape) {
    case kLogarithmic:
        shape_ = kLogarithmic;
        // Placed only for drawing the bend of the curve.
        if (fadeType_ == kFadeIn) {
            points_[1] = {900, start_};
            points_[2] = {1000, start_};
        } else {
            points_[1] = {0, stop_};
            points_[2] = {100, stop_};
        }
        break;
    case kCurve:
        shape_ = kCurve;
        // Inner points sit at a quarter and three quarters of the level change: start -2000 and
        // stop 0 give y -1500 and -500.
        points_[1] = {250, start_ + (stop_ - start_) / 4};
        points_[2] = {750, start_ + 3 * (stop_ - start_) / 4};
        break;
    // A linear shape leaves the inner points where they were.
    default: shape_ = kLinear; break;
    }
    ClampPoints();
}

void FadeModel::SetGainRange(int index) {
    rangeIndex_ = (index >= 0 && index <= 3) ? index : 1;
    // The end points show the levels as far as the new range reaches.
    SyncEndPoints();
}

void FadeModel::Reset() {
    // Clears levels and points but keeps type, shape and range.
    start_ = stop_ = 0;
    points_[0] = {0, 0};
    points_[1] = {250, 0};
    points_[2] = {750, 0};
    points_[3] = {1000, 0};
}

void FadeModel::SyncEndPoints() {
    points_[0] = {0, start_};
    points_[3] = {1000, stop_};
    ClampPoints();
}

void FadeModel::ClampPoints() {
    int low, high;
    GainRange(low, high);
    for (auto& p : points_) {
        p.x = std::clamp(p.x, 0, 1000);
        p.y = std::clamp(p.y, low, high);
    }
}

graphs::CurveEditor FadeModel::Graph(const FadeGraphRect& area) const {
    int low, high;
    GainRange(low, high);
    return graphs::CurveEditor(area, 0, 1000, low, high);
}

graphs::CurvePoints FadeModel::Points() const {
    graphs::CurvePoints pts;
    for (size_t i = 0; i < 4; ++i) pts[i] = {points_[i].x, points_[i].y};
    return pts;
}

graphs::CurveEditor::Style FadeModel::GraphStyle() const {
    switch (shape_) {
    case kLinear: return graphs::CurveEditor::kStraight;
    case kCurve: return graphs::CurveEditor::kCurved;
    default: return graphs::CurveEditor::kExponential;
    }
}

int FadeModel::PixelX(const FadeGraphRect& r, int x) const { return Graph(r).PixelX(x); }

int FadeModel::PixelY(const FadeGraphRect& r, int y) const { return Graph(r).PixelY(y); }

int FadeModel::HitPoint(const FadeGraphRect& r, int px, int py) const { return Graph(r).HitTest(Points(), px, py); }

void FadeModel::DragPoint(const FadeGraphRect& r, int which, int px, int py) {
    const graphs::CurveEditor graph = Graph(r);
    // An index outside 0..3 or an empty graph area leaves the model unchanged.
    if (which < 0 || which > 3 || graph.Empty()) return;
    graphs::CurvePoints pts = Points();
    graph.Drag(pts, which, px, py);
    for (size_t i = 0; i < 4; ++i) points_[i] = {pts[i].x, pts[i].y};
    // The level controls show the end points.
    start_ = points_[0].y;
    stop_ = points_[3].y;
}

FadeModel::GainRequest FadeModel::Request() const {
    GainRequest g;
    if (shape_ == kCurve) {
        g.type = 11;
        // The curved request takes levels in dB: 600 hundredths becomes 6.0.
        g.level1 = start_ / 100.0;
        g.level2 = stop_ / 100.0;
        g.control1 = points_[1].y / 100.0;
        g.control2 = points_[2].y / 100.0;
        return g;
    }
    // Other shapes take amplitude factors, 10^(dB/20): -600 hundredths gives about 0.501.
    g.level1 = std::pow(10.0, start_ / 2000.0);
    g.level2 = std::pow(10.0, stop_ / 2000.0);
    // A logarithmic fade picks 3 when falling (level1 above level2) and 2 otherwise, including
    // equal levels.
    if (shape_ == kLinear)
        g.type = 1;
    else
        g.type = g.level1 > g.level2 ? 3 : 2;
    return g;
}

}  // namespace korvi::document
