/*
 * Checks CreateWaveFile and FinishWaveFile on new, existing, missing, corrupt, unwritable and
 * near-4 GiB files. Each test creates or opens a file in one of the create modes and writes raw
 * data bytes through f.io. It then finishes the file with a flag saying whether the data grew, and
 * closes it. Results are checked against a canonical 44-byte header, a parse of the file, sox
 * where it is installed, and raw reads with POSIX calls.
 */
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/prompter.h"
#include "support/test_support.h"
#include "wavefile/wave_file.h"

using namespace korvi;
using namespace korvi::wavefile;

namespace {

// Writes raw sample bytes through the file layer and finishes the file.
void WriteAndFinish(WaveFile& f, const std::vector<uint8_t>& bytes, bool grows) {
    // The write must take every byte; FinishWaveFile then settles the header before Close.
    ASSERT_EQ(f.io->Write(bytes.data(), bytes.size()), static_cast<int64_t>(bytes.size()));
    ASSERT_EQ(FinishWaveFile(f, grows), kWaveOk);
    ASSERT_EQ(f.Close(), 0);
}

// Byte i is seed + 3i modulo 256, so neighbouring bytes differ and a misplaced byte shows.
std::vector<uint8_t> Bytes(size_t n, uint8_t seed) {
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 3);
    return b;
}

}  // namespace

TEST(CreateWaveFile, NewFileHasTheCanonicalHeaderAndPad) {
    test::TempDir dir;
    // 0 and the odd sizes 1 and 1001 test the pad byte; 70000 needs a third size byte.
    for (size_t n : {0u, 1u, 2u, 1001u, 70000u}) {
        SCOPED_TRACE(n);
        std::string path = dir.File("new.wav");
        PcmWaveFormat fmt = MakePcmFormat(2, 22050);
        WaveFile f;
        ASSERT_EQ(CreateWaveFile(nullptr, path, fmt, f, kCreateNew), kWaveOk);
        // Writing starts right after the 44-byte header.
        EXPECT_EQ(f.io->Tell(), 44u);
        auto payload = Bytes(n, 9);
        WriteAndFinish(f, payload, false);

        auto file = test::ReadAll(path);
        // An odd payload gets one pad byte, so 1001 bytes take 1002 on disk.
        size_t padded = n + (n & 1);
        ASSERT_EQ(file.size(), 44 + padded);
        auto expected = test::CanonicalWave(2, 22050, {});
        // Header fields: sizes n and 36 + n (+1 when padded).
        uint32_t riffSize = static_cast<uint32_t>(36 + padded);
        expected[4] = static_cast<uint8_t>(riffSize);
        expected[5] = static_cast<uint8_t>(riffSize >> 8);
        expected[6] = static_cast<uint8_t>(riffSize >> 16);
        // Only the low three bytes are set, as every n here is below 2^24.
        expected[40] = static_cast<uint8_t>(n);
        expected[41] = static_cast<uint8_t>(n >> 8);
        expected[42] = static_cast<uint8_t>(n >> 16);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), file.begin()));
        EXPECT_TRUE(std::equal(payload.begin(), payload.end(), file.begin() + 44));
        if (n & 1) {
            EXPECT_EQ(file.back(), 0);
        }
    }
}

