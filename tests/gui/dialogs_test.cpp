// The filter and effect dialogs in the running program: opened from their
// commands, set through their controls, run into the window's destination and
// compared byte for byte with korvi-batch given the same values; previews go
// to the virtual output device.
#include <gtest/gtest.h>

#include <cmath>
#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <functional>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "edits/file_ops.h"
#include "engine/audio_state.h"
#include "engine/progress.h"
#include "engine/run_state.h"
#include "gui/effect_dialogs.h"
#include "gui/progress_window.h"
#include "dialog_support.h"
#include "platform/settings.h"
#include "presets/preset_store.h"
#include "support/tmpfs_mount.h"
#include "wavefile/block_stream.h"

namespace korvi::gui {
namespace {

using namespace commands;

// Searches depth first: a child is checked for type and label before its own children are
// searched, and the whole subtree under one child is searched before the next sibling. The first
// match wins, and nullptr comes back when nothing matches. Callers that dereference the result
// directly rely on the label being present in the dialog.
template <class T>
T* Find(wxWindow& parent, const wxString& label) {
    for (wxWindow* w : parent.GetChildren()) {
        if (auto* t = dynamic_cast<T*>(w); t && w->GetLabel() == label) return t;
        if (auto* inner = Find<T>(*w, label)) return inner;
    }
    return nullptr;
}

// Maps a command to the kind its dialog is registered under. The six other classic filters share
// the low-pass dialog, and paste-crossfade shares the crossfade one. For example,
// KindOf(kCmdNotch) is kCmdLowPass, so EffectDialog::Find(KindOf(kCmdNotch)) finds the filter
// dialog. Any other command is its own kind.
int KindOf(int command) {
    switch (command) {
    case kCmdHighPass: case kCmdBandPass: case kCmdNotch: case kCmdAveraging: case kCmdMedian: case kCmdMMSqerr:
        return kCmdLowPass;
    case kCmdPasteCrossfade: return kCmdCrossfade;
    default: return command;
    }
}

// Joins the values with commas, with no spaces and no trailing comma. For example, {10, 50, 0}
// gives "10,50,0", and an empty vector gives "".
std::string Join(const std::vector<int>& v) {
    std::string s;
    for (int x : v) s += (s.empty() ? "" : ",") + std::to_string(x);
    return s;
}

class Dialogs : public DialogTest {
protected:
    // Throws instead of asserting, because gtest's ASSERT macros can only be used in functions
    // that return void, and this one returns a reference. The dialog is looked up by kind, so the
    // shared filter and crossfade dialogs are found.
    EffectDialog& Open(int command) {
        Command(command);
        EffectDialog* d = EffectDialog::Find(KindOf(command));
        if (!d) throw std::runtime_error("command " + std::to_string(command) + " opened no dialog");
        return *d;
    }
    // korvi-batch run over the same source with the dialog's values; its output.
    std::vector<uint8_t> Batch(const std::string& op, const std::string& values, const std::string& source,
                               const std::string& extra = "") {
        // Builds "OP --values V [EXTRA]" for BatchApply. For example, ("notch", "120,125,0", src)
        // becomes "apply notch --values 120,125,0 --yes src out".
        return BatchApply(op + " --values " + values + (extra.empty() ? "" : " " + extra), source);
    }
    // Reads the file the document's model names as its destination. An empty path means no run has
    // set a destination, which fails the expectation before the read.
    std::vector<uint8_t> Destination(KorviView& v) {
        const std::string dest = v.Doc().Model().GetDestPath();
        EXPECT_FALSE(dest.empty());
        return Bytes(dest);
    }
};

// The seven variants of the Filter dialog, run from the Restoration menu's
// commands, write what korvi-batch writes with the same values.
TEST_F(Dialogs, EveryClassicFilterRunsTheBytesKorviBatchRuns) {
    // One mono 22050 Hz source, reopened in a new window for every case.
    test::WriteWave(File("take.wav"), 1, 22050, test::Noise(22050, 5, 9000));
    // One row per filter: its command, the batch operation, the expected title and first label,
    // the text typed into the first pair, whether the second pair is shown, and whether the slope
    // radios are shown.
    const struct {
        int command;
        const char* op;
        const char* caption;
        const char* firstLabel;
        const char* first;  // typed
        bool second, slope;
    } cases[] = {
        {kCmdLowPass, "lowpass", "Lowpass Filter", "Frequency", "2500", false, true},
        {kCmdHighPass, "highpass", "Highpass Filter", "Frequency", "300", false, true},
        {kCmdBandPass, "bandpass", "Bandpass Filter", "Low Freq", "400", true, true},
        {kCmdNotch, "notch", "Notch Filter", "Center Freq", "1000", true, false},
        {kCmdAveraging, "averaging", "Averaging Filter", "Samples", "7", false, false},
        {kCmdMedian, "median", "Median Filter", "Samples", "5", false, false},
        {kCmdMMSqerr, "mmsqerr", "MMSqerr Filter", "Cycles", "10", true, false},
    };
    // Each case closes all documents at its end, so the next case starts from a freshly opened
    // source.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.op);
        KorviView& v = OpenSource(File("take.wav"));
        // Runs the update-UI handlers now, so menu enablement reflects the current state instead
        // of waiting for idle time.
        Frame().UpdateWindowUI(wxUPDATE_UI_RECURSE);
        EXPECT_TRUE(Frame().GetMenuBar()->IsEnabled(ToWxId(c.command)));
        EffectDialog& d = Open(c.command);
        EXPECT_EQ(c.caption, d.GetTitle());
        EXPECT_EQ(c.firstLabel, d.Pair(0).Label()->GetLabel());
        EXPECT_EQ(c.second, d.Pair(1).Edit()->IsShown());
        // The slope radio must exist in every variant, because the result is dereferenced; only
        // whether it is shown on screen differs.
        EXPECT_EQ(c.slope, Find<wxRadioButton>(d, "12dB/Octave")->IsShownOnScreen());
        // While it is open the filters that share it are greyed.
        Frame().UpdateWindowUI(wxUPDATE_UI_RECURSE);
        EXPECT_FALSE(Frame().GetMenuBar()->IsEnabled(ToWxId(kCmdMedian)));
        EXPECT_TRUE(Frame().GetMenuBar()->IsEnabled(ToWxId(kCmdAveraging)));

        Type(d.Pair(0), c.first);
        // The notch's "0.50" reaches the batch as 50, so this value is scaled by 100; the other
        // two-value filters type 30, which is passed as it stands.
        if (c.second) Type(d.Pair(1), c.command == kCmdNotch ? "0.50" : "30");
        if (c.slope) Choose(Find<wxRadioButton>(d, "12dB/Octave"));
        if (c.command == kCmdLowPass) {
            Pump(100);
            Screenshot("filter-low-pass.png");
        }
        // Clicking the control with id 1117 starts the run. The comparison right after needs the
        // run to be finished, so the test relies on this call returning only when the run is done.
        Click(d.FindWindow(1117));
        // When the second pair is hidden, its current Value() is passed unchanged, so the batch
        // gets exactly what the dialog holds.
        const int second = c.second ? (c.command == kCmdNotch ? 50 : 30) : d.Pair(1).Value();
        // For example, notch gives "1000,50,0", and low-pass gives "2500,<second>,1", where the
        // trailing 1 means the 12dB/Octave radio was chosen.
        const std::string values = std::string(c.first) + "," + std::to_string(second) + "," + (c.slope ? "1" : "0");
        EXPECT_EQ(Batch(c.op, values, File("take.wav")), Destination(v));
        // The run made the destination pane active and the document modified.
        EXPECT_EQ(0, v.Model().m_bSourceActive);
        EXPECT_TRUE(v.Doc().Model().IsModified());
        // CloseButton returns true when the dialog really closes; Pump then lets the window's
        // events run before the check that it is gone.
        EXPECT_TRUE(d.CloseButton());
        Pump(50);
        // Looked up as kCmdLowPass, because every classic filter's dialog is registered under that
        // kind.
        EXPECT_EQ(nullptr, EffectDialog::Find(kCmdLowPass));
        App().Docs()->CloseDocuments(true);
        Pump(50);
    }
}

TEST_F(Dialogs, TypedValuesAreHeldToTheRangeAndPresetsSurviveTheFile) {
    test::WriteWave(File("hum.wav"), 2, 44100, test::Noise(2 * 30000, 9, 7000));
    KorviView& v = OpenSource(File("hum.wav"));
    EffectDialog* d = &Open(kCmdNotch);
    // Out of range: held to the control's range, never passed through.
    Type(d->Pair(0), "99999");
    EXPECT_EQ("19000", d->Pair(0).Edit()->GetValue());
    Type(d->Pair(1), "0.001");
    // This pair shows two decimals, right-aligned to a width of six, as "  1.25" below; 0.001 is
    // raised to the minimum of 0.01.
    EXPECT_EQ("  0.01", d->Pair(1).Edit()->GetValue());
    Type(d->Pair(0), "120");
    Type(d->Pair(1), "1.25");
    // Answers the name prompt that Save Preset raises.
    prompter().QueueText("Mains");
    Click(d->FindWindow(kIdSavePreset));
    // After saving, the combo selects the new preset's name.
    EXPECT_EQ("Mains", dynamic_cast<wxChoice*>(d->FindWindow(kIdPresetCombo))->GetStringSelection());
    // Other values, stored as "Default" by Close.
    Type(d->Pair(0), "3000");
    ASSERT_TRUE(d->CloseButton());
    Pump(50);
    // Presets live in KorviPresets.INI in the config directory, with one record per name under the
    // dialog's set section ("NotchSet" here).
    const std::string file = Config() + "/KorviPresets.INI";
    presets::PresetValues stored{};
    ASSERT_TRUE(presets::ReadPresetRecord(file, "NotchSet", "Default", stored));
    // The "Default" written at close holds the later 3000, not the 120 saved under "Mains".
    EXPECT_EQ(3000, stored[0]);

    // Reopened: the notch takes its "Default"; selecting the saved preset
    // brings its values back, and the run is the one korvi-batch makes of it.
    d = &Open(kCmdNotch);
    // Reopening loads "Default", so 3000 appears, not the Mains values.
    EXPECT_EQ("3000", d->Pair(0).Edit()->GetValue());
    SelectPreset(*d, "Mains");
    EXPECT_EQ("120", d->Pair(0).Edit()->GetValue());
    EXPECT_EQ("  1.25", d->Pair(1).Edit()->GetValue());
    Click(d->FindWindow(1117));
    // 1.25 reaches the batch as 125, and there is no slope for a notch.
    EXPECT_EQ(Batch("notch", "120,125,0", File("hum.wav")), Destination(v));
    // Kept so the batch's own reading of the stored "Mains" record can be compared with the
    // dialog's run.
    const auto fromPreset = Bytes(v.Doc().Model().GetDestPath());
    std::string log;
    test::BatchSetting setting;
    // The same config directory, so the batch reads the very preset file the dialog wrote.
    setting.configDir = Config();
    ASSERT_EQ(0, test::RunBatch("apply notch --preset Mains --yes " + test::ShellQuote(File("hum.wav")) + " " +
                                    test::ShellQuote(File("p.wav")),
                                setting, &log))
        << log;
    EXPECT_EQ(Bytes(File("p.wav")), fromPreset);

    // Deleting it asks, then the next entry is selected and loaded.
    prompter().QueueAnswer(platform::Answer::Yes);
    Click(d->FindWindow(kIdDeletePreset));
    // ReadPresetRecord returns false once the record is gone.
    EXPECT_FALSE(presets::ReadPresetRecord(file, "NotchSet", "Mains", stored));
    EXPECT_EQ("Default", dynamic_cast<wxChoice*>(d->FindWindow(kIdPresetCombo))->GetStringSelection());
    // The combo moves to "Default" and loads its 3000 into the first edit.
    EXPECT_EQ("3000", d->Pair(0).Edit()->GetValue());
}

TEST_F(Dialogs, HarmonicRejectWithKeepResidueRunsAsKorviBatchDoes) {
    // One second at 44100 Hz: a 60 Hz tone at 6000, its third harmonic at 2000, and a fixed ripple
    // of (i*7919 % 401) - 200, which lies in -200..200. The peak stays under 8200, well inside
    // int16.
    std::vector<int16_t> hum(44100);
    for (size_t i = 0; i < hum.size(); ++i)
        hum[i] = static_cast<int16_t>(6000 * std::sin(2 * M_PI * 60 * i / 44100.0) +
                                      2000 * std::sin(2 * M_PI * 180 * i / 44100.0) + (i * 7919 % 401) - 200);
    test::WriteWave(File("hum.wav"), 1, 44100, hum);
    KorviView& v = OpenSource(File("hum.wav"));
    Command(kCmdHarmonicReject);
    // Harmonic Reject is its own kind, so it is looked up by its command. The pointer is
    // dereferenced without a check.
    EffectDialog& d = *EffectDialog::Find(kCmdHarmonicReject);
    EXPECT_EQ("Harmonic Reject Filter", d.GetTitle());
    // Opening values without a presets file.
    EXPECT_EQ("60", d.Pair(0).Edit()->GetValue());
    EXPECT_EQ("10", d.Pair(1).Edit()->GetValue());
    Type(d.Pair(1), "40");
    // The spin control is reached as the next sibling of its static label, so this depends on the
    // order in which the dialog creates them.
    auto* spin = dynamic_cast<wxSpinCtrl*>(Find<wxStaticText>(d, "Maximum Harmonic")->GetNextSibling());
    ASSERT_NE(nullptr, spin);
    // wxSpinCtrl::SetValue sends no event, so a wxEVT_SPINCTRL carrying 25 is processed by hand
    // for the dialog's handler to see the change.
    spin->SetValue(25);
    wxSpinEvent se(wxEVT_SPINCTRL, spin->GetId());
    se.SetEventObject(spin);
    se.SetPosition(25);
    spin->GetEventHandler()->ProcessEvent(se);
    Check(Find<wxCheckBox>(d, "&Keep Residue"), true);
    Pump(100);
    Screenshot("harmonic-reject.png");
    Click(d.FindWindow(1117));
    // The typed 40 and 25 follow the opening 60; Keep Residue travels as a flag, not as one of the
    // values.
    EXPECT_EQ(Batch("harmonic-reject", "60,40,25,0", File("hum.wav"), "--keep-residue"), Destination(v));
    EXPECT_EQ(0, engine::gRun.keepResidue);  // cleared after the run
}

TEST_F(Dialogs, FileConversionRunsAndItsPreviewFollowsTheSliderAndBypass) {
    test::WriteWave(File("st.wav"), 2, 44100, test::Noise(2 * 20000, 3, 12000));
    KorviView& v = OpenSource(File("st.wav"));
    EffectDialog& d = Open(kCmdFileConversions);
    EXPECT_EQ("File Conversion", d.GetTitle());
    // The first button selected, both gains at 0.0 dB; pressing "Mono (L+R)" sets -6.0 dB.
    EXPECT_EQ("  0.00", d.Pair(0).Edit()->GetValue());
    Choose(Find<wxRadioButton>(d, "&Mono (L+R)"));
    // Choosing Mono (L+R) sets the second gain to -6.00 dB.
    EXPECT_EQ(" -6.00", d.Pair(1).Edit()->GetValue());
    Choose(Find<wxRadioButton>(d, "Mono (Left only)"));
    // Left-only mono has no second gain, so its pair is hidden.
    EXPECT_FALSE(d.Pair(1).Edit()->IsShown());
    // One choice across both headings.
    int on = 0;
    // Counts the checked radios among the dialog's direct children. Exactly one must be set across
    // both headings, so they behave as a single group.
    for (wxWindow* w : d.GetChildren())
        if (auto* r = dynamic_cast<wxRadioButton*>(w)) on += r->GetValue() ? 1 : 0;
    EXPECT_EQ(1, on);
    Type(d.Pair(0), "-3.5");
    Pump(100);
    Screenshot("file-conversions.png");
    Click(d.FindWindow(1117));
    // -3.5 dB reaches the batch as -35, in tenths of a dB.
    EXPECT_EQ(Batch("convert", "-35,0,4", File("st.wav")), Destination(v));
    // The chosen conversion wrote a mono destination.
    EXPECT_EQ(1, test::ParseWave(v.Doc().Model().GetDestPath()).channels);

    // A looping preview of a constant: the gain slider moved while it plays
    // is heard within the queued buffers and one block; Bypass likewise.
    test::WriteWave(File("flat.wav"), 1, 44100, std::vector<int16_t>(8 * 4096, 1000));
    // Only the documents close; the dialog d stays open and is used again with the new window's
    // source.
    App().Docs()->CloseDocuments(true);
    Pump(50);
    OpenSource(File("flat.wav"));
    // With LoopPreview set, the preview repeats until something stops it, so the step callback
    // decides when playing ends.
    ASSERT_TRUE(App().Settings().WriteInt("KORVI", "LoopPreview", 1));
    Choose(Find<wxRadioButton>(d, "M&ono"));
    // Only the last five characters are compared, so the leading padding does not matter.
    ASSERT_EQ(" 0.00", d.Pair(0).Edit()->GetValue().Right(5));
    uint64_t movedAt = 0, bypassAt = 0;
    int moved = 0;
    bool radiosOff = false;
    // played counts output bytes; ticks add 4096 bytes each. The thumb moves at 12*8192 = 98304
    // bytes, Bypass at 30*8192 = 245760, and Close at 50*8192 = 409600.
    ManualPlayback([&](uint64_t played) {
        if (!movedAt && played >= 12 * 8192) {
            movedAt = played;
            // The value is read back after the move instead of assuming -60, because the slider
            // position maps back to the value the dialog actually uses.
            MoveThumb(d.Pair(0), d.Pair(0).Model().PositionOf(-60));
            moved = d.Pair(0).Value();
            // The conversion radios are disabled while the preview plays; they are checked enabled
            // again once it stops.
            radiosOff = !Find<wxRadioButton>(d, "M&ono")->IsEnabled();
        } else if (movedAt && !bypassAt && played >= 30 * 8192) {
            bypassAt = played;
            Check(dynamic_cast<wxCheckBox*>(d.FindWindow(kIdBypass)), true);
        } else if (bypassAt && played >= 50 * 8192) {
            EXPECT_FALSE(d.CloseButton());  // only stops the preview
            return false;
        }
        return true;
    });
    // The click returns only after the step callback has ended the playing, which the state checks
    // below depend on.
    Click(d.FindWindow(kIdPreview));
    ASSERT_EQ(&d, EffectDialog::Find(kCmdFileConversions));
    EXPECT_EQ(engine::kAudioStopped, engine::gAudioState);
    EXPECT_TRUE(radiosOff);
    EXPECT_TRUE(Find<wxRadioButton>(d, "M&ono")->IsEnabled());
    const auto bytes = gSession->backend.LastOutput()->Bytes();
    // Reads the little-endian 16-bit sample that starts at byte offset i.
    auto sampleAt = [&](uint64_t i) { return static_cast<int16_t>(bytes[i] | (bytes[i + 1] << 8)); };
    // moved is in tenths of a dB, so dB/20 is moved*0.005. For example, a moved of -600 gives
    // 1000*10^-3, which is 1.
    const int16_t quieter = static_cast<int16_t>(1000 * std::pow(10.0, moved * 0.005));
    ASSERT_LT(moved, -50);
    uint64_t heard = UINT64_MAX, back = UINT64_MAX;
    // heard is the first offset holding the quieter sample; back is the first later offset where
    // 1000 returns after Bypass.
    for (uint64_t i = 0; i + 1 < bytes.size(); i += 2) {
        if (heard == UINT64_MAX && sampleAt(i) == quieter) heard = i;
        if (heard != UINT64_MAX && i > heard && back == UINT64_MAX && sampleAt(i) == 1000) back = i;
    }
    // The first sample is played at 0 dB, unchanged from the source.
    EXPECT_EQ(1000, sampleAt(0));
    // 7*8192 + 8192 = 65536 bytes.
    const uint64_t bound = 7 * 8192 + 8192;  // the queued buffers and the block being computed
    ASSERT_NE(UINT64_MAX, heard);
    EXPECT_GT(heard, movedAt);
    EXPECT_LE(heard - movedAt, bound);
    ASSERT_NE(UINT64_MAX, back);
    EXPECT_GT(back, bypassAt);
    EXPECT_LE(back - bypassAt, bound);
}

// Every dialog with Preview: Bypass switches the looping preview to the
// untouched source within the queued buffers, and Close only stops it.
TEST_F(Dialogs, BypassSwitchesEachPreviewAtOnceAndCloseOnlyStopsIt) {
    // 5*4096 mono samples, so the loop repeats every 40960 bytes.
    const auto source = test::Noise(5 * 4096, 12, 8000);
    test::WriteWave(File("loop.wav"), 1, 44100, source);
    OpenSource(File("loop.wav"));
    ASSERT_TRUE(App().Settings().WriteInt("KORVI", "LoopPreview", 1));
    for (int command : {kCmdLowPass, kCmdHarmonicReject, kCmdGraphicEq, kCmdReverb, kCmdDynamics}) {
        SCOPED_TRACE(command);
        EffectDialog& d = Open(command);
        // Moving one equalizer slider to 0 makes the processed output differ from the source,
        // which the count of differing samples below requires.
        if (command == kCmdGraphicEq) {
            auto* s = dynamic_cast<wxSlider*>(d.FindWindow(1230));
            s->SetValue(0);
            wxCommandEvent e(wxEVT_SLIDER, 1230);
            e.SetEventObject(s);
            s->GetEventHandler()->ProcessEvent(e);
        }
        uint64_t bypassAt = 0;
        bool stayed = false;
        ManualPlayback([&](uint64_t played) {
            // Bypass comes at 16*8192 = 131072 bytes, and the stop comes 20*8192 = 163840 bytes
            // after that.
            if (!bypassAt && played >= 16 * 8192) {
                bypassAt = played;
                Check(dynamic_cast<wxCheckBox*>(d.FindWindow(kIdBypass)), true);
            } else if (bypassAt && played >= bypassAt + 20 * 8192) {
                // CloseButton returns false when it only stopped the preview and left the dialog
                // open.
                stayed = !d.CloseButton();
                return false;
            }
            return true;
        });
        Click(d.FindWindow(kIdPreview));
        EXPECT_TRUE(stayed);
        ASSERT_EQ(&d, EffectDialog::Find(KindOf(command)));
        EXPECT_EQ(engine::kAudioStopped, engine::gAudioState);
        const auto bytes = gSession->backend.LastOutput()->Bytes();
        // At least nine blocks follow Bypass, so the span checked from eight blocks on is not
        // empty.
        ASSERT_GT(bytes.size(), bypassAt + 9 * 8192);
        auto at = [&](uint64_t i) { return static_cast<int16_t>(bytes[i] | (bytes[i + 1] << 8)); };
        // Processed before, the source itself from the queued buffers and one block on.
        size_t differ = 0;
        // The source loops, so byte i maps to source sample (i/2) % 20480. For example, byte 41000
        // is sample 20500, which maps to source[20].
        for (uint64_t i = 0; i < bypassAt; i += 2) differ += at(i) != source[(i / 2) % source.size()];
        EXPECT_GT(differ, 1000u);
        // From 8*8192 = 65536 bytes after Bypass, every sample must be the source's own. ASSERT
        // stops at the first mismatch.
        for (uint64_t i = bypassAt + 8 * 8192; i + 1 < bytes.size(); i += 2)
            ASSERT_EQ(source[(i / 2) % source.size()], at(i)) << "byte " << i << ", bypassed at " << bypassAt;
        // Unchecking clears the bypass state that the next dialog's preview would otherwise start
        // with.
        Check(dynamic_cast<wxCheckBox*>(d.FindWindow(kIdBypass)), false);
        EXPECT_TRUE(d.CloseButton());
        Pump(50);
    }
}

TEST_F(Dialogs, DynamicsProcessorRunsAndShowsItsMetersWhilePreviewing) {
    // Stereo: both channels of frame i/2 hold the same 440 Hz sample at amplitude 20000.
    std::vector<int16_t> loud(2 * 44100);
    for (size_t i = 0; i < loud.size(); ++i)
        loud[i] = static_cast<int16_t>(20000 * std::sin(2 * M_PI * 440 * (i / 2) / 44100.0));
    test::WriteWave(File("loud.wav"), 2, 44100, loud);
    KorviView& v = OpenSource(File("loud.wav"));
    EffectDialog& d = Open(kCmdDynamics);
    EXPECT_EQ("Dynamics Processor", d.GetTitle());
    // Opening values: attack 1.0 ms, release 3.00 s, threshold -10.0 dB, ratio 3.0.
    EXPECT_EQ("  1.00", d.Pair(0).Edit()->GetValue());
    EXPECT_EQ("  3.00", d.Pair(1).Edit()->GetValue());
    EXPECT_EQ("-10.00", d.Pair(2).Edit()->GetValue());
    // The gate's pair stays disabled until the Expander/Gate box is checked.
    EXPECT_FALSE(d.Pair(5).Edit()->IsEnabled());  // the gate waits for its switch
    Type(d.Pair(2), "-20");
    Type(d.Pair(3), "8");
    Check(Find<wxCheckBox>(d, "Expander/Gate"), true);
    EXPECT_TRUE(d.Pair(5).Edit()->IsEnabled());
    // This dialog runs from wxID_OK. Its values reach the batch scaled: -20 becomes -200, 8
    // becomes 80, 3.00 becomes 300, and 1.00 becomes 10.
    Click(d.FindWindow(wxID_OK));
    // threshold, release, ratio, attack, output level, reserved, DeEsser, gate threshold, gate ratio, gate.
    EXPECT_EQ(Batch("dynamics", "-200,300,80,10,0,0,0,-20,30,1", File("loud.wav")), Destination(v));

    // A preview: the compressor meter shows its gain reduction in red.
    ASSERT_TRUE(App().Settings().WriteInt("KORVI", "LoopPreview", 1));
    bool shot = false;
    ManualPlayback([&](uint64_t played) {
        // Waits until 40*8192 = 327680 bytes have played, so the meter has had signal to react to.
        if (played < 40 * 8192) return true;
        // Gives the meter time to repaint before its pixel at (5, 10) is read.
        Pump(200);
        wxWindow* meter = d.FindWindow(1408);
        wxClientDC dc(meter);
        wxColour c;
        dc.GetPixel(5, 10, &c);
        EXPECT_EQ(wxColour(255, 0, 0), c);
        Screenshot("dynamics-processor.png");
        shot = true;
        // The second Preview click stops playing, and returning false stops the ticker as well.
        Click(d.FindWindow(kIdPreview));  // a second Preview stops it
        return false;
    });
    Click(d.FindWindow(kIdPreview));
    EXPECT_TRUE(shot);
    EXPECT_EQ(engine::kAudioStopped, engine::gAudioState);
    // Close stores no "Default" for this dialog.
    EXPECT_TRUE(d.CloseButton());
    presets::PresetValues stored{};
    EXPECT_FALSE(presets::ReadPresetRecord(Config() + "/KorviPresets.INI", "CompressorSet", "Default", stored));
}

TEST_F(Dialogs, GraphicEqualizerRunsAndLightsItsOverloadLight) {
    test::WriteWave(File("eq.wav"), 2, 44100, test::Noise(2 * 44100, 4, 20000));
    KorviView& v = OpenSource(File("eq.wav"));
    EffectDialog& d = Open(kCmdGraphicEq);
    EXPECT_EQ("Graphic Equalizer", d.GetTitle());
    // Eleven sliders, all starting at 50. The four indexes set below are the ones the test pairs
    // with the four moved slider ids.
    std::vector<int> positions(11, 50);
    // Each pair is a slider id and the position it is set to; an event is sent because SetValue
    // alone does not notify the dialog.
    const int moves[][2] = {{1221, 10}, {1230, 0}, {1232, 90}, {1327, 30}};
    for (const auto& m : moves) {
        auto* s = dynamic_cast<wxSlider*>(d.FindWindow(m[0]));
        ASSERT_NE(nullptr, s);
        s->SetValue(m[1]);
        wxCommandEvent e(wxEVT_SLIDER, m[0]);
        e.SetEventObject(s);
        e.SetInt(m[1]);
        s->GetEventHandler()->ProcessEvent(e);
    }
    positions[0] = 10;
    positions[5] = 0;
    positions[9] = 90;
    positions[10] = 30;
    Click(d.FindWindow(wxID_OK));
    // The run clipped: the light is red until its 1500 ms timer puts it out.
    Pump(50);
    wxClientDC dc(d.FindWindow(1343));
    wxColour c;
    dc.GetPixel(5, 5, &c);
    EXPECT_EQ(wxColour(255, 0, 0), c);
    Screenshot("graphic-equalizer.png");
    // Join gives "10,50,50,50,50,0,50,50,50,90,30".
    EXPECT_EQ(Batch("graphic-eq", Join(positions), File("eq.wav")), Destination(v));
    // 1800 ms is longer than the 1500 ms timer, so the light is grey when it is read again.
    Pump(1800);
    wxClientDC after(d.FindWindow(1343));
    after.GetPixel(5, 5, &c);
    EXPECT_EQ(wxColour(128, 128, 128), c);
    // Reset Levels: every slider back to 50.
    Click(d.FindWindow(1237));
    EXPECT_EQ(50, dynamic_cast<wxSlider*>(d.FindWindow(1221))->GetValue());
}

TEST_F(Dialogs, ReverbRunsAsKorviBatchAndItsCloseBoxStoresDefault) {
    test::WriteWave(File("dry.wav"), 1, 44100, test::Noise(30000, 8, 9000));
    KorviView& v = OpenSource(File("dry.wav"));
    Frame().UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_TRUE(Frame().GetMenuBar()->IsEnabled(ToWxId(kCmdReverb)));
    EffectDialog& d = Open(kCmdReverb);
    Frame().UpdateWindowUI(wxUPDATE_UI_RECURSE);
    // The Reverb item is disabled while its dialog is open.
    EXPECT_FALSE(Frame().GetMenuBar()->IsEnabled(ToWxId(kCmdReverb)));
    EXPECT_EQ("Reverb", d.GetTitle());
    Choose(dynamic_cast<wxRadioButton*>(d.FindWindow(1354)));  // Large
    Choose(dynamic_cast<wxRadioButton*>(d.FindWindow(1369)));  // Warm
    Type(d.Pair(0), "70");                                      // decay
    Type(d.Pair(2), "35");                                      // output mix
    Pump(100);
    Screenshot("reverb.png");
    Click(d.FindWindow(1117));
    // The output mix comes first and the decay second in the batch values, in the opposite order
    // from the pairs they were typed into.
    EXPECT_EQ(Batch("reverb", "35,70,2,1,50", File("dry.wav")), Destination(v));
    // The close box stores "Default"; the Close button would not.
    d.Close();
    Pump(50);
    EXPECT_EQ(nullptr, EffectDialog::Find(kCmdReverb));
    presets::PresetValues stored{};
    ASSERT_TRUE(presets::ReadPresetRecord(Config() + "/KorviPresets.INI", "ReverbSetSet", "Default", stored));
    // The record keeps the mix first and the decay second, the same order the batch uses.
    EXPECT_EQ(35, stored[0]);
    EXPECT_EQ(70, stored[1]);
}

TEST_F(Dialogs, CrossfadeBetweenSourceAndDestinationAndFromTheClipboard) {
    test::WriteWave(File("a.wav"), 1, 22050, test::Noise(22050, 13, 9000));
    test::WriteWave(File("b.wav"), 1, 22050, test::Noise(22050, 14, 9000));
    // The copies let WaveCrossfade make the same blend on its own files, for comparison with the
    // dialog's in-place result in b.wav.
    fs::copy_file(File("a.wav"), File("a2.wav"));
    fs::copy_file(File("b.wav"), File("b2.wav"));
    KorviView& v = OpenSource(File("a.wav"));
    Frame().UpdateWindowUI(wxUPDATE_UI_RECURSE);
    // Crossfade needs a destination, so it is disabled until one is open.
    EXPECT_FALSE(Frame().GetMenuBar()->IsEnabled(ToWxId(kCmdCrossfade)));  // no destination yet
    // Answers the file prompt that opening a destination raises.
    prompter().QueuePath(File("b.wav"));
    Command(kCmdOpenDestination);
    ASSERT_EQ(File("b.wav"), v.Doc().Model().GetDestPath());
    // Both selections are 20000 samples long and are passed unchanged to WaveCrossfade below.
    v.Model().m_source.SetSelection(4000, 24000);
    v.Model().m_dest.SetSelection(10000, 30000);
    EffectDialog& d = Open(kCmdCrossfade);
    EXPECT_EQ("Crossfade (File 1->File2)", d.GetTitle());
    EXPECT_NE(nullptr, d.FindWindow(kIdPreview));
    // Opening levels: File 1 fades out, File 2 in.
    EXPECT_EQ("-100.00", d.Pair(0).Edit()->GetValue());
    EXPECT_EQ("  0.00", d.Pair(1).Edit()->GetValue());
    Type(d.Pair(0), "-6");
    // 0 dB is 100 percent, the fourth level given to WaveCrossfade.
    Type(d.Pair(1), "-100");
    Type(d.Pair(2), "-100");
    Type(d.Pair(3), "0");
    Choose(Find<wxRadioButton>(d, "Log in"));
    Pump(100);
    Screenshot("crossfade.png");
    Click(d.FindWindow(wxID_OK));
    // The same blend made directly: -6 dB is 50 percent, -100 dB is 0, and Log in is curve 3.
    ASSERT_EQ(1, edits::WaveCrossfade(prompter(), File("a2.wav"), File("b2.wav"), 4000, 24000, 10000, 30000, 50, 0,
                                      0, 100, 3, false, nullptr));
    EXPECT_EQ(Bytes(File("b2.wav")), Bytes(File("b.wav")));
    EXPECT_EQ("Do Crossfade", d.FindWindow(wxID_OK)->GetLabel());
    // The Slope setting is written when the crossfade runs.
    EXPECT_EQ(1, App().Settings().ReadInt("CrossFade", "Slope", -1));
    presets::PresetValues stored{};
    ASSERT_TRUE(presets::ReadPresetRecord(Config() + "/KorviPresets.INI", "CrossfadeSetSet", "Default", stored));
    // The stored level is in tenths of a dB: -6 is stored as -60.
    EXPECT_EQ(-60, stored[0]);
    EXPECT_TRUE(d.CloseButton());
    Pump(50);

    // From the clipboard into the active file: no Preview, and it closes itself when done.
    v.Model().m_source.SetSelection(0, 2000);
    Command(kCmdCopy);
    Command(kCmdSelectDestPane);
    v.Model().m_dest.SetSelection(100, 2100);
    const auto before = Bytes(File("b.wav"));
    // Confirms the copy reached the clipboard before Paste Crossfade is used.
    ASSERT_TRUE(v.Edits().PasteEnabled());
    Frame().UpdateWindowUI(wxUPDATE_UI_RECURSE);
    ASSERT_TRUE(Frame().GetMenuBar()->IsEnabled(ToWxId(kCmdPasteCrossfade)));
    // Opened through KindOf as the crossfade kind. The crossfade dialog was closed above, so this
    // finds the new one.
    EffectDialog& c = Open(kCmdPasteCrossfade);
    EXPECT_EQ(nullptr, c.FindWindow(kIdPreview));
    EXPECT_NE(nullptr, Find<wxStaticBox>(c, "File 1: Windows Clipboard"));
    Click(c.FindWindow(wxID_OK));
    Pump(50);
    // When done, the paste crossfade closes itself.
    EXPECT_EQ(nullptr, EffectDialog::Find(kCmdCrossfade));
    EXPECT_NE(before, Bytes(File("b.wav")));
    // The paste left exactly one undo entry.
    EXPECT_EQ(1u, v.Doc().Model().m_undo.MenuTexts().size());
}

TEST_F(Dialogs, MakeWavesOpensItsSignalAsTheSourceOfANewWindow) {
    const size_t windows = App().Docs()->GetDocumentsVector().size();
    int round = 0;
    // The driver stands in for showing the modal dialog. It fills the fields, presses OK, and
    // returns the code that OnOk leaves.
    SetDialogDriver([&](wxDialog& dialog) {
        auto& d = dynamic_cast<MakeWavesDialog&>(dialog);
        EXPECT_EQ("Make Waves", d.GetTitle());
        EXPECT_FALSE(d.StopFrequency()->IsEnabled());
        d.Frequency()->SetValue("440");
        d.Length()->SetValue("0.5");
        // The first round's -120 is outside 0..-96, so OnOk refuses it; the second round's -6 is
        // accepted.
        d.Amplitude()->SetValue(round++ == 0 ? "-120" : "-6");  // first out of range: stays open
        Check(d.Sweep(), true);
        EXPECT_TRUE(d.StopFrequency()->IsEnabled());
        d.StopFrequency()->SetValue("880");
        Pump(100);
        if (round == 2) Screenshot("make-waves.png");
        // wxID_NONE is preset, so a refused OnOk leaves a code the command does not treat as
        // accepted.
        d.SetReturnCode(wxID_NONE);
        d.OnOk();
        return d.GetReturnCode();
    });
    // The refusal leaves the window count unchanged and reports the allowed range in its message.
    Command(kCmdMakeWaves);  // refused: the dialog would stay open
    EXPECT_EQ(windows, App().Docs()->GetDocumentsVector().size());
    ASSERT_FALSE(prompter().Messages().empty());
    EXPECT_NE(std::string::npos, prompter().Messages().back().text.find("Amplitude (0 to -96)"));
    Command(kCmdMakeWaves);
    Pump(200);
    ASSERT_EQ(windows + 1, App().Docs()->GetDocumentsVector().size());
    KorviView* v = Frame().ActiveView();
    ASSERT_NE(nullptr, v);
    std::string log;
    // The same tone made by the batch must match, byte for byte, the new window's file.
    ASSERT_EQ(0, test::RunBatch("make-waves --freq 440 --length 0.5 --amp -6 --sweep 880 " +
                                    test::ShellQuote(File("w.wav")),
                                test::BatchSetting{}, &log))
        << log;
    EXPECT_EQ(Bytes(File("w.wav")), Bytes(v->Doc().Model().GetPathName()));
}

TEST_F(Dialogs, MarkSilencePutsItsMarkersInTheSourcePaneBesideTheOldOnes) {
    // Loud, 4 s quiet, loud, 5 s quiet, loud (mono, 11025 Hz).
    std::vector<int16_t> s;
    // A square wave with a period of 50 samples at ±8000; 11025 samples make one second.
    auto loud = [&](double seconds) {
        for (int i = 0; i < seconds * 11025; ++i) s.push_back(static_cast<int16_t>(i % 50 < 25 ? 8000 : -8000));
    };
    // Appends zeros for the given number of seconds.
    auto quiet = [&](double seconds) { s.insert(s.end(), static_cast<size_t>(seconds * 11025), 0); };
    loud(1);
    quiet(4);
    loud(1);
    quiet(5);
    loud(1);
    test::WriteWave(File("side.wav"), 1, 11025, s);
    KorviView& v = OpenSource(File("side.wav"));
    auto& pane = v.Model().m_source;
    // An existing marker at 2000, which the run must leave in place with its label.
    ASSERT_TRUE(pane.AddMarker(2000));
    const std::string oldLabel = pane.Markers()[0].label;
    SetDialogDriver([&](wxDialog& dialog) {
        auto& d = dynamic_cast<MarkSilenceDialog&>(dialog);
        EXPECT_EQ("Find and Mark silence", d.GetTitle());
        Type(d.Threshold(), "-30");
        Type(d.Interval(), "2.5");
        Pump(100);
        Screenshot("mark-silence.png");
        return wxID_OK;
    });
    // Answers No to the question of whether the old markers should be cleared.
    prompter().QueueAnswer(platform::Answer::No);  // keep the old marker
    Command(kCmdFindSilence);
    std::string out;
    test::BatchSetting setting;
    setting.configDir = Config();
    // 2.5 s reaches the batch as 25, in tenths of a second, as it does in the stored Length below.
    ASSERT_EQ(0, test::RunBatch("apply mark-silence --values -30,25 " + test::ShellQuote(File("side.wav")), setting,
                                &out))
        << out;
    std::vector<uint32_t> expected = {2000};
    std::istringstream lines(out);
    // The batch prints one position per line; only lines that start with a digit are taken as
    // markers.
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0])))
            expected.push_back(static_cast<uint32_t>(std::stoul(line)));
    // The old marker plus one for each of the 4 s and 5 s quiet stretches, both longer than 2.5 s.
    ASSERT_EQ(3u, expected.size()) << out;
    std::vector<uint32_t> got;
    for (const auto& m : pane.Markers()) got.push_back(m.position);
    EXPECT_EQ(expected, got);
    EXPECT_EQ(oldLabel, pane.Markers()[0].label);
    // The first new marker is labelled "1".
    EXPECT_EQ("1", pane.Markers()[1].label);
    EXPECT_EQ(-30, App().Settings().ReadInt("MarkSilence", "Thresh", 0));
    EXPECT_EQ(25, App().Settings().ReadInt("MarkSilence", "Length", 0));
}

