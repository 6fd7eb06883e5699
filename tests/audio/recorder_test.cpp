/*
 * Drives the recorder's start, stop and level functions directly against the virtual backend,
 * where each dispatched event brings one 8192-byte buffer from the input device, and then parses
 * the wave file that was written. The global audio state decides whether a buffer is written or
 * only metered, so each test sets it before starting. The tests cover appending a second take, the
 * formats the dialog choices map to, level monitoring while paused, a file-size limit reached
 * while recording or only at finishing, and failures when opening the file or the device.
 */
#include <sys/resource.h>

#include <csignal>

#include "audio/record_model.h"
#include "audio_fixture.h"

using namespace korvi;
using namespace korvi::test;
using engine::gAudioState;

namespace {

// The recorded signal: a different value for every interleaved sample.
int16_t Signal(uint64_t i) { return static_cast<int16_t>(static_cast<uint16_t>(i * 7 + 3)); }

// The first count samples a freshly opened device delivers; each take restarts the signal at index
// 0.
std::vector<int16_t> SignalPrefix(size_t count) {
    std::vector<int16_t> out;
    for (size_t i = 0; i < count; ++i) out.push_back(Signal(i));
    return out;
}

class RecorderTest : public AudioTest {
protected:
    RecorderTest() { backend_.Config().signal = Signal; }

    // Records until at least `bytes` are in the file (each event brings one 8192-byte buffer).
    void Take(int mode, uint64_t bytes, const wavefile::PcmWaveFormat& format) {
        // The recorder writes buffers only while the state reads "recording".
        gAudioState = engine::kAudioRecording;
        ASSERT_EQ(audio::StartRecording(services_, path_, format, mode), 0);
        ASSERT_TRUE(audio::RecordingOpen());
        // Also ends once the recording closes itself, as on a full disk, so fewer bytes than asked
        // can be in the file.
        ASSERT_TRUE(PumpUntil([&] { return audio::RecordedBytes() >= bytes || !audio::RecordingOpen(); }));
    }

    std::string path_ = dir_.File("rec.wav");
};

TEST_F(RecorderTest, ReRecordingAppendsTheNewTake) {
    const auto format = audio::RecordFormat(0, 1, 0);
    Take(audio::kRecordNew, 3 * 8192, format);
    audio::StopRecording();
    loop_.DrainPending();  // buffers the device returned after the stop are ignored
    // Buffers drained after the stop did not add to the count.
    EXPECT_EQ(audio::RecordedBytes(), 3u * 8192u);

    // The target counts both takes, so this take adds two buffers.
    Take(audio::kRecordAppend, 3 * 8192 + 2 * 8192, format);
    audio::StopRecording();
    loop_.DrainPending();
    gAudioState = engine::kAudioStopped;

    auto w = ParseWave(path_);
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.channels, 2);
    EXPECT_EQ(w.rate, 44100u);
    EXPECT_EQ(w.dataSize, 5u * 8192u);
    EXPECT_EQ(w.riffSize, 36u + w.dataSize);
    // The 44-byte header is followed only by the data: RIFF size is the file minus 8.
    EXPECT_EQ(w.fileSize, 44u + w.dataSize);
    // Each take starts the device's signal afresh.
    auto expected = SignalPrefix(3 * 4096);
    auto second = SignalPrefix(2 * 4096);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(w.samples, expected);
    EXPECT_TRUE(prompter_.Records().empty());
    // The stop closes the input device.
    EXPECT_EQ(backend_.LastInput()->Log().back(), "close");
}

TEST_F(RecorderTest, FormatsFromTheDialogChoices) {
    struct Case {
        int channel, rate, custom;
        int channels;
        uint32_t samplesPerSec;
    };
    // Rate choices 0 to 3 are 48000, 44100, 22050 and 11025 Hz; 4 takes the custom rate; choice 7
    // gives 22050 Hz. Channel choice 0 is stereo and 1 is mono.
    const Case cases[] = {{0, 0, 0, 2, 48000},     {1, 1, 0, 1, 44100}, {1, 2, 0, 1, 22050},
                          {0, 3, 0, 2, 11025},     {0, 4, 9000, 2, 9000}, {0, 7, 0, 2, 22050}};
    for (const auto& c : cases) {
        auto f = audio::RecordFormat(c.channel, c.rate, c.custom);
        EXPECT_EQ(f.nChannels, c.channels);
        EXPECT_EQ(f.nSamplesPerSec, c.samplesPerSec);
        EXPECT_EQ(f.nBlockAlign, 2 * c.channels);
        EXPECT_EQ(f.nAvgBytesPerSec, c.samplesPerSec * 2 * static_cast<uint32_t>(c.channels));
    }
    // Mono at 22050 Hz on disk.
    Take(audio::kRecordNew, 8192, audio::RecordFormat(1, 2, 0));
    audio::StopRecording();
    auto w = ParseWave(path_);
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.blockAlign, 2);
    // Mono 16-bit at 22050 Hz: 2-byte frames and 44100 bytes/s, so one buffer holds 4096 samples.
    EXPECT_EQ(w.avgBytes, 44100u);
    EXPECT_EQ(w.samples, SignalPrefix(4096));
}

