/*
 * Builds the one Record File window over an audio::RecordModel and turns each control, timer and
 * paint into a model call followed by a redraw. Open reuses the open window or makes one. The
 * constructor gives the model two hooks, one for temporary file names and one that opens a
 * finished take as a document. Button presses and radio, custom-rate and timer events each call
 * into the model and then ShowState. ShowState copies each label, selection, enabled state and
 * timer on/off from the model, so the model decides what the window shows. PaintMeters draws the
 * state lamp, the dB scale, the level bars and the clip lamps from the model. When the model
 * reports Closed, Press stops the timers and destroys the window.
 */
#include "gui/record_window.h"

#include <wx/button.h>
#include <wx/dcbuffer.h>
#include <wx/gauge.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "gui/app.h"
#include "gui/wx_platform.h"
#include "platform/temp_name.h"

namespace korvi::gui {

namespace {
// The open window, if any, which Open brings to the front instead of making a second one.
RecordWindow* gCurrent = nullptr;
// The pixel height of each level bar. It is also handed to the model for the scale labels and the
// bar fill, so the drawing and the model's figures agree.
constexpr int kMeterHeight = 180;
}  // namespace

RecordWindow* RecordWindow::Current() { return gCurrent; }

RecordWindow* RecordWindow::Open(wxWindow* parent) {
    if (gCurrent) {
        gCurrent->Raise();
        return gCurrent;
    }
    auto* window = new RecordWindow(parent);
    window->Show();
    return window;
}

RecordWindow::RecordWindow(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Record File", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE) {
    gCurrent = this;
    audio::RecordModel::Hooks hooks;
    hooks.newTempName = [] { return platform::MakeTempName(Prompts()); };
    hooks.openDocument = [](const std::string& path) {
        // After the window's own handler: the take opens as a new source.
        wxTheApp->CallAfter([path] { App().OpenDocument(path); });
    };
    // The hooks are filled in before the model is made, because they are passed to its
    // constructor.
    model_ = std::make_unique<audio::RecordModel>(App().Services(), hooks);

    auto* top = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    device_ = new wxStaticText(this, wxID_ANY, "");
    left->Add(device_, 0, wxBOTTOM, 8);
    const wxString channelChoices[] = {"S&tereo", "&Mono"};
    // The radio box selection index is what goes to SetChannelChoice: 0 for stereo, 1 for mono.
    channels_ = new wxRadioBox(this, wxID_ANY, "Channels", wxDefaultPosition, wxDefaultSize, 2, channelChoices, 1);
    const wxString rateChoices[] = {"48&kHz", "44.10kHz", "22.05kHz", "11.025kHz", "Custom"};
    // Index 4, Custom, is the choice for which the model may enable the custom rate field.
    rates_ = new wxRadioBox(this, wxID_ANY, "Sample rate", wxDefaultPosition, wxDefaultSize, 5, rateChoices, 1);
    auto* choiceRow = new wxBoxSizer(wxHORIZONTAL);
    choiceRow->Add(channels_, 0, wxRIGHT, 8);
    choiceRow->Add(rates_);
    left->Add(choiceRow);
    auto* customRow = new wxBoxSizer(wxHORIZONTAL);
    customRow->Add(new wxStaticText(this, wxID_ANY, "Custom rate (Hz):"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    // wxTE_PROCESS_ENTER makes Enter raise wxEVT_TEXT_ENTER, which is bound below.
    customRate_ = new wxTextCtrl(this, 1437, "", wxDefaultPosition, wxSize(80, -1), wxTE_PROCESS_ENTER);
    customRow->Add(customRate_);
    left->Add(customRow, 0, wxTOP, 6);

    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    // These are parallel arrays whose index i is also the Button value Press receives, so the
    // second button, labelled Preview, runs kPause and OnPause.
    const char* labels[] = {"&Record", "&Preview", "Stop", "&Save", "&Close"};
    const int ids[] = {1099, 1100, 1449, 1107, wxID_CANCEL};
    for (int i = 0; i < 5; ++i) {
        buttons_[i] = new wxButton(this, ids[i], labels[i]);
        buttonRow->Add(buttons_[i], 0, wxRIGHT, 4);
        buttons_[i]->Bind(wxEVT_BUTTON, [this, i](wxCommandEvent&) { Press(i); });
    }
    left->Add(buttonRow, 0, wxTOP, 10);

    auto* info = new wxFlexGridSizer(2, 4, 10);
    info->Add(new wxStaticText(this, wxID_ANY, "Position:"));
    position_ = new wxStaticText(this, wxID_ANY, "00:00.00");
    info->Add(position_);
    info->Add(new wxStaticText(this, wxID_ANY, "Disk:"));
    diskFree_ = new wxStaticText(this, wxID_ANY, "");
    info->Add(diskFree_);
    info->Add(new wxStaticText(this, wxID_ANY, "Time left:"));
    timeLeft_ = new wxStaticText(this, wxID_ANY, "");
    info->Add(timeLeft_);
    left->Add(info, 0, wxTOP, 10);
    diskBar_ = new wxGauge(this, 1435, 100, wxDefaultPosition, wxSize(260, 14));
    left->Add(diskBar_, 0, wxEXPAND | wxTOP, 6);
    top->Add(left, 0, wxALL, 12);

    // The panel is the bar height plus 70 px, which leaves room for the state lamp above and the
    // clip lamps and their labels below.
    meters_ = new wxWindow(this, wxID_ANY, wxDefaultPosition, wxSize(150, kMeterHeight + 70));
    // With the paint background style, the paint handler clears the background itself, as
    // wxAutoBufferedPaintDC needs.
    meters_->SetBackgroundStyle(wxBG_STYLE_PAINT);
    meters_->Bind(wxEVT_PAINT, &RecordWindow::PaintMeters, this);
    top->Add(meters_, 0, wxALL, 12);
    SetSizerAndFit(top);

    channels_->Bind(wxEVT_RADIOBOX, [this](wxCommandEvent&) {
        model_->SetChannelChoice(channels_->GetSelection());
        ShowState();
    });
    rates_->Bind(wxEVT_RADIOBOX, [this](wxCommandEvent&) {
        model_->SetRateChoice(rates_->GetSelection());
        ShowState();
    });
    auto takeRate = [this] {
        long rate = 0;
        // Text that is not a number, or a rate the model refuses, is replaced by the model's
        // current custom rate.
        if (!customRate_->GetValue().ToLong(&rate) || !model_->SetCustomRate(static_cast<int>(rate)))
            customRate_->ChangeValue(wxString::Format("%d", model_->CustomRate()));
        ShowState();
    };
    customRate_->Bind(wxEVT_TEXT_ENTER, [takeRate](wxCommandEvent&) { takeRate(); });
    customRate_->Bind(wxEVT_KILL_FOCUS, [takeRate](wxFocusEvent& e) {
        takeRate();
        // Skip lets the normal focus handling continue after the rate is taken.
        e.Skip();
    });
    // Both timers post to this window with the model's ids, so the two Binds below tell them
    // apart.
    meterTimer_.SetOwner(this, audio::RecordModel::kMeterTimerId);
    positionTimer_.SetOwner(this, audio::RecordModel::kPositionTimerId);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        model_->OnMeterTimer();
        meters_->Refresh(false);
    }, audio::RecordModel::kMeterTimerId);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        model_->OnPositionTimer();
        ShowState();
    }, audio::RecordModel::kPositionTimerId);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
        Press(kClose);
        // When the model did not close, Press left gCurrent on this window and the close is
        // vetoed. When it did close, gCurrent is already null and the window is being destroyed.
        if (gCurrent == this && e.CanVeto()) e.Veto();
    });
    ShowState();
}

