/*
 * Exercises the streaming layer, which reads a byte range of a wave's data in blocks of up to 4096
 * samples and writes 16-bit samples back out. Both directions share the global gStream record: its
 * buffers, the range and read position, and the cancel, clip and read-failure flags. The fixture
 * fills that record as a run would. Each read test then calls ReadBlock until it stops delivering
 * blocks. The write tests call WriteSample and WriteBlock, hand the buffer state back with SetInfo
 * and then call FinishWaveFile.
 */
#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/event_loop.h"
#include "support/globals.h"
#include "support/test_support.h"
#include "wavefile/block_stream.h"

using namespace korvi;
using namespace korvi::wavefile;

namespace {

// Sets up the streaming state as the engine does for a run over [start, end).
class StreamFixture : public ::testing::Test {
protected:
    // Range ends are byte offsets into the data chunk, so for 16-bit mono 10000 bytes are 5000
    // samples. The file is seeked to the data offset plus the range start, so the first read lands
    // there.
    void Open(int channels, const std::vector<int16_t>& samples, uint32_t start, uint32_t end) {
        test::WriteWave(dir_.File("src.wav"), channels, 8000, samples);
        ASSERT_EQ(OpenWaveFile(dir_.File("src.wav"), source_, WaveAccess::Read), kWaveOk);
        gStream.raw.assign(kBlockBytes, 0);
        gStream.samples.assign(kSampleBufferInts, 0);
        // A second Open within the same test relies on this to clear readFailed from the earlier
        // run.
        gStream.cancel = gStream.clip = gStream.readFailed = 0;
        gStream.loop = &loop_;
        SetRunRange(start, end);
        gStream.readPos = gStream.rangeStart;
        ASSERT_GE(source_.io->Seek(static_cast<int64_t>(source_.data.dwDataOffset + gStream.rangeStart), SEEK_SET),
                  0);
    }
    // Globals are reset on both sides, so gStream state from one test does not reach the next.
    void SetUp() override { test::ResetGlobals(); }
    void TearDown() override { test::ResetGlobals(); }
    test::TempDir dir_;
    WaveFile source_;
    platform::QueueEventLoop loop_;
};

}  // namespace

TEST_F(StreamFixture, ZeroLengthRangeDeliversNothing) {
    Open(1, test::Ramp(100), 40, 40);
    int32_t *first, *end;
    // With start equal to end, the first call already reports the end.
    EXPECT_EQ(ReadBlock(source_, 0, 0, first, end), 1);
}

TEST_F(StreamFixture, RangeOf10000BytesIsOneFullAndOnePartialBlock) {
    auto samples = test::Ramp(8000, -4000);
    Open(1, samples, 0, 10000);
    int32_t *first, *end;
    ASSERT_EQ(ReadBlock(source_, 0, 0, first, end), 0);
    // The 5000 samples split into 4096 and then 5000 - 4096 = 904; the third call reports the end.
    EXPECT_EQ(end - first, 4096);
    // The ramp starts at -4000 and steps by one, so sample 4095 is 95.
    EXPECT_EQ(first[0], -4000);
    EXPECT_EQ(first[4095], -4000 + 4095);
    ASSERT_EQ(ReadBlock(source_, 0, 0, first, end), 0);
    EXPECT_EQ(end - first, 904);
    EXPECT_EQ(first[903], samples[4999]);
    EXPECT_EQ(ReadBlock(source_, 0, 0, first, end), 1);
}

TEST_F(StreamFixture, HistoryHoldsThePreviousBlocksTail) {
    auto samples = test::Noise(12000, 7);
    Open(2, samples, 4, 24000);  // starts on the second stereo frame
    int32_t *first, *end;
    // Passing 4095 as the second argument makes that many samples before first readable. The first
    // block has nothing before it, so they read as zero.
    ASSERT_EQ(ReadBlock(source_, 4095, 0, first, end), 0);
    for (int k = 1; k <= 4095; ++k) ASSERT_EQ(first[-k], 0) << "first block has zero history";
    ASSERT_EQ(ReadBlock(source_, 4095, 0, first, end), 0);
    // Block two starts at sample 2 + 4096; first[-k] is sample 2 + 4096 - k.
    for (int k = 1; k <= 4095; ++k) ASSERT_EQ(first[-k], samples[2 + 4096 - k]);
    // Left stays at even indices.
    EXPECT_EQ(first[0], samples[2 + 4096]);
    // Blocks hold 4096 samples, an even count, so the channel order is the same in every block.
    EXPECT_EQ((2 + 4096) % 2, 0);
}