TEST_F(Dialogs, TheProgressWindowShowsTheRunAndItsCancelKeepsWhatWasWritten) {
    // 90 s of stereo noise, long enough for the progress window to appear.
    test::WriteWave(File("long.wav"), 2, 44100, test::Noise(2 * 44100 * 90, 2, 9000));
    KorviView& v = OpenSource(File("long.wav"));
    // Slow enough for the window's 1200 ms tick.
    EffectDialog& d = Open(kCmdHarmonicReject);
    bool seen = false;
    wxTimer look;
    // Polls every 20 ms. It acts once, after the progress window exists and the run has reached 5
    // percent.
    look.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        ProgressWindow* p = CurrentProgressWindow();
        if (seen || !p || !p->Dialog() || engine::ProgressPercent() < 5) return;
        seen = true;
        look.Stop();
        // Before Tick the text still reads "0%"; Tick brings the bar up to the engine's percent.
        EXPECT_EQ("0%", p->Dialog()->PercentText());
        p->Dialog()->Tick();
        EXPECT_GE(p->Dialog()->BarPosition(), 5);
        EXPECT_EQ("Mirel Progress", p->Dialog()->GetTitle());
        // Control 1001 shows 44100*90 = 3969000.
        EXPECT_EQ(std::to_string(44100 * 90), std::string(p->Dialog()->FindWindow(1001)->GetLabel().utf8_str()));
        EXPECT_EQ(wxString::Format("%d%%", p->Model().BarPosition()), p->Dialog()->PercentText());
        Screenshot("progress.png");
        Click(p->Dialog()->FindWindow(wxID_CANCEL));
    });
    look.Start(20);
    // Returns after the timer's Cancel has ended the run.
    Click(d.FindWindow(1117));
    EXPECT_TRUE(seen);
    EXPECT_EQ(nullptr, CurrentProgressWindow());
    const auto w = test::ParseWave(v.Doc().Model().GetDestPath());
    ASSERT_TRUE(w.ok);
    EXPECT_GT(w.samples.size(), 0u);
    // Cancelling kept a partial file of fewer than 7938000 samples, with a header whose data size
    // equals the samples it holds times 2 bytes.
    EXPECT_LT(w.samples.size(), 2u * 44100 * 90);
    EXPECT_EQ(w.dataSize, w.samples.size() * 2);
}