RecordWindow::~RecordWindow() {
    // The timers stop before the model is reset, so no tick runs against a freed model.
    meterTimer_.Stop();
    positionTimer_.Stop();
    model_.reset();
    if (gCurrent == this) gCurrent = nullptr;
}

wxButton* RecordWindow::ButtonOf(Button b) { return buttons_[b]; }

void RecordWindow::Press(int which) {
    switch (which) {
    case kRecord: model_->OnRecord(); break;
    case kPause: model_->OnPause(); break;
    case kStop: model_->OnStop(); break;
    case kSave: model_->OnSave(); break;
    // The result is ignored, because Closed below decides whether the window goes.
    case kClose: (void)model_->OnClose(); break;
    default: break;
    }
    if (model_->Closed()) {
        meterTimer_.Stop();
        positionTimer_.Stop();
        // gCurrent is cleared at once, so Open makes a fresh window and the close handler does not
        // veto while destruction is pending.
        gCurrent = nullptr;
        Destroy();
        return;
    }
    ShowState();
}

void RecordWindow::ShowState() {
    device_->SetLabel(wxString::FromUTF8(model_->DeviceName()));
    channels_->SetSelection(model_->ChannelChoice());
    rates_->SetSelection(model_->RateChoice());
    channels_->Enable(model_->ChoicesEnabled());
    rates_->Enable(model_->ChoicesEnabled());
    customRate_->Enable(model_->CustomRateEnabled());
    // The field is not overwritten while it has focus, so the user's typing survives the position
    // ticks.
    if (!customRate_->HasFocus()) customRate_->ChangeValue(wxString::Format("%d", model_->CustomRate()));
    buttons_[kRecord]->SetLabel(wxString::FromUTF8(model_->RecordButtonText()));
    // Showing or hiding Save changes the button row, which the Layout call below reflows.
    buttons_[kSave]->Show(model_->SaveShown());
    position_->SetLabel(wxString::FromUTF8(model_->PositionText()));
    diskFree_->SetLabel(wxString::FromUTF8(model_->DiskFreeText()));
    timeLeft_->SetLabel(wxString::FromUTF8(model_->TimeLeftText()));
    diskBar_->SetValue(std::clamp(model_->DiskBar(), 0, 100));
    // A timer is started or stopped only when its state differs from the model's, so each
    // ShowState does not restart the meter or position timer.
    if (model_->MeterTimerRunning() != meterTimer_.IsRunning()) {
        if (model_->MeterTimerRunning()) meterTimer_.Start(audio::RecordModel::kMeterTimerMs);
        else meterTimer_.Stop();
    }
    if (model_->PositionTimerRunning() != positionTimer_.IsRunning()) {
        if (model_->PositionTimerRunning()) positionTimer_.Start(audio::RecordModel::kPositionTimerMs);
        else positionTimer_.Stop();
    }
    Layout();
    meters_->Refresh(false);
}

