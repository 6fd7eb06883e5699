/*
 * Drives a RecordModel against the fixture's virtual backend, letting the virtual input hand over
 * one buffer per dispatched loop event so every take can be checked sample by sample. The hooks
 * send the model's temp file, disk-space query and document opening back into the fixture. The
 * tests cover the record, pause and stop transitions with the labels, lamps and timers each one
 * shows, refusal without an input device, disk and time-left text, the custom rate range, peak
 * meters, and the prompts for saving over a file or discarding a take.
 */
#include "audio/record_model.h"

#include "audio_fixture.h"
#include "platform/file_system.h"

using namespace korvi;
using namespace korvi::test;
using audio::RecordModel;
using engine::gAudioState;
using platform::Answer;

namespace {

// A different value for each interleaved sample, wrapped to 16 bits: index 0 gives 1, index 1
// gives 6, index 13107 wraps to 0.
int16_t Signal(uint64_t i) { return static_cast<int16_t>(static_cast<uint16_t>(i * 5 + 1)); }

class RecordModelTest : public AudioTest {
protected:
    RecordModelTest() {
        backend_.Config().signal = Signal;
        EXPECT_TRUE(settings_.WriteString("korvipaths", "TempPath", dir_.Path()));
        // Every take goes to this one name, so the save and close tests can check that it is gone
        // afterwards.
        hooks_.newTempName = [this] { return dir_.File("kvtmp1.wav"); };
        // Reads disk_ at each call, so a test can set disk_ before building a model and the model
        // sees that value.
        hooks_.diskSpace = [this](const std::string&) -> std::optional<RecordModel::DiskSpace> { return disk_; };
        hooks_.openDocument = [this](const std::string& path) { opened_.push_back(path); };
    }
    // Lets the device deliver n more buffers.
    void Deliver(int n) {
        // Each dispatched event is one 8192-byte buffer from the virtual input.
        for (int i = 0; i < n; ++i) loop_.DispatchOne();
    }

