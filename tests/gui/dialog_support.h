// What the dialog tests share: controls driven as a user's input would drive
// them, korvi-batch's run of the same values, and a preview played block by
// block from the window's own pump.
#pragma once
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "audio/playback.h"
#include "commands/dialog_controller.h"
#include "engine/audio_state.h"
#include "engine/run_state.h"
#include "gui/effect_dialogs.h"
#include "gui/effect_widgets.h"
#include "gui_support.h"

namespace korvi::gui {

inline void Click(wxWindow* w) {
    ASSERT_NE(nullptr, w);
    wxCommandEvent e(wxEVT_BUTTON, w->GetId());
    e.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(e);
}
inline void Check(wxCheckBox* box, bool on) {
    box->SetValue(on);
    wxCommandEvent e(wxEVT_CHECKBOX, box->GetId());
    e.SetEventObject(box);
    e.SetInt(on ? 1 : 0);
    box->GetEventHandler()->ProcessEvent(e);
}
inline void Choose(wxRadioButton* radio) {
    radio->SetValue(true);
    wxCommandEvent e(wxEVT_RADIOBUTTON, radio->GetId());
    e.SetEventObject(radio);
    e.SetInt(1);
    radio->GetEventHandler()->ProcessEvent(e);
}
inline void Select(wxChoice* choice, int index) {
    choice->SetSelection(index);
    wxCommandEvent e(wxEVT_CHOICE, choice->GetId());
    e.SetEventObject(choice);
    e.SetInt(index);
    choice->GetEventHandler()->ProcessEvent(e);
}
// Types text into the pair's edit box and presses Enter.
inline void Type(SliderEditPair& pair, const wxString& text) {
    pair.Edit()->SetValue(text);
    wxCommandEvent e(wxEVT_TEXT_ENTER, pair.Edit()->GetId());
    e.SetEventObject(pair.Edit());
    pair.Edit()->GetEventHandler()->ProcessEvent(e);
}
// Drags the pair's thumb to a position (0 top .. 10000 bottom).
inline void MoveThumb(SliderEditPair& pair, int position) {
    pair.Slider()->SetValue(position);
    wxScrollEvent e(wxEVT_SCROLL_THUMBTRACK, pair.Slider()->GetId(), position, wxVERTICAL);
    e.SetEventObject(pair.Slider());
    pair.Slider()->GetEventHandler()->ProcessEvent(e);
}
inline void SelectPreset(wxWindow& dialog, const wxString& name) {
    auto* combo = dynamic_cast<wxChoice*>(dialog.FindWindow(kIdPresetCombo));
    ASSERT_NE(nullptr, combo);
    const int index = combo->FindString(name, true);
    ASSERT_NE(wxNOT_FOUND, index) << name;
    Select(combo, index);
}

class DialogTest : public Gui {
protected:
    void TearDown() override {
        if (ticker_) ticker_->Stop();
        // Every dialog goes: idle, its Close closes it.
        for (int kind : commands::DialogController::OpenKinds())
            if (EffectDialog* d = EffectDialog::Find(kind)) d->CloseButton();
        Pump(50);
        engine::gRun.bypass = 0;
        gSession->backend.Config().pace = audio::Pace::AtOnce;
        Gui::TearDown();
    }
    std::string Config() const { return gSession->root + "/config"; }
    // `korvi-batch apply ARGS` from source into a file of its own: what it wrote.
    std::vector<uint8_t> BatchApply(const std::string& args, const std::string& source) {
        const std::string out = File("batch.wav");
        std::remove(out.c_str());
        test::BatchSetting setting;
        setting.configDir = Config();
        std::string log;
        const int rc = test::RunBatch("apply " + args + " --yes " + test::ShellQuote(source) + " " +
                                          test::ShellQuote(out),
                                      setting, &log);
        EXPECT_EQ(0, rc) << args << "\n" << log;
        return Bytes(out);
    }
    // Plays the preview in steps of 4096 bytes from the window's own pump
    // (a timer, so the engine's queue of posted events stays finite);
    // step(played) runs after each and returns false to end the playing.
    void ManualPlayback(std::function<bool(uint64_t)> step) {
        auto& backend = gSession->backend;
        backend.Config().pace = audio::Pace::Manual;
        ticker_ = std::make_unique<wxTimer>();
        ticker_->Bind(wxEVT_TIMER, [this, &backend, step](wxTimerEvent&) {
            if (engine::gAudioState != engine::kAudioPlaying || !backend.LastOutput()) return;
            backend.Consume(4096);
            if (!step(backend.LastOutput()->Bytes().size())) ticker_->Stop();
        });
        ticker_->Start(2);
    }
    std::unique_ptr<wxTimer> ticker_;
};

}  // namespace korvi::gui
