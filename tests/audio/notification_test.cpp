// What the audio side tells its listeners: state changes, the play position,
// and the end of playback that a play list follows.
#include <algorithm>

#include "audio_fixture.h"

using namespace korvi;
using namespace korvi::test;
using audio::PlaybackEvent;
using engine::gAudioState;

namespace {

// The subscription is taken in the initializer list; states_ is declared after changes_, so it is
// destroyed first and never appends to a destroyed vector.
class AudioNotificationTest : public AudioTest {
protected:
    AudioNotificationTest()
        : states_(engine::AudioStateChanges().Subscribe(
              [this](const engine::AudioStateChange& c) { changes_.push_back({c.from, c.to}); })) {}
    std::vector<std::pair<int, int>> changes_;
    platform::Subscription states_;
};

TEST_F(AudioNotificationTest, EveryWayOfSettingTheStateIsHeardOnce) {
    engine::SetAudioState(engine::kAudioRecording);
    engine::SetAudioState(engine::kAudioRecording);  // no change, nothing heard
    gAudioState = engine::kAudioRecordPaused;        // a plain assignment is heard too
    gAudioState = engine::kAudioStopped;
    const std::vector<std::pair<int, int>> expect{{engine::kAudioStopped, engine::kAudioRecording},
                                                  {engine::kAudioRecording, engine::kAudioRecordPaused},
                                                  {engine::kAudioRecordPaused, engine::kAudioStopped}};
    EXPECT_EQ(changes_, expect);
    // Once reset, the subscription hears nothing, so the next assignment still changes the state
    // but adds no pair.
    states_.Reset();
    gAudioState = engine::kAudioPlaying;
    EXPECT_EQ(changes_.size(), 3u);
    EXPECT_EQ(gAudioState, engine::kAudioPlaying);
}

// A play list follows the end of each file: when one plays out it starts the
// next from inside the notification, and the device hears both files in order.
TEST_F(AudioNotificationTest, APlayListFollowsTheEndOfPlayback) {
    // 3000 mono samples are 6000 bytes and 5000 are 10000 bytes, the positions the Ended events
    // must report.
    const auto a = Noise(3000, 21), b = Noise(5000, 22);
    WriteWave(dir_.File("a.wav"), 1, 44100, a);
    WriteWave(dir_.File("b.wav"), 1, 44100, b);
    std::vector<std::string> list{dir_.File("b.wav")};
    std::vector<PlaybackEvent> ended;
    std::vector<uint64_t> moved;
    // Moved events only record their position. Ended events check the state is already Stopped,
    // because the next file is started from inside this handler.
    auto sub = audio::PlaybackEvents().Subscribe([&](const PlaybackEvent& e) {
        if (e.kind == PlaybackEvent::Kind::Moved) {
            moved.push_back(e.position);
            return;
        }
        ended.push_back(e);
        EXPECT_EQ(gAudioState, engine::kAudioStopped);
        // Only a completed end takes the next entry; with one entry in the list, exactly two ends
        // are heard.
        if (e.completed && !list.empty()) {
            const std::string next = list.front();
            list.erase(list.begin());
            EXPECT_EQ(audio::PlayFile(services_, next, 0, 0), 0);
        }
    });
    ASSERT_EQ(audio::PlayFile(services_, dir_.File("a.wav"), 0, 0), 0);
    ASSERT_TRUE(PumpUntil([&] { return ended.size() == 2; }));
    // Starting b from inside the handler must not leave a device open once b has played out.
    EXPECT_FALSE(audio::OutputOpen());
    ASSERT_EQ(backend_.Outputs().size(), 2u);
    EXPECT_EQ(backend_.Outputs()[0]->Bytes(), Bytes(a));
    EXPECT_EQ(backend_.Outputs()[1]->Bytes(), Bytes(b));
    EXPECT_TRUE(ended[0].completed);
    // Positions are byte offsets into the played file: samples × 2.
    EXPECT_EQ(ended[0].position, a.size() * 2);
    EXPECT_TRUE(ended[1].completed);
    EXPECT_EQ(ended[1].position, b.size() * 2);
    // One returned buffer of a (6000 bytes), then b's two (8192 + 1808); the
    // device may already have played on when a buffer's return is handled.
    ASSERT_EQ(moved.size(), 3u);
    EXPECT_EQ(moved[0], 6000u);
    EXPECT_GE(moved[1], 8192u);
    EXPECT_EQ(moved[2], 10000u);
    // Two plays give two Stopped→Playing→Stopped round trips, with nothing in between.
    const std::vector<std::pair<int, int>> states{{engine::kAudioStopped, engine::kAudioPlaying},
                                                  {engine::kAudioPlaying, engine::kAudioStopped},
                                                  {engine::kAudioStopped, engine::kAudioPlaying},
                                                  {engine::kAudioPlaying, engine::kAudioStopped}};
    EXPECT_EQ(changes_, states);
}

// Manual pace: the device plays only what Consume gives it.
TEST_F(AudioNotificationTest, StoppingAndPausingAreToldApartFromPlayingOut) {
    backend_.Config().pace = audio::Pace::Manual;
    WriteWave(dir_.File("a.wav"), 2, 44100, Noise(40 * 4096, 5));
    std::vector<PlaybackEvent> events;
    auto sub = audio::PlaybackEvents().Subscribe([&](const PlaybackEvent& e) { events.push_back(e); });
    audio::PlayCommand(services_, dir_.File("a.wav"), 0, 0);
    backend_.Consume(8192);
    // The returned buffer's notification is queued; draining it delivers the Moved at 8192.
    loop_.DrainPending();
    audio::PlayCommand(services_, dir_.File("a.wav"), 0, 0);  // pause
    audio::PlayCommand(services_, dir_.File("a.wav"), 0, 0);  // resume
    audio::StopCommand();
    // Pause and resume add no playback event. Stop gives one Ended, not completed, at the last
    // reported position.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, PlaybackEvent::Kind::Moved);
    EXPECT_EQ(events[0].position, 8192u);
    EXPECT_EQ(events[1].kind, PlaybackEvent::Kind::Ended);
    EXPECT_FALSE(events[1].completed);
    EXPECT_EQ(events[1].position, 8192u);
    const std::vector<std::pair<int, int>> states{{engine::kAudioStopped, engine::kAudioPlaying},
                                                  {engine::kAudioPlaying, engine::kAudioPaused},
                                                  {engine::kAudioPaused, engine::kAudioPlaying},
                                                  {engine::kAudioPlaying, engine::kAudioStopped}};
    EXPECT_EQ(changes_, states);
}

TEST_F(AudioNotificationTest, RecordingTellsEachBufferAndTheStop) {
    std::vector<audio::RecordingEvent> events;
    auto sub = audio::RecordingEvents().Subscribe([&](const audio::RecordingEvent& e) { events.push_back(e); });
    // The test sets and clears the recording state itself around the recording.
    gAudioState = engine::kAudioRecording;
    ASSERT_EQ(audio::StartRecording(services_, dir_.File("rec.wav"), audio::RecordFormat(0, 1, 0), audio::kRecordNew),
              0);
    // Waits for at least three 8192-byte buffers.
    ASSERT_TRUE(PumpUntil([] { return audio::RecordedBytes() >= 3 * 8192; }));
    audio::StopRecording();
    loop_.DrainPending();
    gAudioState = engine::kAudioStopped;
    ASSERT_GE(events.size(), 4u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(events[i].kind, audio::RecordingEvent::Kind::Moved);
        // Each Moved carries the running total: 8192, 16384, 24576.
        EXPECT_EQ(events[i].recordedBytes, (i + 1) * 8192u);
    }
    EXPECT_EQ(events.back().kind, audio::RecordingEvent::Kind::Stopped);
    EXPECT_FALSE(events.back().failed);
    EXPECT_EQ(events.back().recordedBytes, audio::RecordedBytes());
    // The data chunk on disk must match the byte count the stop reported.
    EXPECT_EQ(ParseWave(dir_.File("rec.wav")).dataSize, audio::RecordedBytes());
}

}  // namespace