// The window's close box during the dialog's own run only stops the run; a
// close that cannot be refused (the program quitting) takes the dialog away
// once the run has returned, and the run's model with it.
TEST_F(Dialogs, ClosingADialogInItsOwnRunStopsTheRunAndLeavesNothingBehind) {
    test::WriteWave(File("long.wav"), 2, 44100, test::Noise(2 * 44100 * 60, 21, 9000));
    KorviView& v = OpenSource(File("long.wav"));
    // false uses the close box, which only stops the run; true is a close that cannot be refused.
    for (bool force : {false, true}) {
        SCOPED_TRACE(force);
        EffectDialog* d = &Open(kCmdHarmonicReject);
        // A weak_ptr lets the test see whether the model was destroyed without keeping it alive
        // itself.
        std::weak_ptr<engine::SettingsModel> model = d->Controller().SharedModel();
        bool closed = false;
        wxTimer during;
        // Closes the dialog once, from inside its own run, after 3 percent of the run.
        during.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (closed || engine::ProgressPercent() < 3) return;
            closed = true;
            during.Stop();
            d->Close(force);
        });
        during.Start(5);
        Click(d->FindWindow(1117));
        EXPECT_TRUE(closed);
        EXPECT_FALSE(engine::gRun.completed);  // cancelled
        EXPECT_EQ(0, engine::gRun.busy);
        const auto w = test::ParseWave(v.Doc().Model().GetDestPath());
        ASSERT_TRUE(w.ok);
        EXPECT_LT(w.samples.size(), 2u * 44100 * 60);
        Pump(100);
        // A forced close leaves no dialog, no open kinds, and a destroyed model.
        if (force) {
            EXPECT_EQ(nullptr, EffectDialog::Find(kCmdHarmonicReject));
            EXPECT_TRUE(DialogController::OpenKinds().empty());
            EXPECT_TRUE(model.expired());
        } else {
            // The dialog survived, so it is closed here before the next round opens a fresh one.
            ASSERT_EQ(d, EffectDialog::Find(kCmdHarmonicReject));
            EXPECT_TRUE(d->CloseButton());
            Pump(50);
        }
    }
}