    RecordModel::Hooks hooks_;
    // 100000 KB free out of 400000 KB, which is 25 on the disk bar in DiskInformation.
    std::optional<RecordModel::DiskSpace> disk_ = RecordModel::DiskSpace{100000 * 1024ull, 400000 * 1024ull};
    std::vector<std::string> opened_;
};

TEST_F(RecordModelTest, RecordStopReRecordKeepsBothTakesInOneFile) {
    RecordModel m(services_, hooks_);
    EXPECT_EQ(m.PositionText(), "00:00.00");
    EXPECT_FALSE(m.SaveShown());
    EXPECT_EQ(m.DeviceName(), "Virtual Input");
    EXPECT_EQ(m.LampText(), "Stopped");

    m.OnRecord();
    EXPECT_EQ(gAudioState, engine::kAudioRecording);
    EXPECT_EQ(m.RecordButtonText(), "Stop");
    EXPECT_FALSE(m.ChoicesEnabled());
    EXPECT_TRUE(m.MeterTimerRunning() && m.PositionTimerRunning());
    EXPECT_EQ(m.LampText(), "Recording");
    EXPECT_EQ(m.LampColour(), (audio::Rgb{255, 0, 0}));
    // Two buffers are written: 2 × 8192 bytes, or 2 × 4096 samples.
    Deliver(2);
    m.OnRecord();  // the button reads "Stop"
    EXPECT_EQ(gAudioState, engine::kAudioStopped);
    EXPECT_EQ(m.RecordButtonText(), "Re-Record");
    EXPECT_TRUE(m.SaveShown());
    EXPECT_TRUE(m.ChoicesEnabled());
    EXPECT_FALSE(m.MeterTimerRunning() || m.PositionTimerRunning());
    // After a stop the position is shown without hundredths.
    EXPECT_EQ(m.PositionText(), "00:00");
    loop_.DrainPending();  // what the stopped device still sent is ignored

    // Monitoring after a take must not start the file afresh.
    m.OnPause();
    EXPECT_EQ(gAudioState, engine::kAudioRecordPaused);
    EXPECT_EQ(m.LampText(), "Rec Pause");
    // These three buffers come from a fresh device while paused, so they are only metered and
    // never written.
    Deliver(3);
    m.OnRecord();  // writing resumes
    EXPECT_EQ(gAudioState, engine::kAudioRecording);
    Deliver(1);
    m.OnPause();
    EXPECT_EQ(gAudioState, engine::kAudioRecordPaused);
    // Written data stops at the pause, so these two buffers add nothing to the file.
    Deliver(2);
    m.OnStop();
    EXPECT_EQ(gAudioState, engine::kAudioStopped);

    auto w = ParseWave(m.TempName());
    ASSERT_TRUE(w.ok);
    // Two buffers from take one plus the single buffer delivered while recording in take two.
    EXPECT_EQ(w.dataSize, 3u * 8192u);
    EXPECT_EQ(w.riffSize, 36u + w.dataSize);
    // Take one: the first two buffers. Take two: the fourth buffer of its
    // device (three were only monitored).
    std::vector<int16_t> expected;
    for (uint64_t i = 0; i < 2 * 4096; ++i) expected.push_back(Signal(i));
    for (uint64_t i = 3 * 4096; i < 4 * 4096; ++i) expected.push_back(Signal(i));
    EXPECT_EQ(w.samples, expected);
    EXPECT_TRUE(prompter_.Records().empty());
}

TEST_F(RecordModelTest, RefusesWithoutTheConfiguredInputDevice) {
    backend_.Config().inputs.clear();
    RecordModel m(services_, hooks_);
    m.OnRecord();
    m.OnPause();
    // Both texts are pinned exactly as they stand, the first from OnRecord and the second from
    // OnPause.
    EXPECT_EQ(MessageTexts(),
              (std::vector<std::string>{
                  "NO AUDIO: Sorry, could not find any waveform audio devices to record with. Check Device I/O "
                  "Selection",
                  "NO AUDIO: Sorry, could not find any waveform audio devices to record with.Check Device I/O "
                  "selection"}));
    EXPECT_EQ(gAudioState, engine::kAudioStopped);
    // No recording started, so no temp file was ever named.
    EXPECT_TRUE(m.TempName().empty());
}

TEST_F(RecordModelTest, DiskInformation) {
    struct Case {
        std::optional<RecordModel::DiskSpace> disk;
        int channel, rate;
        std::string freeText, timeLeft;
        int bar;
    };
    const std::string dir = dir_.Path() + "/";
    // 100000 KB = 102400000 bytes: 580 s at 176400 bytes/s, 2321 s at 44100.
    const Case cases[] = {
        {RecordModel::DiskSpace{100000 * 1024ull, 400000 * 1024ull}, 0, 1, "100000 KB Free on " + dir,
         "09:40 min:sec", 25},
        {RecordModel::DiskSpace{100000 * 1024ull + 1023, 100000 * 1024ull}, 1, 2, "100000 KB Free on " + dir,
         "38:41 min:sec", 100},
        {std::nullopt, 0, 1, "Unavailable", "00:00 min:sec", 0},
    };
    // Channel 0 is stereo and rate 1 is 44100 Hz, so 176400 bytes/s. Channel 1 is mono and rate 2
    // is 22050 Hz, so 44100 bytes/s. The extra 1023 bytes do not reach a whole KB. The bar is
    // 100000/400000 = 25 in the first case and 100 when free equals the second field.
    for (const auto& c : cases) {
        disk_ = c.disk;
        RecordModel m(services_, hooks_);
        m.SetChannelChoice(c.channel);
        m.SetRateChoice(c.rate);
        EXPECT_EQ(m.DiskFreeText(), c.freeText);
        EXPECT_EQ(m.TimeLeftText(), c.timeLeft);
        EXPECT_EQ(m.DiskBar(), c.bar);
    }
}

TEST_F(RecordModelTest, CustomRateRange) {
    RecordModel m(services_, hooks_);
    // Only 8000 to 97000 Hz is accepted, and each refusal leaves a message and keeps the previous
    // rate.
    EXPECT_FALSE(m.SetCustomRate(7000));
    EXPECT_FALSE(m.SetCustomRate(97001));
    EXPECT_EQ(MessageTexts().size(), 2u);
    EXPECT_EQ(m.CustomRate(), 48000);
    EXPECT_TRUE(m.SetCustomRate(8000));
    EXPECT_FALSE(m.CustomRateEnabled());
    // Only rate choice 4 uses the custom rate: 8000 Hz stereo 16-bit makes 32000 bytes/s.
    m.SetRateChoice(4);
    EXPECT_TRUE(m.CustomRateEnabled());
    EXPECT_EQ(m.BytesPerSecond(), 8000u * 4u);
}

TEST_F(RecordModelTest, MetersAndClipLampsFollowSignedPeaks) {
    // Left reaches full scale positive; right only full scale negative.
    backend_.Config().signal = [](uint64_t i) -> int16_t { return i % 2 ? -32768 : (i == 100 ? 32767 : 0); };
    RecordModel m(services_, hooks_);
    m.OnPause();
    Deliver(1);
    m.OnMeterTimer();
    EXPECT_TRUE(m.ClipLamp(true));
    EXPECT_FALSE(m.ClipLamp(false));
    EXPECT_EQ(m.MeterFill(true, 100), 100);
    EXPECT_EQ(m.MeterFill(false, 100), 0);  // a peak of 1
    // After a position tick the left clip lamp reads off again.
    m.OnPositionTimer();
    EXPECT_FALSE(m.ClipLamp(true));
    m.OnStop();

    // Ten labels, 10 pixels apart from y 0 to 90.
    const auto labels = RecordModel::ScaleLabels(90);
    const std::vector<std::string> texts{" -20", " -13", " -10", " -7", " -6", " -4", " -3", " -1", "  0", "  0"};
    ASSERT_EQ(labels.size(), texts.size());
    for (size_t i = 0; i < labels.size(); ++i) {
        EXPECT_EQ(labels[i].text, texts[i]);
        EXPECT_EQ(labels[i].y, static_cast<int>(i) * 10);
    }
}

TEST_F(RecordModelTest, SaveMovesTheRecordingAndAsksBeforeReplacing) {
    RecordModel m(services_, hooks_);
    // Rate choice 0 is 48000 Hz and is stored below as RecordRate 0.
    m.SetRateChoice(0);
    m.OnRecord();
    Deliver(1);
    m.OnStop();
    const auto recorded = ReadAll(m.TempName());
    WriteAll(dir_.File("take.wav"), {1, 2, 3});

    prompter_.QueuePath(dir_.File("take"));  // the extension is added
    // Declining the replacement leaves the existing file and keeps the dialog open.
    prompter_.QueueAnswer(Answer::No);
    m.OnSave();
    EXPECT_FALSE(m.Closed());
    EXPECT_EQ(ReadAll(dir_.File("take.wav")), (std::vector<uint8_t>{1, 2, 3}));
    ASSERT_EQ(prompter_.Questions().size(), 1u);
    EXPECT_EQ(prompter_.Questions()[0].text, "The file " + dir_.File("take.wav") + " already exists, Do you want to overwrite it?");
    EXPECT_EQ(prompter_.Questions()[0].caption, "File Replace");

    prompter_.QueuePath(dir_.File("take.wav"));
    prompter_.QueueAnswer(Answer::Yes);
    // Accepting moves the temp file to the chosen name, opens it as a document, and stores the
    // path and the dialog choices.
    m.OnSave();
    EXPECT_TRUE(m.Closed());
    EXPECT_EQ(ReadAll(dir_.File("take.wav")), recorded);
    EXPECT_FALSE(platform::FileExists(dir_.File("kvtmp1.wav")));
    EXPECT_EQ(opened_, std::vector<std::string>{dir_.File("take.wav")});
    EXPECT_EQ(settings_.ReadString("KORVI", "LastPath", ""), dir_.File("take.wav"));
    EXPECT_EQ(settings_.ReadInt("KORVI", "RecordRate", -1), 0);
    EXPECT_EQ(settings_.ReadInt("KORVI", "RecordStereo", -1), 0);
    EXPECT_EQ(settings_.ReadInt("KORVI", "CustomRate", -1), 48000);
}

TEST_F(RecordModelTest, CloseAsksBeforeDiscardingARecording) {
    RecordModel m(services_, hooks_);
    m.OnRecord();
    Deliver(1);
    prompter_.QueueAnswer(Answer::No);
    // A No answer still stops the take but keeps its temp file. The second call, answered Yes,
    // deletes it.
    EXPECT_FALSE(m.OnClose());  // stops the recording, keeps the dialog
    EXPECT_EQ(gAudioState, engine::kAudioStopped);
    EXPECT_TRUE(platform::FileExists(m.TempName()));
    prompter_.QueueAnswer(Answer::Yes);
    EXPECT_TRUE(m.OnClose());
    EXPECT_FALSE(platform::FileExists(dir_.File("kvtmp1.wav")));
    ASSERT_EQ(prompter_.Questions().size(), 2u);
    EXPECT_EQ(prompter_.Questions()[0].text, "Discard new recording?");
    EXPECT_EQ(prompter_.Questions()[0].caption, "Record");
}

}  // namespace