TEST_F(StreamFixture, WriteSampleClipsAndNotesIt) {
    test::TempDir out;
    PcmWaveFormat fmt = MakePcmFormat(1, 8000);
    WaveFile dst;
    ASSERT_EQ(CreateWaveFile(nullptr, out.File("d.wav"), fmt, dst, kCreateNew), kWaveOk);
    IoInfo io;
    ASSERT_EQ(dst.io->GetInfo(io), 0);
    gStream.cancel = gStream.clip = 0;
    // WriteSample returns 1 on every call here, including the clipped ones and the one after the
    // cancel.
    EXPECT_EQ(WriteSample(&dst, &io, 1234), 1);
    EXPECT_EQ(gStream.clip, 0);
    // 40000 is above 32767, so 32767 is stored and clip is set. Likewise, -40000 is stored as
    // -32768.
    EXPECT_EQ(WriteSample(&dst, &io, 40000), 1);
    EXPECT_EQ(gStream.clip, 1);
    EXPECT_EQ(WriteSample(&dst, &io, -40000), 1);
    EXPECT_EQ(WriteSample(&dst, &io, -32768), 1);
    // After a cancel nothing more is stored.
    RequestCancel();
    EXPECT_EQ(WriteSample(&dst, &io, 5), 1);
    // The buffer state advanced by the writes is handed back, flagged dirty, before the file is
    // finished.
    io.dirty = true;
    ASSERT_EQ(dst.io->SetInfo(io), kRiffOk);
    ASSERT_EQ(FinishWaveFile(dst, false), kWaveOk);
    EXPECT_EQ(dst.Close(), 0);
    auto w = test::ParseWave(out.File("d.wav"));
    EXPECT_EQ(w.samples, (std::vector<int16_t>{1234, 32767, -32768, -32768}));
    gStream.cancel = 0;
}

TEST_F(StreamFixture, LoopPreviewRestartsOnlyWhilePlaying) {
    // Static, so the captureless lambda can read it.
    static bool playing;
    playing = true;
    gStream.previewPlaying = [] { return playing; };
    // Bytes 1000 to 1200 are samples 500 to 599 of the ramp, one 100-sample block.
    Open(1, test::Ramp(3000), 1000, 1200);
    gStream.loopPreview = 1;
    int32_t *first, *end;
    for (int round = 0; round < 3; ++round) {
        // While looping is on and previewPlaying reports true, each read past the range end starts
        // again at its first sample.
        ASSERT_EQ(ReadBlock(source_, 0, 0, first, end), 0);
        ASSERT_EQ(end - first, 100);
        EXPECT_EQ(first[0], 500);
    }
    // Looping stops once playback stops, and without loopPreview the range ends even while
    // playing.
    playing = false;
    EXPECT_EQ(ReadBlock(source_, 0, 0, first, end), 1);
    gStream.loopPreview = 0;
    playing = true;
    EXPECT_EQ(ReadBlock(source_, 0, 0, first, end), 1);
    gStream.previewPlaying = nullptr;
}

TEST_F(StreamFixture, ReadBlockRunsQueuedEventsAndReportsCancel) {
    // 18000 bytes are 9000 samples, so more blocks remain after the first.
    Open(1, test::Ramp(9000), 0, 18000);
    int32_t *first, *end;
    ASSERT_EQ(ReadBlock(source_, 0, 0, first, end), 0);
    // The posted cancel runs inside the next ReadBlock, which then reports 1 instead of a block.
    loop_.Post([] { RequestCancel(); });
    EXPECT_EQ(ReadBlock(source_, 0, 0, first, end), 1);
    gStream.cancel = 0;
}

