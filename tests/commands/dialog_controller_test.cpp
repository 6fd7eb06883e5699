// The effect dialogs' common behaviour without a window: runs and previews
// through the real engine and a virtual output device, the preset row on a
// real presets file, Close, and a dialog that goes away in its own run.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "audio/playback.h"
#include "audio/virtual_device.h"
#include "commands/command_table.h"
#include "commands/dialog_controller.h"
#include "effects/graphic_eq.h"
#include "engine/audio_state.h"
#include "engine/run_filter.h"
#include "operations/operation_table.h"
#include "platform/event_loop.h"
#include "platform/prompter.h"
#include "platform/settings.h"
#include "presets/preset_store.h"
#include "restoration/classic_filters.h"
#include "restoration/conversion.h"
#include "support/globals.h"
#include "support/test_support.h"
#include "wavefile/block_stream.h"

namespace korvi::commands {
namespace {

using engine::gRun;

// The window's run command over a source/destination pair, as the view does it.
class FileTarget final : public RunTarget {
public:
    // Arguments of one RunOperation call, plus gRun's bypass and keepResidue as they stood on
    // entry, so a test can prove the controller set them before calling.
    struct Call {
        int type;
        bool preview;
        int mode;
        engine::RunParams params;
        int bypass;
        int keepResidue;
    };
    FileTarget(engine::Services& services, std::string source, std::string destination)
        : services_(services), source_(std::move(source)), destination_(std::move(destination)) {}
    // Tests clear available to act as a window that is gone; the controller must then make no
    // RunOperation call.
    bool Available() const override { return available; }
    int SourceChannels() const override { return channels; }
    void RunOperation(int type, bool preview, int mode, const engine::RunParams& params,
                      engine::SettingsModel* model) override {
        calls.push_back({type, preview, mode, params, gRun.bypass, gRun.keepResidue});
        engine::RunRequest r;
        r.type = type;
        r.preview = preview;
        r.channelMode = mode;
        r.params = params;
        r.source = source_;
        r.destination = destination_;
        r.model = model;
        // Each call runs the real engine on the files. Results are appended when a run returns, so
        // a nested run's result comes before the outer one's.
        results.push_back(engine::RunOperationOnFiles(services_, r));
    }
    bool available = true;
    int channels = 1;
    std::vector<Call> calls;
    std::vector<int> results;

private:
    // Held by reference, so the fixture's Services must outlive the target.
    engine::Services& services_;
    std::string source_, destination_;
};

// Members are built in declaration order, and the constructor relies on it: dir_ exists before
// settings_ opens its file, and loop_, prompter_ and settings_ exist before services_ and target_
// bind to them.
class Controller : public ::testing::Test {
protected:
    Controller()
        : settings_(dir_.File("korvi.ini")),
          services_{loop_, prompter_, settings_},
          target_(services_, dir_.File("src.wav"), dir_.File("dst.wav")) {
        // Globals are reset and operations registered before the virtual backend is installed, so
        // each test starts from the same engine state.
        test::ResetGlobals();
        operations::RegisterProgramOperations();
        audio::InstallAudio(&backend_);
        audio::SetOutputDevice(0);
        audio::SetPreviewBufferCount(7);
        audio::SetPreviewLoopOverride(-1);
        EXPECT_TRUE(settings_.WriteInt("KORVI", "LoopPreview", 1));
        // One second of mono 44100 Hz samples, all 1000.
        test::WriteWave(dir_.File("src.wav"), 1, 44100, std::vector<int16_t>(44100, 1000));
    }
    // Output is stopped and the backend uninstalled in the body, while backend_ still exists;
    // members are destroyed only after the body.
    ~Controller() override {
        audio::StopOutput();
        audio::SetPreviewLoopOverride(-1);
        audio::InstallAudio(nullptr);
        test::ResetGlobals();
    }
    // Each controller uses the temporary presets file. storesDefault chooses whether an idle Close
    // writes a Default record.
    std::unique_ptr<DialogController> Make(std::shared_ptr<engine::SettingsModel> model, int kind,
                                           bool storesDefault = true) {
        DialogController::Options o;
        o.kind = kind;
        o.storesDefault = storesDefault;
        o.presetsFile = PresetsFile();
        return std::make_unique<DialogController>(std::move(model), target_, prompter_, o);
    }
    std::string PresetsFile() const { return dir_.File("KorviPresets.INI"); }
    // Runs f from the engine's own pump once the preview plays.
    void WhenPlaying(std::function<void()> f) {
        step_ = [this, f] {
            if (engine::gAudioState == engine::kAudioPlaying && backend_.LastOutput() &&
                backend_.LastOutput()->Bytes().size() >= 8192) {
                f();
                return;
            }
            loop_.Post(step_);
        };
        loop_.Post(step_);
    }

