// The work of the in-process fault cases, done in a child: this test program
// started again under fiu-run with KORVI_FAULT_CHILD naming the action, in the
// work folder. Messages go to standard output as "MESSAGE caption: text"; the
// exit status is 0 when the action succeeded.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>

#include "document/doc_fixture.h"
#include "audio/playback.h"
#include "audio/recorder.h"
#include "audio/virtual_device.h"
#include "document/undo_journal.h"
#include "engine/audio_state.h"
#include "engine/run_state.h"
#include "platform/event_loop.h"
#include "edits/file_ops.h"
#include "platform/settings.h"
#include "presets/preset_store.h"

namespace korvi::document {
namespace {

// As both programs do: a file-size limit fails the write instead of ending
// the program. From the start, before the fixture writes anything.
const bool kIgnoresFileSizeSignal = std::getenv("KORVI_FAULT_CHILD") && std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR;

std::string Here(const std::string& name) { return std::filesystem::absolute(name).string(); }

class FaultChild : public DocFixture {
public:
    void SetUp() override {
        DocFixture::SetUp();
        SetTempDirectory("tmp");
        // Absolute: the settings library takes a relative name from the home folder.
        presets::SetPresetsFilePath(Here("KorviPresets.INI"));
    }
    bool Crossfade() {
        return edits::WaveCrossfade(prompter, "a.wav", "b.wav", 0, 0, 1000, 0, 0, 100, 100, 0, edits::kFadeLinear,
                                    false, nullptr) == edits::kEditOk;
    }
    bool Gain() { return edits::WaveGainRange(prompter, "b.wav", 0, 6000, 2.0, 0.5, 1, 0, 0) == edits::kEditOk; }
    // A gain recorded in the journal, then undone.
    bool Undo() {
        CUndoJournal j(10);
        if (!j.Record(prompter, kUndoGainChange, 0, 6000, 0, "b.wav")) return false;
        if (!Gain()) return false;
        return j.Undo(prompter, 0);
    }
    // A reversed source in a temporary destination, saved under a name.
    bool SaveAs() {
        doc = std::make_unique<CMirelDoc>(host);
        if (!doc->OnOpenDocument("a.wav")) return false;
        view = std::make_unique<view::CWaveView>(*doc, prompter, settings);
        if (!view->OnInitialUpdate()) return false;
        edit = std::make_unique<EditCommands>(*doc, *view, settings);
        edit->ReverseFile();
        if (doc->m_bDestIsTemp != 1) return false;
        prompter.QueuePath(std::string("out.wav"));
        doc->OnSaveDestinationAs();
        const bool saved = doc->GetDestPath() == "out.wav" && doc->m_bDestIsTemp == 0;
        Close();
        return saved;
    }
    bool Preset() {
        presets::PresetStore store(prompter, Here("KorviPresets.INI"));
        store.SetSection("EQ");
        presets::PresetList combo;
        store.FillCombo(combo);
        prompter.QueueText(std::string("Mine"));
        return store.SavePreset(combo, {1200, 200, 1, -5, 0, 7, 0, 0, 0, 9, -11}) == 0;
    }
    // Five buffers from a virtual input device into a new file.
    bool Record() {
        audio::VirtualBackend backend;
        backend.Config().signal = [](uint64_t i) { return static_cast<int16_t>(i * 7 + 3); };
        platform::QueueEventLoop loop;
        engine::Services services{loop, prompter, settings};
        audio::InstallAudio(&backend);
        audio::SetInputDevice(0);
        engine::gAudioState = engine::kAudioRecording;
        bool ok = audio::StartRecording(services, Here("rec.wav"), audio::RecordFormat(0, 1, 0), audio::kRecordNew) == 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (ok && audio::RecordingOpen() && audio::RecordedBytes() < 5 * 8192 &&
               std::chrono::steady_clock::now() < until)
            (void)loop.DispatchOneFor(std::chrono::milliseconds(20));
        ok = ok && audio::RecordingOpen();
        audio::StopRecording();
        loop.DrainPending();
        engine::gAudioState = engine::kAudioStopped;
        audio::InstallAudio(nullptr);
        return ok && prompter.Messages().empty();
    }
    bool Setting() {
        platform::IniFile ini(Here("cfg/korvi.ini"));
        return ini.WriteString("Settings", "Nudge", "7") && ini.WriteInt("KORVI", "LoopPreview", 0);
    }
};

TEST_F(FaultChild, Run) {
    const char* action = std::getenv("KORVI_FAULT_CHILD");
    if (!action) GTEST_SKIP() << "started by the fault tests only";
    const std::map<std::string, std::function<bool()>> actions = {
        {"crossfade", [this] { return Crossfade(); }}, {"gain", [this] { return Gain(); }},
        {"undo", [this] { return Undo(); }},           {"save-as", [this] { return SaveAs(); }},
        {"preset", [this] { return Preset(); }},       {"setting", [this] { return Setting(); }},
        {"record", [this] { return Record(); }},
    };
    const auto it = actions.find(action);
    ASSERT_NE(it, actions.end()) << action;
    const bool ok = it->second();
    for (const auto& m : prompter.Messages()) std::printf("MESSAGE %s: %s\n", m.caption.c_str(), m.text.c_str());
    std::fflush(stdout);
    Close();
    std::exit(ok ? 0 : 1);
}

}  // namespace
}  // namespace korvi::document