// The end of the range and a read that fails inside it are told apart.
TEST_F(StreamFixture, AReadThatComesUpShortInsideTheRangeIsAFailure) {
    // Larger than the read buffer, so the rest must come from the shrunken file.
    Open(1, test::Ramp(100000, -30000), 0, 200000);
    // The file keeps its 44-byte header and 1000 data bytes while the range still asks for 200000,
    // so a read inside the range comes up short.
    std::filesystem::resize_file(dir_.File("src.wav"), 44 + 1000);
    int32_t *first, *end;
    int rc;
    size_t delivered = 0;
    while ((rc = ReadBlock(source_, 0, 0, first, end)) == kBlockReady) delivered += static_cast<size_t>(end - first);
    EXPECT_EQ(rc, kBlockFailed);
    EXPECT_EQ(gStream.readFailed, 1);
    EXPECT_LT(delivered, 100000u);

    // Here the range matches the data exactly, 4000 bytes holding 2000 samples, so the end is a
    // normal finish and readFailed stays 0.
    Open(1, test::Ramp(2000), 0, 4000);
    ASSERT_EQ(ReadBlock(source_, 0, 0, first, end), kBlockReady);
    EXPECT_EQ(end - first, 2000);
    EXPECT_EQ(ReadBlock(source_, 0, 0, first, end), kBlockFinished);
    EXPECT_EQ(gStream.readFailed, 0);
}

TEST(SetRunRange, ClearsTheStartsLowBitAndIgnoresNegatives) {
    // An odd start has its low bit cleared, so 1001 becomes 1000. A negative start leaves both
    // ends as they were.
    SetRunRange(1001, 5000);
    EXPECT_EQ(gStream.rangeStart, 1000u);
    EXPECT_EQ(gStream.rangeEnd, 5000u);
    SetRunRange(-1, 10);
    EXPECT_EQ(gStream.rangeStart, 1000u);
    EXPECT_EQ(gStream.rangeEnd, 5000u);
}

// The block writer stores exactly what the same values through WriteSample
// would, across file-buffer refills, with clipping noted.
TEST(WriteBlock, MatchesPerSampleWrites) {
    test::TempDir dir;
    // 3 * kBufferSize / 2 + 123 samples take 3 * kBufferSize + 246 bytes, so the writes cross
    // several refills of the file buffer.
    std::vector<int32_t> values(3 * RiffFile::kBufferSize / 2 + 123);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<int32_t>((static_cast<int64_t>(i) * 7919) % 90001) - 45000;  // reaches past 16 bits
    auto write = [&](const std::string& path, bool block) {
        PcmWaveFormat fmt = MakePcmFormat(1, 8000);
        WaveFile f;
        EXPECT_EQ(CreateWaveFile(nullptr, path, fmt, f, kCreateNew), kWaveOk);
        IoInfo io;
        EXPECT_EQ(f.io->GetInfo(io), kRiffOk);
        gStream.cancel = gStream.clip = 0;
        // Start part-way into the buffer so the block straddles refills unevenly.
        for (int i = 0; i < 5; ++i) EXPECT_EQ(WriteSample(&f, &io, i), 1);
        if (block) {
            EXPECT_EQ(WriteBlock(&f, &io, values.data(), values.size()), 1);
        } else {
            for (int32_t v : values) EXPECT_EQ(WriteSample(&f, &io, v), 1);
        }
        // Both the per-sample path and the block path must leave clip set.
        EXPECT_EQ(gStream.clip, 1);
        io.dirty = true;
        EXPECT_EQ(f.io->SetInfo(io), kRiffOk);
        EXPECT_EQ(FinishWaveFile(f, false), kWaveOk);
        EXPECT_EQ(f.Close(), 0);
    };
    write(dir.File("one.wav"), false);
    write(dir.File("block.wav"), true);
    // The two files are compared byte for byte, header included.
    EXPECT_EQ(test::ReadAll(dir.File("block.wav")), test::ReadAll(dir.File("one.wav")));
    auto w = test::ParseWave(dir.File("block.wav"));
    ASSERT_EQ(w.samples.size(), values.size() + 5);
    for (size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(w.samples[i + 5], std::clamp(values[i], -32768, 32767)) << i;

    // Once cancelled nothing more is stored.
    PcmWaveFormat fmt = MakePcmFormat(1, 8000);
    WaveFile f;
    ASSERT_EQ(CreateWaveFile(nullptr, dir.File("c.wav"), fmt, f, kCreateNew), kWaveOk);
    IoInfo io;
    ASSERT_EQ(f.io->GetInfo(io), kRiffOk);
    // The buffer position is recorded before the call. It is unchanged afterwards, so the
    // cancelled WriteBlock copied nothing in, even though it returns 1.
    uint8_t* const before = io.pchNext;
    gStream.cancel = 1;
    EXPECT_EQ(WriteBlock(&f, &io, values.data(), values.size()), 1);
    EXPECT_EQ(io.pchNext, before);
    gStream.cancel = 0;
}
