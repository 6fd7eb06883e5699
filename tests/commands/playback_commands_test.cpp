#include "commands/playback_commands.h"

#include <gtest/gtest.h>

#include "audio/playback.h"
#include "audio/virtual_device.h"
#include "document/doc_fixture.h"
#include "engine/audio_state.h"
#include "engine/run_state.h"
#include "platform/event_loop.h"
#include "support/globals.h"

namespace korvi::commands {
namespace {

using engine::gAudioState;
using engine::kAudioPaused;
using engine::kAudioPlaying;
using engine::kAudioStopped;

// A mono file of 20,000 samples (40,000 data bytes after a 44-byte header),
// played on a device that plays only what the test lets it.
class Transport : public document::DocFixture {
protected:
    void SetUp() override {
        DocFixture::SetUp();
        test::ResetGlobals();
        backend.Config().pace = audio::Pace::Manual;
        audio::InstallAudio(&backend);
        audio::SetOutputDevice(0);
        samples = test::Noise(20000, 5);
        test::WriteWave(dir.File("t.wav"), 1, 8000, samples);
        Open(dir.File("t.wav"));
        play = std::make_unique<PlaybackCommands>(*doc, *view, services);
    }
    void TearDown() override {
        audio::StopOutput();
        play.reset();
        DocFixture::TearDown();
        audio::InstallAudio(nullptr);
        test::ResetGlobals();
    }
    // Lets the device play everything queued, then handles what it says.
    void PlayOut() {
        for (int i = 0; i < 100 && gAudioState != kAudioStopped; ++i) {
            backend.Consume(1 << 20);
            loop.DrainPending();
        }
    }
    // The data bytes [a, b) of the file.
    std::vector<uint8_t> Data(size_t a, size_t b) const {
        const auto file = test::ReadAll(dir.File("t.wav"));
        return std::vector<uint8_t>(file.begin() + 44 + static_cast<long>(a), file.begin() + 44 + static_cast<long>(b));
    }
    size_t Opened() const { return backend.Outputs().size(); }

    audio::VirtualBackend backend;
    platform::QueueEventLoop loop;
    engine::Services services{loop, prompter, settings};
    std::vector<int16_t> samples;
    std::unique_ptr<PlaybackCommands> play;
};

TEST_F(Transport, SpaceTogglesAndEnterOnlyPauses) {
    Pane().SetSelection(1000, 3000);
    EXPECT_TRUE(play->PlayStopToggle());
    EXPECT_EQ(kAudioPlaying, gAudioState);
    play->PauseKey();
    EXPECT_EQ(kAudioPaused, gAudioState);
    play->PauseKey();  // Enter never resumes
    EXPECT_EQ(kAudioPaused, gAudioState);
    EXPECT_FALSE(play->PlayStopToggle());  // Space resumes the same playback
    EXPECT_EQ(kAudioPlaying, gAudioState);
    EXPECT_EQ(1u, Opened());
    doc->m_bLoopPlay = 1;
    EXPECT_FALSE(play->PlayStopToggle());  // and stops it, looping or not
    EXPECT_EQ(kAudioStopped, gAudioState);
    EXPECT_EQ(0, doc->m_bLoopPlay);
    play->PauseKey();
    EXPECT_EQ(kAudioStopped, gAudioState);

    // Pause File toggles; Play plays the selection to its end.
    EXPECT_TRUE(play->Play());
    play->Pause();
    EXPECT_EQ(kAudioPaused, gAudioState);
    play->Pause();
    EXPECT_EQ(kAudioPlaying, gAudioState);
    PlayOut();
    EXPECT_EQ(Data(1000, 3000), backend.LastOutput()->Bytes());
    // A selection of one frame plays from there to the end of the data.
    Pane().SetSelection(39000, 39002);
    EXPECT_TRUE(play->Play());
    PlayOut();
    EXPECT_EQ(Data(39000, 40000), backend.LastOutput()->Bytes());
}

TEST_F(Transport, PlayLoopedStartsAgainWhenFoundStoppedUntilSwitchedOffOrStopped) {
    Pane().SetSelection(0, 4000);
    EXPECT_TRUE(play->PlayLooped());
    EXPECT_EQ(1, doc->m_bLoopPlay);
    PlayOut();
    EXPECT_TRUE(play->RestartLoopIfStopped());
    EXPECT_EQ(2u, Opened());
    EXPECT_FALSE(play->RestartLoopIfStopped());  // still playing: nothing new
    EXPECT_EQ(2u, Opened());
    EXPECT_FALSE(play->PlayLooped());  // off: stops
    EXPECT_EQ(0, doc->m_bLoopPlay);
    EXPECT_EQ(kAudioStopped, gAudioState);
    EXPECT_FALSE(play->RestartLoopIfStopped());

    // Stop ends a loop for good.
    EXPECT_TRUE(play->PlayLooped());
    play->Stop();
    EXPECT_EQ(0, doc->m_bLoopPlay);
    EXPECT_FALSE(play->RestartLoopIfStopped());
    EXPECT_EQ(3u, Opened());
}

TEST_F(Transport, PlayFromHereAndWithinMarkers) {
    Pane().SetRightClickPosition(30000);
    EXPECT_TRUE(play->PlayFromHere());
    EXPECT_FALSE(play->PlayFromHere());  // while playing: stops
    EXPECT_EQ(kAudioStopped, gAudioState);
    EXPECT_TRUE(play->PlayFromHere());
    PlayOut();
    EXPECT_EQ(Data(30000, 40000), backend.LastOutput()->Bytes());

    Pane().SetSelection(2000, 6000);
    Pane().SetMarkersToSelection();
    Pane().SetSelection(0, 0);
    EXPECT_TRUE(play->PlayFromHere());  // something plays when asked for the markers
    EXPECT_TRUE(play->PlayWithinMarkers());
    PlayOut();
    EXPECT_EQ(Data(2000, 6000), backend.LastOutput()->Bytes());
    EXPECT_EQ(0u, Pane().SelStart());  // the selection is left alone
}

TEST_F(Transport, RewindAndFastForwardStopPlaybackAndMoveTheView) {
    view->ActivePane().SetView(10000, 20000);
    Pane().SetSelection(0, 40000);
    for (int paused : {0, 1}) {
        ASSERT_TRUE(play->Play());
        if (paused) play->Pause();
        play->FastForward();
        EXPECT_EQ(kAudioStopped, gAudioState);
        EXPECT_EQ(40000u, Pane().ViewEnd());
        ASSERT_TRUE(play->Play());
        play->Rewind();
        EXPECT_EQ(kAudioStopped, gAudioState);
        EXPECT_EQ(0u, Pane().ViewStart());
    }
    EXPECT_TRUE(prompter.Records().empty());
}

}  // namespace
}  // namespace korvi::commands
