// Through PortAudio and the sound server: a tone played through the output
// device is recorded back from the sink's monitor (the default source).
#include "audio_fixture.h"
#include "sound_server.h"

using namespace korvi;
using namespace korvi::test;
using engine::gAudioState;

namespace {

audio::AudioBackend* PortAudio() {
    // One for the whole test program, as in the programs themselves.
    static audio::AudioBackend* backend = audio::MakePortAudioBackend().release();
    return backend;
}

class RealDeviceTest : public AudioTest {
protected:
    void SetUp() override {
        KORVI_REQUIRE_SOUND_SERVER();
        audio::InstallAudio(PortAudio());
        if (audio::CountOutputDevices() == 0 || audio::CountInputDevices() == 0)
            GTEST_SKIP() << "the sound server answers but PortAudio lists no devices";
    }
    SoundServerLock lock_;
};

TEST_F(RealDeviceTest, PlayedToneIsRecordedBack) {
    const auto tone = Tone(2.5, 44100, 2, 1000, 16000);
    WriteWave(dir_.File("tone.wav"), 2, 44100, tone);
    const auto format = audio::RecordFormat(0, 1, 0);
    ASSERT_EQ(audio::QueryRecordFormat(prompter_, format), 0);
    gAudioState = engine::kAudioRecording;
    ASSERT_EQ(audio::StartRecording(services_, dir_.File("rec.wav"), format, audio::kRecordNew), 0);
    ASSERT_TRUE(audio::RecordingOpen());
    ASSERT_EQ(audio::PlayFile(services_, dir_.File("tone.wav"), 0, 0), 0);
    ASSERT_TRUE(audio::OutputOpen());
    // Playing sets its own state; the recorder writes only while it reads "recording".
    gAudioState = engine::kAudioRecording;
    uint64_t lastPosition = 0;
    bool positionMoved = false;
    ASSERT_TRUE(PumpUntil(
        [&] {
            const uint64_t p = audio::GetPlayPosition();
            positionMoved |= p > lastPosition && lastPosition > 0;
            lastPosition = p;
            return !audio::OutputOpen();
        },
        std::chrono::seconds(15)));
    // A little more, for what the server still held.
    gAudioState = engine::kAudioRecording;
    PumpUntil([] { return false; }, std::chrono::milliseconds(400));
    audio::StopRecording();
    gAudioState = engine::kAudioStopped;
    MarkRealAudioRan();

    EXPECT_TRUE(positionMoved);
    EXPECT_EQ(audio::GetPlayPosition(), tone.size() * 2);
    EXPECT_TRUE(prompter_.Records().empty());
    auto w = ParseWave(dir_.File("rec.wav"));
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.riffSize, 36u + w.dataSize);
    auto a = AnalyseTone(w, 1000, 0.5, 0.5);
    EXPECT_GT(a.seconds, 1.5);
    EXPECT_NEAR(a.frequency, 1000, 10);
    EXPECT_NEAR(a.rms, 16000 / std::sqrt(2.0), 16000 / std::sqrt(2.0) * 0.2);
    EXPECT_GT(a.toneShare, 0.9);
}

TEST_F(RealDeviceTest, StopAndPauseOnTheRealDevice) {
    WriteWave(dir_.File("tone.wav"), 2, 44100, Tone(3, 44100, 2, 440, 8000));
    ASSERT_EQ(audio::PlayFile(services_, dir_.File("tone.wav"), 10, 0), 0);
    ASSERT_TRUE(PumpUntil([] { return audio::GetPlayPosition() > 8 + 44100; }, std::chrono::seconds(5)));
    audio::PauseOutput();
    const uint64_t held = audio::GetPlayPosition();
    PumpUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(audio::GetPlayPosition(), held);
    audio::ResumeOutput();
    ASSERT_TRUE(PumpUntil([&] { return audio::GetPlayPosition() > held + 8192; }, std::chrono::seconds(5)));
    audio::StopOutput();
    EXPECT_FALSE(audio::OutputOpen());
    EXPECT_EQ(gAudioState, engine::kAudioStopped);
    loop_.DrainPending();  // the returned buffers' events are stale now
    audio::StopOutput();
    MarkRealAudioRan();
    EXPECT_TRUE(prompter_.Records().empty());
}

}  // namespace
