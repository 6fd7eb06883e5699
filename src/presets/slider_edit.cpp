/*
 * Maps an integer range onto slider positions 0..10000, linearly or by natural log, putting the
 * maximum at position 0 and the minimum at 10000. Attach computes a slope and offset once.
 * PositionOf turns a value into a position, and ValueAt turns a position back into a value.
 * SetValue writes both the position and the edit text, while GetValue reads the value back from
 * the text. OnScroll joins the two paths, and each state change runs the listener.
 */
#include "presets/slider_edit.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace korvi::presets {
namespace {

// Saturates instead of casting out of range, which would be undefined; NaN gives 0.
int TruncateToInt(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(v);
}

// ln of a value of a logarithmic pair; values below 1 (only 0 can occur) count as 1.
double LogOf(double v) { return std::log(v < 1.0 ? 1.0 : v); }

}  // namespace

int SliderEdit::AttachTrackbar(int minimum, int maximum, int initial, int logFlag, int scale) {
    return Attach(Control::Trackbar, minimum, maximum, initial, logFlag, scale);
}

int SliderEdit::AttachScrollBar(int minimum, int maximum, int initial, int logFlag, int scale) {
    return Attach(Control::ScrollBar, minimum, maximum, initial, logFlag, scale);
}

int SliderEdit::Attach(Control control, int minimum, int maximum, int initial, int logFlag, int scale) {
    // The span is computed in long long so that, e.g., INT_MAX minus INT_MIN cannot overflow.
    const long long span = static_cast<long long>(maximum) - minimum;
    if (span > kMaxSpan) return 0;
    // A reversed range, or a logarithmic one reaching below zero, has no mapping.
    if (span < 0 || (logFlag && minimum < 0)) return 0;
    control_ = control;
    minimum_ = minimum;
    maximum_ = maximum;
    logFlag_ = logFlag;
    scale_ = scale;
    step_ = 1;
    // Example: a span of 20000 gives ceil(20001 * 0.0001) = ceil(2.0001) = 3 positions per line
    // step.
    if (span > 10000) step_ = static_cast<int>(std::ceil(static_cast<double>(span + 1) * 0.0001));
    if (logFlag) {
        const double lo = std::log(minimum == 0 ? 1.0 : static_cast<double>(minimum));
        const double hi = std::log(maximum == 0 ? 1.0 : static_cast<double>(maximum));
        // Example: for 1..1000, lo = 0 and hi ≈ 6.908, so the slope is ≈ -1447.6 and the offset
        // 10000. Then 1000 maps to 0, 1 maps to 10000, and 10 maps to ≈ 6667.
        slope_ = hi > lo ? -10000.0 / (hi - lo) : 0.0;
        offset_ = 10000.0 - slope_ * lo;
    } else {
        // Example: for 0..100 the slope is -100 and the offset 10000, so 25 maps to 7500. An empty
        // range gives slope 0, and every value sits at 10000.
        slope_ = span > 0 ? -10000.0 / static_cast<double>(span) : 0.0;
        offset_ = 10000.0 - slope_ * minimum;
    }
    SetValue(initial);
    return 1;
}

int SliderEdit::PositionOf(int value) const {
    if (value < minimum_) value = minimum_;
    if (value > maximum_) value = maximum_;
    // LogOf treats 0 as 1, as Attach did for its ends.
    const double x = logFlag_ ? LogOf(value) : static_cast<double>(value);
    int p = TruncateToInt(offset_ + slope_ * x);
    // The control itself keeps its thumb inside its range.
    if (p < 0) p = 0;
    if (p > kPositions) p = kPositions;
    return p;
}

void SliderEdit::SetValue(int v) {
    if (v < minimum_) v = minimum_;
    if (v > maximum_) v = maximum_;
    position_ = PositionOf(v);
    char text[64];
    // Example: v = 150 with scale 100 shows "  1.50".
    if (scale_ < 2) std::snprintf(text, sizeof text, "%d", v);
    else std::snprintf(text, sizeof text, "%6.2f", static_cast<double>(v) / scale_);
    editText_ = text;
    Changed();
}

int SliderEdit::GetValue() const {
    if (control_ == Control::None) return 0;
    std::string text = editText_.substr(0, 255);
    // The typed number is multiplied back by the scale: "1.50" with scale 100 gives 150. Text that
    // is not a number reads as 0 and is then clamped.
    double v = std::atof(text.c_str()) * scale_;
    // Text that is no number at all ("nan") counts as the bottom of the range.
    if (std::isnan(v)) return minimum_;
    if (v > maximum_) return maximum_;
    if (v < minimum_) return minimum_;
    char formatted[64];
    // Rounding to one decimal before atoi absorbs floating error: 0.29 * 100 is 28.999..., which
    // prints "29.0" and gives 29 instead of 28.
    std::snprintf(formatted, sizeof formatted, "%8.1f", v);
    return std::atoi(formatted);
}

double SliderEdit::ValueAt(int position) const {
    if (slope_ == 0.0) return minimum_;
    // Inverts PositionOf's line; for a log pair the result is exponentiated back.
    const double x = (position - offset_) / slope_;
    return logFlag_ ? std::exp(x) : x;
}

void SliderEdit::OnScroll(int code, int thumbPosition) {
    // The current value comes from the edit text, not from the thumb position.
    const int b = GetValue();
    int a;
    switch (code) {
    case kLineUp: a = position_ - step_; break;
    case kLineDown: a = position_ + step_; break;
    case kPageUp: a = position_ - kPageStep; break;
    case kPageDown: a = position_ + kPageStep; break;
    case kThumbPosition:
    case kThumbTrack: a = thumbPosition; break;
    case kTop: a = PositionOf(maximum_); break;
    case kBottom: a = PositionOf(minimum_); break;
    // Unknown codes change nothing and do not run the listener.
    default: return;
    }
    int d = TruncateToInt(ValueAt(a));
    // A move too small to change the integer value still moves it by one step.
    if (d == b) {
        if (code == kLineUp) d += step_;
        else if (code == kLineDown) d -= step_;
    }
    SetValue(d);
}

void SliderEdit::SetEditText(const std::string& text) {
    editText_ = text;
    Changed();
}

void SliderEdit::Show(bool hide) {
    // The argument names the hidden state, hence the inversion; Enable works the same way.
    visible_ = !hide;
    Changed();
}

void SliderEdit::Enable(bool disable) {
    enabled_ = !disable;
    Changed();
}

}  // namespace korvi::presets
