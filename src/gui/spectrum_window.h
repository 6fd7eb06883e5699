// The Spectrum Analyzer: a window of its own showing the spectrum and peak
// levels of whatever plays, file playback and previews alike. Playback hands
// it every full capture; it analyses and redraws at once. One at a time.
#pragma once
#include <memory>
#include <wx/dialog.h>

#include "audio/playback.h"
#include "platform/signal.h"
#include "restoration/spectrum.h"

class wxCheckBox;
class wxChoice;
class wxRadioBox;
class wxSlider;

namespace korvi::gui {

class ResponseGraphControl;

class SpectrumWindow final : public wxDialog, private audio::SpectrumCapture {
public:
    // Opens the window, or brings the open one to the front.
    static SpectrumWindow* Open(wxWindow* parent);
    static SpectrumWindow* Current();
    ~SpectrumWindow() override;

    restoration::SpectrumAnalyzer& Analyzer() { return analyzer_; }
    ResponseGraphControl& Plot() { return *plot_; }
    wxWindow* Meter(int channel) { return meters_[channel]; }
    wxCheckBox* EnableBox() const { return enable_; }
    wxCheckBox* AveragingBox() const { return averaging_; }
    wxChoice* Bands() const { return bands_; }
    wxRadioBox* Range() const { return range_; }
    wxSlider* Offset() const { return offset_; }
    // Captures analysed since the window opened.
    unsigned long Analyses() const { return analyses_; }
    // "&Close": the settings are stored and the window goes.
    void CloseWindow();

private:
    explicit SpectrumWindow(wxWindow* parent);
    void AnalyseCapture(const int32_t* values, size_t count) override;
    // The active file's format, then the band count chosen.
    void SetupBands();
    void SaveSettings();
    void SetLevelAxis();
    void ShowPoints();
    void PaintMeter(int channel);

    restoration::SpectrumAnalyzer analyzer_;
    restoration::SpectrumSettings settings_;
    ResponseGraphControl* plot_ = nullptr;
    wxWindow* meters_[2] = {};
    wxCheckBox* enable_ = nullptr;
    wxCheckBox* averaging_ = nullptr;
    wxChoice* bands_ = nullptr;
    wxRadioBox* range_ = nullptr;
    wxSlider* offset_ = nullptr;
    unsigned long analyses_ = 0;
    std::unique_ptr<audio::SpectrumCaptureGuard> capture_;
    platform::Subscription activeSub_;
};

}  // namespace korvi::gui