    test::TempDir dir_;
    platform::QueueEventLoop loop_;
    platform::ScriptedPrompter prompter_;
    platform::IniFile settings_;
    engine::Services services_;
    audio::VirtualBackend backend_;
    FileTarget target_;
    std::function<void()> step_;
};

// Bypass and keep residue are set on the controller. Run must then pass the conversion as
// kOpConvert, with the model's left gain of -60 as the first param.
TEST_F(Controller, RunHandsTheModelToTheWindowWithBypassAndKeepResidueSetFirst) {
    auto conv = std::make_shared<restoration::ConversionModel>();
    auto c = Make(conv, kCmdFileConversions);
    c->Open();
    conv->SelectRadio(restoration::ConversionModel::RadioForType(engine::kMonoToStereo));
    conv->SetLeftGain(-60);
    c->SetBypass(true);
    c->SetKeepResidue(true);
    c->Run();
    ASSERT_EQ(1u, target_.calls.size());
    const auto& call = target_.calls[0];
    EXPECT_EQ(engine::kOpConvert, call.type);
    EXPECT_FALSE(call.preview);
    // The conversion's own type is the channel mode, whatever the source.
    EXPECT_EQ(engine::kMonoToStereo, call.mode);
    EXPECT_EQ(-60, call.params[0]);
    EXPECT_EQ(1, call.bypass);
    EXPECT_EQ(1, call.keepResidue);
    EXPECT_EQ(engine::kRunOk, target_.results[0]);
    // Bypassed: both channels carry the input.
    const auto out = test::ParseWave(dir_.File("dst.wav"));
    EXPECT_EQ(2, out.channels);
    // The 44100 mono samples become 2 × 44100 interleaved samples.
    EXPECT_EQ(std::vector<int16_t>(2 * 44100, 1000), out.samples);

    // Other dialogs pass 3 for a stereo file and 0 for a mono one.
    auto low = Make(std::make_shared<restoration::FilterSettings>(engine::kOpLowPass), kCmdLowPass);
    target_.channels = 2;
    low->Run();
    EXPECT_EQ(engine::kStereoToStereo, target_.calls.back().mode);
    // Without a window nothing runs.
    target_.available = false;
    low->Run();
    // Still two calls: the unavailable target received none.
    EXPECT_EQ(2u, target_.calls.size());
}

// The inner Preview fires while the outer one plays. The inner press stops playback and returns
// refused, then the outer run ends OK. Only one virtual output was opened, and the engine is left
// stopped and not busy.
TEST_F(Controller, ASecondPreviewStopsTheFirstAndStartsNothing) {
    auto c = Make(std::make_shared<restoration::FilterSettings>(engine::kOpLowPass), kCmdLowPass);
    c->Open();
    bool previewingInside = false;
    WhenPlaying([&] {
        previewingInside = c->Previewing();
        c->Preview();
    });
    c->Preview();
    EXPECT_TRUE(previewingInside);
    EXPECT_FALSE(c->Previewing());
    EXPECT_FALSE(c->Running());
    // The inner call returns first, so its result is appended first.
    ASSERT_EQ(2u, target_.results.size());
    EXPECT_EQ(engine::kRunRefused, target_.results[0]);  // the inner press only stopped
    EXPECT_EQ(engine::kRunOk, target_.results[1]);
    EXPECT_EQ(1u, backend_.Outputs().size());
    EXPECT_EQ(engine::kAudioStopped, engine::gAudioState);
    EXPECT_EQ(0, gRun.busy);
}

TEST_F(Controller, ChangesAndPresetsReachOnlyThisDialogsRunningPreview) {
    auto filter = std::make_shared<restoration::FilterSettings>(engine::kOpLowPass);
    auto c = Make(filter, kCmdLowPass);
    c->Open();
    // A preset to select later: 500 Hz, slope 2.
    {
        prompter_.QueueText("Soft");
        filter->first = 500;
        filter->second = 2000;
        filter->slope = 2;
        ASSERT_TRUE(c->SavePreset());
        filter->first = 1000;
        filter->slope = 0;
    }
    // Idle: nothing goes to the engine.
    gRun.paramsChanged = 0;
    filter->first = 3000;
    c->ValuesChanged();
    EXPECT_EQ(0, gRun.paramsChanged);

    engine::RunParams duringSlider{}, duringPreset{};
    int changedSlider = 0, changedPreset = 0;
    WhenPlaying([&] {
        gRun.paramsChanged = 0;
        filter->first = 4000;
        c->ValuesChanged();
        duringSlider = gRun.params;
        changedSlider = gRun.paramsChanged;
        gRun.paramsChanged = 0;
        c->SelectPreset(c->Presets().Find("Soft"));
        duringPreset = gRun.params;
        changedPreset = gRun.paramsChanged;
        c->Close();  // only stops the preview
    });
    c->Preview();
    EXPECT_EQ(1, changedSlider);
    // The live params hold slope first and the cutoff second: slope 0 and 4000 here, then the
    // preset's 2 and 500.
    EXPECT_EQ(0, duringSlider[0]);
    EXPECT_EQ(4000, duringSlider[1]);
    EXPECT_EQ(1, changedPreset);
    EXPECT_EQ(2, duringPreset[0]);
    EXPECT_EQ(500, duringPreset[1]);
    // Selecting the preset also loaded it into the model.
    EXPECT_EQ(500, filter->first);
    EXPECT_EQ(engine::kAudioStopped, engine::gAudioState);
    // The Close during the preview wrote nothing.
    presets::PresetValues v{};
    EXPECT_FALSE(presets::ReadPresetRecord(PresetsFile(), "LowPassSet", "Default", v));
    // Idle, Close stores "Default" with the values shown.
    EXPECT_EQ(DialogController::CloseResult::Closed, c->Close());
    ASSERT_TRUE(presets::ReadPresetRecord(PresetsFile(), "LowPassSet", "Default", v));
    // The stored record lists first, second and slope in that order: 500, 2000 and 2.
    EXPECT_EQ(500, v[0]);
    EXPECT_EQ(2000, v[1]);
    EXPECT_EQ(2, v[2]);
}

// Three cases: idle with storesDefault writes the record and closes; idle without it closes and
// writes nothing; busy asks the stream to cancel and writes nothing.
TEST_F(Controller, CloseStoresDefaultOnlyWhenIdleAndOnlyForDialogsThatDo) {
    const struct {
        bool storesDefault;
        bool busy;
        DialogController::CloseResult result;
        bool stored;
    } cases[] = {
        {true, false, DialogController::CloseResult::Closed, true},
        {false, false, DialogController::CloseResult::Closed, false},
        {true, true, DialogController::CloseResult::CancelRequested, false},
    };
    for (const auto& k : cases) {
        // The presets file is removed, so any record found can only come from this case's Close.
        std::remove(PresetsFile().c_str());
        auto eq = std::make_shared<effects::GraphicEqModel>();
        auto c = Make(eq, kCmdGraphicEq, k.storesDefault);
        c->Open();
        eq->SetPosition(3, 10);
        wavefile::gStream.cancel = 0;
        // A run is marked in progress through gRun.busy alone, then cleared after Close.
        gRun.busy = k.busy ? 1 : 0;
        EXPECT_EQ(k.result, c->Close());
        EXPECT_EQ(k.busy ? 1 : 0, wavefile::gStream.cancel);
        gRun.busy = 0;
        presets::PresetValues v{};
        EXPECT_EQ(k.stored, presets::ReadPresetRecord(PresetsFile(), "EQSet", "Default", v));
        if (k.stored) {
            // The slider set to 10 at position 3 comes back as value 3 of the record.
            EXPECT_EQ(10, v[3]);
        }
    }
}

// Two controllers are registered by kind; the first is built for the LowPass command around a
// notch model. While they live, Find and OpenKinds see them, and the shared filter dialog greys
// Median but not Averaging. When the scope ends, destruction removes both.
TEST_F(Controller, OneDialogPerKindAndDeletedPresetsLoadTheNextSelection) {
    {
        auto a = Make(std::make_shared<restoration::FilterSettings>(engine::kOpNotch), kCmdLowPass);
        auto b = Make(std::make_shared<effects::GraphicEqModel>(), kCmdGraphicEq);
        EXPECT_EQ(a.get(), DialogController::Find(kCmdLowPass));
        EXPECT_EQ((std::set<int>{kCmdLowPass, kCmdGraphicEq}), DialogController::OpenKinds());
        // The open filter dialog greys the filters that share it.
        CommandState s;
        s.hasDocument = true;
        s.openDialogs = DialogController::OpenKinds();
        EXPECT_FALSE(IsEnabled(*FindCommand(kCmdMedian), s));
        EXPECT_TRUE(IsEnabled(*FindCommand(kCmdAveraging), s));

        auto notch = std::static_pointer_cast<restoration::FilterSettings>(a->SharedModel());
        a->Open();
        notch->first = 700;
        notch->second = 50;
        prompter_.QueueText("A");
        ASSERT_TRUE(a->SavePreset());
        // Deleting "A" selects the first entry left, "Default", and loads it.
        prompter_.QueueAnswer(platform::Answer::Yes);
        ASSERT_TRUE(a->DeletePreset());
        EXPECT_EQ("Default", a->Presets().CurrentText());
        // No "Default" entry in the file: the fallback values of a selection.
        EXPECT_EQ(1000, notch->first);
        EXPECT_EQ(200, notch->second);
    }
    EXPECT_EQ(nullptr, DialogController::Find(kCmdLowPass));
    EXPECT_TRUE(DialogController::OpenKinds().empty());
}

// Each round destroys the controller from the loop while its own Run or Preview is still in
// progress. The run must keep the model alive to its end and release it afterwards. It must also
// report its state change only once, end cancelled and leave gRun not busy.
TEST_F(Controller, ADialogDestroyedInItsOwnRunLeavesTheRunItsModelAndNothingDangling) {
    // Ten seconds of source, so the run is still going when the posted destroy runs.
    test::WriteWave(dir_.File("src.wav"), 1, 44100, std::vector<int16_t>(10 * 44100, 1000));
    auto eq = std::make_shared<effects::GraphicEqModel>();
    std::weak_ptr<engine::SettingsModel> watch = eq;
    auto c = Make(eq, kCmdGraphicEq);
    c->Open();
    // From here the controller holds the only strong reference, which watch observes.
    eq.reset();  // the dialog's widgets hold it only through the controller
    bool modelAliveAfterDestroy = false;
    int runState = 0;
    c->SetOnRunStateChanged([&] { ++runState; });
    for (bool preview : {false, true}) {
        if (preview) {
            // The first controller was destroyed, so the preview round builds a new one and
            // watches its model.
            c = Make(std::make_shared<effects::GraphicEqModel>(), kCmdGraphicEq);
            watch = c->SharedModel();
            c->SetOnRunStateChanged([&] { ++runState; });
        }
        runState = 0;
        auto destroy = [&] {
            c.reset();
            modelAliveAfterDestroy = !watch.expired();
        };
        if (preview) {
            WhenPlaying(destroy);
        } else {
            loop_.Post(destroy);
        }
        // The call goes through a raw pointer taken first, because c is reset inside the call.
        DialogController* raw = c.get();
        preview ? raw->Preview() : raw->Run();
        EXPECT_EQ(nullptr, DialogController::Find(kCmdGraphicEq)) << preview;
        EXPECT_TRUE(modelAliveAfterDestroy) << preview;
        EXPECT_TRUE(watch.expired()) << preview;  // gone with the run
        EXPECT_EQ(1, runState) << preview;        // the end of the run was not reported to a dead dialog
        EXPECT_FALSE(gRun.completed) << preview;  // cancelled
        EXPECT_EQ(0, gRun.busy);
    }
    EXPECT_EQ(engine::kAudioStopped, engine::gAudioState);
}

}  // namespace
}  // namespace korvi::commands
