/*
 * Stores four crossfade levels, clamped to kLevelMin..kLevelMax tenths of a dB, and the curve;
 * presets carry the levels in slots 0-3 and the curve in slot 4.
 */
#include "document/crossfade_model.h"

#include <algorithm>
#include <cmath>

namespace korvi::document {

int TenthsDbToPercent(int tenthsDb) {
    const double db = tenthsDb / 10.0;
    // -60 tenths gives -6.0 dB, and 10^-0.3 is about 0.501, so the result is 50 after truncation.
    return static_cast<int>(100.0 * std::pow(10.0, db / 20.0));
}

void CrossfadeModel::ResetToOpening() {
    levels_[0] = kLevelMin;
    levels_[1] = 0;
    levels_[2] = 0;
    levels_[3] = kLevelMin;
    curve_ = kLinear;
}

presets::PresetValues CrossfadeModel::Record() const {
    return {levels_[0], levels_[1], levels_[2], levels_[3], curve_, 0, 0, 0, 0, 0, 0};
}

void CrossfadeModel::ApplyRecord(const presets::PresetValues& values, int count) {
    for (int i = 0; i < 4 && i < count; ++i) SetLevel(i, values[static_cast<size_t>(i)]);
    if (count > 4) SetCurve(values[4]);
}

// which & 3 keeps the index in 0..3, so 5 writes level 1.
void CrossfadeModel::SetLevel(int which, int tenthsDb) { levels_[which & 3] = std::clamp(tenthsDb, kLevelMin, kLevelMax); }

int CrossfadeModel::Percent(int which) const { return TenthsDbToPercent(Level(which)); }

int CrossfadeModel::CurveType() const {
    switch (curve_) {
    case kLogIn: return 3;
    case kLogOut: return 2;
    default: return 1;
    }
}

}  // namespace korvi::document