TEST(CreateWaveFile, SoxReadsWhatWeWrite) {
    // Skipped when soxi is not on the path.
    if (test::RunCommand("command -v soxi >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox is not installed";
    test::TempDir dir;
    std::string path = dir.File("sox.wav");
    PcmWaveFormat fmt = MakePcmFormat(2, 48000);
    WaveFile f;
    ASSERT_EQ(CreateWaveFile(nullptr, path, fmt, f, kCreateNew), kWaveOk);
    // 4 * 4800 bytes of 16-bit stereo are 4800 frames, which soxi -s reports.
    WriteAndFinish(f, Bytes(4 * 4800, 1), false);
    std::string out;
    ASSERT_EQ(test::RunCommand("soxi -c '" + path + "'; soxi -r '" + path + "'; soxi -s '" + path + "'", &out), 0);
    EXPECT_EQ(out, "2\n48000\n4800\n");
}

TEST(CreateWaveFile, ModesOnExistingFiles) {
    test::TempDir dir;
    std::string path = dir.File("old.wav");
    auto samples = test::Ramp(1000, -500);
    // 1000 samples make 2000 data bytes after a 44-byte header.
    const auto original = test::CanonicalWave(1, 8000, samples);

    // Mode 1 discards the old contents.
    test::WriteAll(path, original);
    PcmWaveFormat fmt = MakePcmFormat(1, 8000);
    WaveFile f;
    ASSERT_EQ(CreateWaveFile(nullptr, path, fmt, f, kCreateNew), kWaveOk);
    WriteAndFinish(f, std::vector<uint8_t>(), false);
    // kCreateNew cuts the old file down to a bare header.
    EXPECT_EQ(test::ReadAll(path).size(), 44u);

    // Mode 2 opens at the first sample; overwriting without growth keeps the sizes.
    test::WriteAll(path, original);
    // kCreateOverwrite keeps the old data and its size and places the position at the first
    // sample.
    ASSERT_EQ(CreateWaveFile(nullptr, path, fmt, f, kCreateOverwrite), kWaveOk);
    EXPECT_EQ(f.io->Tell(), 44u);
    EXPECT_EQ(f.data.cksize, 2000u);
    // The little-endian bytes 0x34, 0x12 form 0x1234; the second sample and both sizes are
    // untouched.
    WriteAndFinish(f, {0x34, 0x12}, false);
    auto parsed = test::ParseWave(path);
    ASSERT_TRUE(parsed.ok);
    EXPECT_EQ(parsed.dataSize, 2000u);
    EXPECT_EQ(parsed.samples[0], 0x1234);
    EXPECT_EQ(parsed.samples[1], samples[1]);

    // Mode 0 appends past the last sample, and both sizes grow.
    test::WriteAll(path, original);
    // kCreateAppend places the position after the 2000 existing data bytes.
    ASSERT_EQ(CreateWaveFile(nullptr, path, fmt, f, kCreateAppend), kWaveOk);
    EXPECT_EQ(f.io->Tell(), 44u + 2000u);
    // With grows set, the sizes become 2000 + 4 = 2004 and 2004 + 36 = 2040.
    WriteAndFinish(f, {1, 0, 2, 0}, true);
    parsed = test::ParseWave(path);
    EXPECT_EQ(parsed.dataSize, 2004u);
    EXPECT_EQ(parsed.riffSize, 2040u);
    EXPECT_EQ(parsed.samples[1000], 1);
    EXPECT_EQ(parsed.samples[1001], 2);

    // Mode 2 and 4 on a missing file create it.
    for (int mode : {kCreateOverwrite, kCreateUnbuffered}) {
        std::string fresh = dir.File("fresh" + std::to_string(mode) + ".wav");
        // A missing file is made new: one 2-byte sample gives sizes 2 and 38.
        ASSERT_EQ(CreateWaveFile(nullptr, fresh, fmt, f, mode), kWaveOk);
        WriteAndFinish(f, {5, 0}, false);
        parsed = test::ParseWave(fresh);
        EXPECT_EQ(parsed.dataSize, 2u);
        EXPECT_EQ(parsed.riffSize, 38u);
    }
}

TEST(CreateWaveFile, ReopeningWithAnotherFormatFailsAndLeavesTheFileAlone) {
    test::TempDir dir;
    std::string path = dir.File("stereo.wav");
    test::WriteWave(path, 2, 44100, test::Ramp(100));
    const auto before = test::ReadAll(path);
    // One format differs in channels and the other in rate. Each is refused, f stays closed and
    // the file's bytes are unchanged.
    for (auto fmt : {MakePcmFormat(1, 44100), MakePcmFormat(2, 48000)}) {
        WaveFile f;
        EXPECT_EQ(CreateWaveFile(nullptr, path, fmt, f, kCreateOverwrite), kWaveUnsupportedFormat);
        EXPECT_FALSE(f.IsOpen());
    }
    EXPECT_EQ(test::ReadAll(path), before);

    // A corrupt existing file is reported and not touched.
    test::WriteAll(path, {'R', 'I', 'F', 'F', 1, 2});
    platform::ScriptedPrompter p;
    PcmWaveFormat fmt = MakePcmFormat(2, 44100);
    WaveFile f;
    // With a prompter given, the refusal shows exactly one message, and the file keeps its six
    // bytes.
    EXPECT_EQ(CreateWaveFile(&p, path, fmt, f, kCreateAppend), kWaveUnsupportedFormat);
    EXPECT_EQ(p.Messages().size(), 1u);
    EXPECT_EQ(test::ReadAll(path).size(), 6u);
}

TEST(CreateWaveFile, UnwritableLocationGives115) {
    PcmWaveFormat fmt = MakePcmFormat(1, 8000);
    WaveFile f;
    // A missing directory and a path that names a directory both give kWaveCannotWrite.
    EXPECT_EQ(CreateWaveFile(nullptr, "/nonexistent-dir/x.wav", fmt, f, kCreateNew), kWaveCannotWrite);
    test::TempDir dir;
    EXPECT_EQ(CreateWaveFile(nullptr, dir.Path(), fmt, f, kCreateNew), kWaveCannotWrite);
    EXPECT_FALSE(f.IsOpen());
}

// Positions are 32-bit data offsets, but the file offset of the last bytes of a
// data chunk near 4 GiB is past 4 GiB. Sparse files keep this cheap.
TEST(LargeFiles, DataChunkNearFourGigabytesOpensAndFinishes) {
    test::TempDir dir;
    // 0xFFFFFFD8 + 36 = 0xFFFFFFFC, so the RIFF size still fits in 32 bits, and the data size is a
    // multiple of the 4-byte frame.
    const uint32_t dataBytes = 0xFFFFFFD8u;  // the largest whole stereo frame count a RIFF size allows
    std::string path = dir.File("huge.wav");
    {
        auto header = test::CanonicalWave(2, 44100, {});
        // The data size is written little-endian into bytes 40 to 43.
        header[40] = 0xD8;
        header[41] = header[42] = header[43] = 0xFF;
        uint32_t riff = dataBytes + 36;
        for (int i = 0; i < 4; ++i) header[4 + i] = static_cast<uint8_t>(riff >> (8 * i));
        test::WriteAll(path, header);
        int fd = ::open(path.c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        // ftruncate extends the file to full length without writing the data; where that fails,
        // the test is skipped.
        if (::ftruncate(fd, 44 + static_cast<off_t>(dataBytes)) != 0) {
            ::close(fd);
            GTEST_SKIP() << "cannot make a sparse 4 GiB file here";
        }
        const uint8_t tail[4] = {0x11, 0x22, 0x33, 0x44};
        // The last four data bytes start at 44 + 0xFFFFFFD8 - 4 = 2^32, just past what a 32-bit
        // offset reaches.
        ASSERT_EQ(::pwrite(fd, tail, 4, 44 + static_cast<off_t>(dataBytes) - 4), 4);
        ::close(fd);
    }
    WaveFile f;
    ASSERT_EQ(OpenWaveFile(path, f, WaveAccess::Read), kWaveOk);
    EXPECT_EQ(f.data.cksize, dataBytes);
    // The expected position is 2^32, so the seek result has to come out in 64 bits.
    ASSERT_EQ(f.io->Seek(static_cast<int64_t>(f.data.dwDataOffset + dataBytes - 4), SEEK_SET),
              static_cast<int64_t>(44 + static_cast<uint64_t>(dataBytes) - 4));
    uint8_t got[4];
    ASSERT_EQ(f.io->Read(got, 4), 4);
    EXPECT_EQ(got[0], 0x11);
    EXPECT_EQ(got[3], 0x44);
    EXPECT_EQ(f.Close(), 0);

    // Append one frame less than the limit: both sizes are rewritten past 4 GiB offsets.
    ASSERT_EQ(::truncate(path.c_str(), 44 + static_cast<off_t>(dataBytes) - 4), 0);
    {
        int fd = ::open(path.c_str(), O_RDWR);
        const uint8_t size[4] = {0xD4, 0xFF, 0xFF, 0xFF};
        ASSERT_EQ(::pwrite(fd, size, 4, 40), 4);
        ::close(fd);
    }
    PcmWaveFormat fmt = MakePcmFormat(2, 44100);
    // Append places the position at 44 + 0xFFFFFFD4 = 2^32.
    ASSERT_EQ(CreateWaveFile(nullptr, path, fmt, f, kCreateAppend), kWaveOk);
    EXPECT_EQ(f.io->Tell(), 44 + static_cast<uint64_t>(dataBytes) - 4);
    const uint8_t frame[4] = {1, 2, 3, 4};
    ASSERT_EQ(f.io->Write(frame, 4), 4);
    // Growing by one frame brings the sizes back to 0xFFFFFFD8 and 0xFFFFFFFC.
    ASSERT_EQ(FinishWaveFile(f, true), kWaveOk);
    EXPECT_EQ(f.Close(), 0);
    int fd = ::open(path.c_str(), O_RDONLY);
    uint8_t head[44];
    ASSERT_EQ(::pread(fd, head, 44, 0), 44);
    uint8_t last[4];
    ASSERT_EQ(::pread(fd, last, 4, 44 + static_cast<off_t>(dataBytes) - 4), 4);
    off_t end = ::lseek(fd, 0, SEEK_END);
    ::close(fd);
    auto u32 = [&](int at) {
        // Reads a little-endian 32-bit header field. The top byte is widened to unsigned before
        // its 24-bit shift, so it does not land in an int's sign bit.
        return head[at] | (head[at + 1] << 8) | (head[at + 2] << 16) | (static_cast<uint32_t>(head[at + 3]) << 24);
    };
    EXPECT_EQ(u32(40), dataBytes);
    EXPECT_EQ(u32(4), dataBytes + 36);
    EXPECT_EQ(last[0], 1);
    EXPECT_EQ(last[3], 4);
    // The data size is even, so no pad byte follows and the file ends at 44 + dataBytes.
    EXPECT_EQ(static_cast<uint64_t>(end), 44 + static_cast<uint64_t>(dataBytes));
}