TEST_F(RecorderTest, PausedRecordingMonitorsLevelsAndWritesNothing) {
    // Left: small positive values; right: full-scale negative with one 30000.
    backend_.Config().signal = [](uint64_t i) -> int16_t {
        // Even indices below 4096 give at most 998 (index 3998). The first buffer holds index
        // 4001, so its right peak is 30000.
        if (i % 2 == 0) return static_cast<int16_t>(i % 1000);
        return i == 4001 ? 30000 : -32768;
    };
    gAudioState = engine::kAudioRecordPaused;
    ASSERT_EQ(audio::StartRecording(services_, path_, audio::RecordFormat(0, 1, 0), audio::kRecordNew), 0);
    loop_.DispatchOne();  // the first buffer: values 0..4095
    EXPECT_EQ(audio::RecordedBytes(), 0u);
    EXPECT_EQ(audio::PeakLeft(), 998);
    EXPECT_EQ(audio::PeakRight(), 30000);
    loop_.DispatchOne();  // the second: the right channel only reaches -32768
    // Peaks are per buffer, and an all -32768 buffer reports 1.
    EXPECT_EQ(audio::PeakRight(), 1);
    audio::StopRecording();
    auto w = ParseWave(path_);
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.dataSize, 0u);
}

TEST_F(RecorderTest, AFullDiskStopsRecordingAndKeepsWhatWasRecorded) {
    struct Case {
        const char* name;
        rlim_t limit;        // file size limit
        uint64_t bytes;      // recording asked for
        uint32_t expected;   // data bytes that fit
    };
    // The file is written through a 64 KiB buffer: the first case fails while
    // recording, the second only when the file is finished.
    const Case cases[] = {
        {"while recording", 44 + 100002, 20 * 8192, 100000},
        {"when finishing", 44 + 10002, 3 * 8192, 10000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompter_.Clear();
        std::remove(path_.c_str());
        audio::RecordModel model(services_, {});  // it hears of the stop as well
        struct rlimit old {};
        ::getrlimit(RLIMIT_FSIZE, &old);
        // With SIGXFSZ ignored, writing past the limit makes the write fail instead of ending the
        // test process.
        auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        small.rlim_cur = c.limit;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        Take(audio::kRecordNew, c.bytes, audio::RecordFormat(0, 1, 0));
        // In the first case the recorder has already closed itself.
        if (audio::RecordingOpen()) audio::StopRecording();
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);

        EXPECT_FALSE(audio::RecordingOpen());
        EXPECT_EQ(gAudioState, engine::kAudioStopped);
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{std::string("Record: ") + audio::kRecordWriteFailedText});
        auto w = ParseWave(path_);
        ASSERT_TRUE(w.ok);
        EXPECT_EQ(w.dataSize, c.expected);
        EXPECT_EQ(w.riffSize, 36u + w.dataSize);
        EXPECT_EQ(w.fileSize, 44u + w.dataSize);
        EXPECT_EQ(w.samples, SignalPrefix(c.expected / 2));
        // Only the first case ends while recording, and the model hears of that stop and returns
        // to its re-record state.
        if (c.bytes > 8 * 8192) {
            EXPECT_EQ(model.RecordButtonText(), "Re-Record");
            EXPECT_FALSE(model.MeterTimerRunning());
            EXPECT_TRUE(model.ChoicesEnabled());
        }
    }
}

TEST_F(RecorderTest, StartFailuresAreReported) {
    const auto format = audio::RecordFormat(0, 1, 0);
    EXPECT_EQ(audio::StartRecording(services_, dir_.File("no/such/dir/rec.wav"), format, audio::kRecordNew), 1);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Record: Cannot create the wave file"});

    prompter_.Clear();
    // The device's open error becomes StartRecording's result and is reported with its text.
    backend_.Config().inputOpenError = audio::kDevAllocated;
    EXPECT_EQ(audio::StartRecording(services_, path_, format, audio::kRecordNew), audio::kDevAllocated);
    EXPECT_EQ(MessageTexts(),
              std::vector<std::string>{"Wave open device: " + audio::DeviceErrorText(audio::kDevAllocated)});
    EXPECT_FALSE(audio::RecordingOpen());
    auto w = ParseWave(path_);  // the file prepared for it is still a valid, empty wave file
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.dataSize, 0u);

    prompter_.Clear();
    // Back to the default configuration; rate choice 3 (11025 Hz) is then refused.
    backend_.Config() = audio::VirtualConfig{};
    backend_.Config().refusedRates = {11025};
    EXPECT_NE(audio::QueryRecordFormat(prompter_, audio::RecordFormat(0, 3, 0)), 0);
    EXPECT_EQ(MessageTexts(),
              std::vector<std::string>{"Wave open device: " + audio::DeviceErrorText(audio::kDevBadFormat)});
    EXPECT_EQ(audio::QueryRecordFormat(prompter_, audio::RecordFormat(0, 1, 0)), 0);
    // Querying a format opens no input device.
    EXPECT_TRUE(backend_.Inputs().empty());  // a query opens nothing
}

}  // namespace