TEST_F(Dialogs, ARunIntoAFullDiskShowsTheEnginesMessageAndTheWindowGoesOn) {
    // A 64 KiB size-limited file system, far smaller than the output.
    test::TmpfsMount disk(File("small"), 64 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << "needs root for a size-limited file system";
    test::WriteWave(File("big.wav"), 2, 44100, test::Noise(2 * 44100, 6, 9000));  // 350 KB
    KorviView& v = OpenSource(File("big.wav"));
    // The destination is put on the small disk.
    prompter().QueuePath(disk.File("out.wav"));
    Command(kCmdOpenDestination);
    EffectDialog& d = Open(kCmdLowPass);
    // Clears earlier messages, so the last message is the failed run's.
    prompter().Clear();
    Click(d.FindWindow(1117));
    ASSERT_FALSE(prompter().Messages().empty());
    EXPECT_EQ("Cannot write output WAVE file", prompter().Messages().back().text);
    EXPECT_EQ("Korvi32", prompter().Messages().back().caption);
    EXPECT_EQ(0, engine::gRun.busy);
    // The failure leaves no run busy or running.
    EXPECT_FALSE(App().Running());
    // The window and the dialog go on: the next run, to a disk with room, works.
    prompter().QueuePath(File("roomy.wav"));
    Command(kCmdOpenDestination);
    Click(d.FindWindow(1117));
    // The first value is 1000, and the second is taken from the dialog.
    EXPECT_EQ(Batch("lowpass", "1000," + std::to_string(d.Pair(1).Value()) + ",0", File("big.wav")),
              Bytes(File("roomy.wav")));
    Command(kCmdSelectAll);
    // Select All reaches the active pane's full length, so the window still works.
    EXPECT_EQ(v.Model().ActivePane().DataLength(), v.Model().ActivePane().SelEnd());
}

}  // namespace
}  // namespace korvi::gui
