/*
 * Drives a playlist player over three short mono files, played on a device that plays only as far
 * as the test consumes. The tests check which list entry plays, which one the editor has selected,
 * what the device was given and what the Audition and Play List buttons read. SetUp writes the
 * files with 1000, 2000 and 3000 samples and adds them to the editor the player is built on.
 * PlayOut lets the device finish the open output and drains the event loop, so the player can
 * react to the end of a file and open the next one.
 */
#include "commands/playlist_player.h"

#include <gtest/gtest.h>

#include "audio/playback.h"
#include "audio/virtual_device.h"
#include "engine/audio_state.h"
#include "engine/run_state.h"
#include "platform/event_loop.h"
#include "platform/prompter.h"
#include "platform/settings.h"
#include "support/globals.h"
#include "support/test_support.h"

namespace korvi::commands {
namespace {

// Three files of different lengths in a list, played on a device that plays
// only what the test lets it.
class ListPlayer : public ::testing::Test {
protected:
    void SetUp() override {
        test::ResetGlobals();
        // Manual pace means nothing is played until Consume is called, so each test decides when a
        // file ends.
        backend.Config().pace = audio::Pace::Manual;
        audio::InstallAudio(&backend);
        audio::SetOutputDevice(0);
        for (int i = 0; i < 3; ++i) {
            const std::string path = dir.File("t" + std::to_string(i) + ".wav");
            // Sample counts of 1000, 2000 and 3000 and seeds of 10, 11 and 12 make each file's
            // data distinct, so the recorded output shows which file played.
            test::WriteWave(path, 1, 8000, test::Noise(1000 * (i + 1), 10 + i));
            files.push_back(path);
        }
        editor.AddFiles(files);
    }
    void TearDown() override {
        player.reset();
        audio::StopOutput();
        audio::InstallAudio(nullptr);
        test::ResetGlobals();
    }
    // Plays out the open file and handles what the device says.
    void PlayOut() {
        backend.Consume(1 << 20);
        // Draining repeats while an output stays open, for at most 50 rounds; the final drain
        // handles what was posted after the output closed, such as the move to the next entry.
        for (int i = 0; i < 50 && audio::OutputOpen(); ++i) loop.DrainPending();
        loop.DrainPending();
    }
    std::vector<uint8_t> DataOf(int i) const {
        const auto bytes = test::ReadAll(files[static_cast<size_t>(i)]);
        // Skips the 44-byte header that WriteWave puts before the samples, leaving only the data
        // the device is given.
        return std::vector<uint8_t>(bytes.begin() + 44, bytes.end());
    }
    std::string Labels() const { return player->AuditionLabel() + "|" + player->PlayListLabel(); }

    test::TempDir dir;
    audio::VirtualBackend backend;
    platform::QueueEventLoop loop;
    platform::ScriptedPrompter prompter;
    platform::IniFile settings{dir.File("korvi.ini")};
    engine::Services services{loop, prompter, settings};
    document::PlaylistEditor editor{prompter};
    std::vector<std::string> files;
    // Built in its member initializer after editor and services, which it takes, because members
    // are initialized in declaration order.
    std::unique_ptr<PlaylistPlayer> player = std::make_unique<PlaylistPlayer>(editor, services);
};

TEST_F(ListPlayer, PlayListGoesThroughTheListFromTheSelectionAndTheButtonsSayWhatTheyWillDo) {
    EXPECT_EQ("Audition|Play List", Labels());
    editor.Select(1);
    player->PlayList();
    EXPECT_EQ("Audition|Stop List", Labels());
    EXPECT_EQ(1, player->PlayIndex());
    PlayOut();
    EXPECT_EQ(2, player->PlayIndex());
    EXPECT_EQ(2, editor.Selection());
    EXPECT_EQ("Audition|Stop List", Labels());
    PlayOut();
    EXPECT_EQ(-1, player->PlayIndex());
    EXPECT_EQ("Audition|Play List", Labels());
    // Two outputs: the list started at entry 1 and ended after entry 2.
    ASSERT_EQ(2u, backend.Outputs().size());
    EXPECT_EQ(DataOf(1), backend.Outputs()[0]->Bytes());
    EXPECT_EQ(DataOf(2), backend.Outputs()[1]->Bytes());

    // Without a selection from the first; the button stops it half-way.
    editor.Select(-1);
    player->PlayList();
    EXPECT_EQ(0, player->PlayIndex());
    player->PlayList();
    EXPECT_EQ(-1, player->PlayIndex());
    EXPECT_EQ("Audition|Play List", Labels());
    EXPECT_EQ(engine::kAudioStopped, engine::gAudioState);
    loop.DrainPending();
    // Still three outputs after a drain, so the stop left nothing pending that would open the next
    // entry.
    EXPECT_EQ(3u, backend.Outputs().size());  // nothing moved on after the stop
    EXPECT_TRUE(prompter.Records().empty());
}

TEST_F(ListPlayer, AuditionPlaysTheSelectedFileOrStopsAndAsksForASelection) {
    player->Audition();
    ASSERT_EQ(1u, prompter.Messages().size());
    EXPECT_EQ("Select a file to audition", prompter.Messages()[0].text);
    EXPECT_EQ("Audition file", prompter.Messages()[0].caption);
    EXPECT_TRUE(backend.Outputs().empty());

    editor.Select(2);
    player->Audition();
    EXPECT_EQ("Stop|Play List", Labels());
    player->Audition();
    EXPECT_EQ("Audition|Play List", Labels());
    EXPECT_EQ(engine::kAudioStopped, engine::gAudioState);
    player->Audition();
    PlayOut();
    EXPECT_EQ("Audition|Play List", Labels());  // played out: the button is back
    EXPECT_EQ(DataOf(2), backend.LastOutput()->Bytes());
    EXPECT_EQ(-1, player->PlayIndex());

    // A file gone from the disk: the message of the player, and the button back.
    std::remove(files[0].c_str());
    editor.Select(0);
    player->Audition();
    EXPECT_EQ("Audition|Play List", Labels());
    player->PlayList();
    EXPECT_EQ("Audition|Play List", Labels());
    // One message from the first Audition without a selection, then one each from Audition and
    // Play List on the missing file.
    EXPECT_EQ(3u, prompter.Messages().size());
}

}  // namespace
}  // namespace korvi::commands