void RecordWindow::PaintMeters(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(meters_);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    // The bars are 22 wide at x 52 and x 88, the scale text starts at x 4, and the bars begin 26
    // px down, below the state lamp.
    const int top = 26, barWidth = 22, scaleX = 4, leftX = 52, rightX = 88;
    // The state lamp with its text.
    const audio::Rgb lamp = model_->LampColour();
    dc.SetBrush(wxBrush(wxColour(lamp.r, lamp.g, lamp.b)));
    dc.SetPen(*wxBLACK_PEN);
    dc.DrawRoundedRectangle(4, 2, 130, 20, 4);
    // Light lamp colours get black text and darker ones white: 255,255,0 sums to 510 and gets
    // black, while 200,0,0 sums to 200 and gets white.
    dc.SetTextForeground(lamp.r + lamp.g + lamp.b > 400 ? *wxBLACK : *wxWHITE);
    const wxString state = wxString::FromUTF8(model_->LampText());
    // The text is centred in the 130 px lamp: text 60 wide starts at 4 + 35 = 39.
    dc.DrawText(state, 4 + (130 - dc.GetTextExtent(state).x) / 2, 4);
    // The dB scale.
    dc.SetTextForeground(*wxBLACK);
    wxFont small = GetFont();
    small.SetPixelSize(wxSize(0, 10));
    dc.SetFont(small);
    // label.y is measured up from the bar's bottom, and the -5 centres the 10 px text on its mark:
    // y 0 is drawn at 26 + 180 - 5 = 201.
    for (const auto& label : audio::RecordModel::ScaleLabels(kMeterHeight))
        dc.DrawText(wxString::FromUTF8(label.text), scaleX, top + kMeterHeight - label.y - 5);
    // The two bars, green up to the level, and their clip lamps.
    for (int side = 0; side < 2; ++side) {
        const bool leftSide = side == 0;
        const int x = leftSide ? leftX : rightX;
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(*wxBLACK_BRUSH);
        dc.DrawRectangle(x, top, barWidth, kMeterHeight);
        // When the model hides the left meter, only its empty black box is drawn, with no fill,
        // clip lamp or label.
        if (leftSide && !model_->LeftMeterShown()) continue;
        // The fill is clamped to 0–180 and grows up from the bottom: a fill of 90 spans y 116 to
        // 206.
        const int fill = std::clamp(model_->MeterFill(leftSide, kMeterHeight), 0, kMeterHeight);
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(wxColour(0, 200, 0)));
        dc.DrawRectangle(x + 1, top + kMeterHeight - fill, barWidth - 2, fill);
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(model_->ClipLamp(leftSide) ? *wxRED_BRUSH : *wxWHITE_BRUSH);
        // The clip lamp is a circle of radius 7 centred 12 px below the bar; red means the model
        // reports a clip on that side.
        dc.DrawCircle(x + barWidth / 2, top + kMeterHeight + 12, 7);
        dc.DrawText(leftSide ? "Left" : "Right", x, top + kMeterHeight + 22);
    }
}

}  // namespace korvi::gui
