// The slider/edit pair every dialog uses for one integer parameter, without the
// toolkit: a vertical trackbar (or scroll bar) with positions 0..10000, 0 at
// the top, beside an edit box showing the value divided by a scale. The desktop
// dialog mirrors position, text, visibility and enable state into real controls
// through the change listener, and routes typing and scroll notifications here.
#pragma once
#include <functional>
#include <string>

namespace korvi::presets {

class SliderEdit {
public:
    enum ScrollCode : int {
        kLineUp = 0,
        kLineDown = 1,
        kPageUp = 2,
        kPageDown = 3,
        kThumbPosition = 4,
        kThumbTrack = 5,
        kTop = 6,
        kBottom = 7,
    };
    enum class Control { None, Trackbar, ScrollBar };
    static constexpr int kPositions = 10000;
    static constexpr int kTickFrequency = 1000;
    static constexpr int kPageStep = 1000;
    static constexpr int kMaxSpan = 32767;

    // 1 when attached; 0 (nothing attached) when maximum - minimum exceeds
    // 32767 or the range cannot be mapped (empty, or not positive for a
    // logarithmic pair).
    int AttachTrackbar(int minimum, int maximum, int initial, int logFlag, int scale);
    int AttachScrollBar(int minimum, int maximum, int initial, int logFlag, int scale);
    // The dialog's window is gone: GetValue gives 0 from now on.
    void Detach() { control_ = Control::None; }

    // Clamps v to the range, moves the thumb and shows v in the edit box.
    void SetValue(int v);
    // The value typed in the edit box: limited to the range, taken to one
    // decimal of the unscaled value and truncated toward zero.
    int GetValue() const;
    void OnScroll(int code, int thumbPosition);

    // What the user typed into the edit box.
    void SetEditText(const std::string& text);
    const std::string& EditText() const { return editText_; }
    int Position() const { return position_; }
    // The position a value maps to (the value clamped to the range).
    int PositionOf(int value) const;

    void Show(bool hide);
    void Enable(bool disable);
    bool Visible() const { return visible_; }
    bool Enabled() const { return enabled_; }

    Control Attached() const { return control_; }
    int Minimum() const { return minimum_; }
    int Maximum() const { return maximum_; }
    int Step() const { return step_; }
    int Scale() const { return scale_; }
    bool Logarithmic() const { return logFlag_ != 0; }
    double Offset() const { return offset_; }
    double Slope() const { return slope_; }

    void SetListener(std::function<void()> listener) { listener_ = std::move(listener); }

private:
    int Attach(Control control, int minimum, int maximum, int initial, int logFlag, int scale);
    double ValueAt(int position) const;
    void Changed() {
        if (listener_) listener_();
    }

    Control control_ = Control::None;
    int minimum_ = 0;
    int maximum_ = 10000;
    int step_ = 1;
    int position_ = 0;
    int logFlag_ = 0;
    int scale_ = 1;
    double offset_ = 0.0;
    double slope_ = 1.0;
    std::string editText_;
    bool visible_ = true;
    bool enabled_ = true;
    std::function<void()> listener_;
};

}  // namespace korvi::presets
