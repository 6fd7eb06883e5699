/*
 * Exercises the wave-file layer from outside. RIFF/WAVE byte images are built in memory by a chunk
 * builder, written to a temporary directory and opened with OpenWaveFile. Each open is checked for
 * its result code, the data chunk's size and offset, and that the stream is left at that offset. A
 * descriptor count taken before and after the table of cases catches any file left open on any
 * path. The remaining tests give GetWaveInfo, the two error reporters and WaveDurationMs fixed
 * inputs, then compare against a scripted prompter's recorded messages or exact numbers.
 */
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include <gtest/gtest.h>

#include "platform/prompter.h"
#include "support/test_support.h"
#include "wavefile/wave_file.h"

using namespace korvi;
using namespace korvi::wavefile;
using korvi::test::PutTag;
using korvi::test::PutU16;
using korvi::test::PutU32;

namespace {

// Counts every entry readdir returns for the process's descriptor directory, including dot entries
// and the descriptor opendir itself holds; only the difference between two calls means anything,
// since both carry the same overhead.
int OpenFdCount() {
    int n = 0;
    DIR* d = ::opendir("/proc/self/fd");
    while (::readdir(d)) ++n;
    ::closedir(d);
    return n;
}

// Builds a RIFF/WAVE file chunk by chunk.
struct WaveBuilder {
    // Bytes prepends the 12-byte RIFF header, so the first chunk written here starts at file
    // offset 12.
    std::vector<uint8_t> body;  // everything after "WAVE"
    // Used only when overrideRiff is set; otherwise the RIFF size is the body plus the 4 form-tag
    // bytes. For example, fmt (24) and 100 data bytes (108) give 136.
    uint32_t riffSizeOverride = 0;
    bool overrideRiff = false;
    std::string riffTag = "RIFF";
    std::string formTag = "WAVE";

    // Appends an 8-byte header and the payload; a non-negative sizeField writes a size that
    // disagrees with the payload actually stored. An odd payload gets one pad byte that its size
    // field does not count, so a 3-byte chunk takes 12 bytes in the file.
    WaveBuilder& Chunk(const char* id, const std::vector<uint8_t>& data, int64_t sizeField = -1) {
        PutTag(body, id);
        PutU32(body, sizeField < 0 ? static_cast<uint32_t>(data.size()) : static_cast<uint32_t>(sizeField));
        body.insert(body.end(), data.begin(), data.end());
        if (data.size() & 1) body.push_back(0);
        return *this;
    }
    // Derives byte rate and block align from channels and bits: 2 channels of 16 bits at 8000 Hz
    // give 32000 and 4. The resize cuts the chunk to 14 bytes or zero-pads it to 18 or 40, for the
    // short and extended fmt cases.
    static std::vector<uint8_t> Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, size_t size = 16) {
        std::vector<uint8_t> f;
        PutU16(f, tag);
        PutU16(f, channels);
        PutU32(f, rate);
        PutU32(f, rate * channels * (bits / 8));
        PutU16(f, static_cast<uint16_t>(channels * (bits / 8)));
        PutU16(f, bits);
        f.resize(size, 0);
        return f;
    }
    // The rate is always 8000 Hz; tag 1 is plain PCM, and other tags or bit depths make the
    // rejected variants in the table.
    WaveBuilder& Format(uint16_t tag = 1, uint16_t channels = 1, uint16_t bits = 16, size_t size = 16) {
        return Chunk("fmt ", Fmt(tag, channels, 8000, bits, size));
    }
    // Fills each byte with i*7 truncated to 8 bits so the payload is not constant; sizeField lets
    // the header claim a size other than what is written.
    WaveBuilder& Data(size_t bytes, int64_t sizeField = -1) {
        std::vector<uint8_t> d(bytes);
        for (size_t i = 0; i < bytes; ++i) d[i] = static_cast<uint8_t>(i * 7);
        return Chunk("data", d, sizeField);
    }
    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> b;
        PutTag(b, riffTag.c_str());
        PutU32(b, overrideRiff ? riffSizeOverride : static_cast<uint32_t>(body.size() + 4));
        PutTag(b, formTag.c_str());
        b.insert(b.end(), body.begin(), body.end());
        return b;
    }
};

// One table row: build returns the whole file image, and the expected offset follows the layout.
// An 18-byte fmt moves data to 12 + 26 + 8 = 46, and a 3-byte junk chunk before fmt gives 12 + 12
// + 24 + 8 = 56.
struct OpenCase {
    const char* name;
    std::function<std::vector<uint8_t>()> build;
    int expected;
    uint32_t dataBytes;    // checked on success
    uint64_t dataOffset;   // checked on success (0: not checked)
};

}  // namespace

// The expectations show oversize RIFF or data sizes being clamped to the bytes present, e.g. a
// 100-byte data chunk cut to 60 reports 60. They also show a rejection for an oversize chunk
// before data, a fmt under 16 bytes, fmt after data, and non-PCM, 0, 3 or 4 channel, zero-rate or
// non-16-bit formats.
TEST(OpenWaveFile, MalformedAndUnusualFiles) {
    const std::vector<OpenCase> cases = {
        {"canonical mono", [] { return WaveBuilder().Format().Data(100).Bytes(); }, kWaveOk, 100, 44},
        {"truncated header",
         [] {
             auto b = WaveBuilder().Format().Data(100).Bytes();
             b.resize(30);
             return b;
         },
         kWaveUnsupportedFormat, 0, 0},
        {"six bytes", [] { return std::vector<uint8_t>{'R', 'I', 'F', 'F', 0, 0}; }, kWaveUnsupportedFormat, 0, 0},
        {"empty file", [] { return std::vector<uint8_t>{}; }, kWaveUnsupportedFormat, 0, 0},
        {"not RIFF",
         [] {
             WaveBuilder w;
             w.riffTag = "RIFX";
             return w.Format().Data(8).Bytes();
         },
         kWaveUnsupportedFormat, 0, 0},
        {"not WAVE",
         [] {
             WaveBuilder w;
             w.formTag = "AVI ";
             return w.Format().Data(8).Bytes();
         },
         kWaveUnsupportedFormat, 0, 0},
        {"RIFF size beyond the file",
         [] {
             WaveBuilder w;
             w.overrideRiff = true;
             w.riffSizeOverride = 1000000;
             return w.Format().Data(40).Bytes();
         },
         kWaveOk, 40, 44},
        {"RIFF size 0xFFFFFFFF",
         [] {
             WaveBuilder w;
             w.overrideRiff = true;
             w.riffSizeOverride = 0xFFFFFFFFu;
             return w.Format().Data(40).Bytes();
         },
         kWaveOk, 40, 44},
        {"data size beyond the file",
         [] {
             auto b = WaveBuilder().Format().Data(100).Bytes();
             b.resize(44 + 60);
             return b;
         },
         kWaveOk, 60, 44},
        {"data size 0xFFFFFFFF", [] { return WaveBuilder().Format().Data(12, 0xFFFFFFFF).Bytes(); }, kWaveOk, 12, 44},
        {"odd chunk with pad byte before fmt",
         [] { return WaveBuilder().Chunk("junk", {1, 2, 3}).Format().Data(10).Bytes(); }, kWaveOk, 10, 56},
        {"chunk size 0xFFFFFFFF before data",
         [] { return WaveBuilder().Format().Chunk("junk", {1, 2, 3, 4}, 0xFFFFFFFF).Data(10).Bytes(); },
         kWaveUnsupportedFormat, 0, 0},
        {"fmt after data", [] { return WaveBuilder().Data(10).Format().Bytes(); }, kWaveUnsupportedFormat, 0, 0},
        {"no data chunk", [] { return WaveBuilder().Format().Bytes(); }, kWaveUnsupportedFormat, 0, 0},
        {"fmt of 14 bytes", [] { return WaveBuilder().Format(1, 1, 16, 14).Data(10).Bytes(); },
         kWaveUnsupportedFormat, 0, 0},
        {"fmt of 18 bytes", [] { return WaveBuilder().Format(1, 1, 16, 18).Data(10).Bytes(); }, kWaveOk, 10, 46},
        {"fmt of 40 bytes", [] { return WaveBuilder().Format(1, 2, 16, 40).Data(12).Bytes(); }, kWaveOk, 12, 68},
        {"extensible format", [] { return WaveBuilder().Format(0xFFFE, 2, 16, 40).Data(12).Bytes(); },
         kWaveUnsupportedFormat, 0, 0},
        {"compressed format", [] { return WaveBuilder().Format(2, 1, 4, 20).Data(12).Bytes(); },
         kWaveUnsupportedFormat, 0, 0},
        {"zero channels", [] { return WaveBuilder().Format(1, 0).Data(12).Bytes(); }, kWaveUnsupportedFormat, 0, 0},
        {"three channels", [] { return WaveBuilder().Format(1, 3).Data(12).Bytes(); }, kWaveUnsupportedFormat, 0, 0},
        {"four channels", [] { return WaveBuilder().Format(1, 4).Data(16).Bytes(); }, kWaveUnsupportedFormat, 0, 0},
        // Nothing can be played, timed or resampled at no samples per second.
        {"sample rate 0", [] { return test::CanonicalWave(1, 0, test::Ramp(6)); }, kWaveUnsupportedFormat, 0, 0},
        {"stereo at sample rate 0", [] { return test::CanonicalWave(2, 0, test::Ramp(8)); }, kWaveUnsupportedFormat,
         0, 0},
        {"8-bit", [] { return WaveBuilder().Format(1, 1, 8).Data(12).Bytes(); }, kWaveBadResolution, 0, 0},
        {"8-bit with 3 channels", [] { return WaveBuilder().Format(1, 3, 8).Data(12).Bytes(); }, kWaveBadResolution, 0,
         0},
        {"24-bit", [] { return WaveBuilder().Format(1, 2, 24).Data(12).Bytes(); }, kWaveBadResolution, 0, 0},
        {"32-bit", [] { return WaveBuilder().Format(1, 2, 32).Data(16).Bytes(); }, kWaveBadResolution, 0, 0},
        {"LIST between fmt and data",
         [] { return WaveBuilder().Format().Chunk("LIST", std::vector<uint8_t>(26, 'x')).Data(20).Bytes(); }, kWaveOk,
         20, 78},
        {"empty data chunk", [] { return WaveBuilder().Format().Data(0).Bytes(); }, kWaveOk, 0, 44},
    };
    test::TempDir dir;
    // Taken after the temporary directory exists and before any open, so only descriptors kept by
    // OpenWaveFile or not released by Close change the count.
    const int fdsBefore = OpenFdCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.File("case.wav");
        // Every case overwrites the same path, so each open sees only its own image.
        test::WriteAll(path, c.build());
        WaveFile f;
        int rc = OpenWaveFile(path, f, WaveAccess::Read);
        EXPECT_EQ(rc, c.expected);
        if (rc == kWaveOk) {
            ASSERT_TRUE(f.IsOpen());
            EXPECT_EQ(f.data.cksize, c.dataBytes);
            if (c.dataOffset) {
                EXPECT_EQ(f.data.dwDataOffset, c.dataOffset);
            }
            // On success the reader must stand on the first sample byte, ready for sequential
            // reads.
            EXPECT_EQ(f.io->Tell(), f.data.dwDataOffset);
        } else {
            EXPECT_FALSE(f.IsOpen());
        }
        // Close is called after failed opens too, and must return 0 on a WaveFile that never
        // opened.
        EXPECT_EQ(f.Close(), 0);
    }
    EXPECT_EQ(OpenFdCount(), fdsBefore) << "a file was left open";
}

TEST(OpenWaveFile, MissingFileAndDirectoryCannotBeOpened) {
    test::TempDir dir;
    WaveFile f;
    EXPECT_EQ(OpenWaveFile(dir.File("absent.wav"), f, WaveAccess::Read), kWaveCannotOpen);
    // A directory path fails with the same code as an absent file.
    EXPECT_EQ(OpenWaveFile(dir.Path(), f, WaveAccess::Read), kWaveCannotOpen);
}

// Without the optional arguments GetWaveInfo only fills size, channels and rate; 400 stereo
// samples of 16 bits are 800 bytes, and no prompt appears on success.
TEST(GetWaveInfo, ReportsFailuresWithTheirMessage) {
    test::TempDir dir;
    platform::ScriptedPrompter prompter;
    test::WriteWave(dir.File("s.wav"), 2, 44100, test::Ramp(400));
    uint32_t bytes = 0, rate = 0;
    int channels = 0;
    EXPECT_EQ(GetWaveInfo(&prompter, dir.File("s.wav"), bytes, channels, rate), 0);
    EXPECT_EQ(bytes, 800u);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(rate, 44100u);
    EXPECT_TRUE(prompter.Records().empty());

    // A missing file returns 108 and shows exactly one File Error message carrying the cannot-open
    // text.
    EXPECT_EQ(GetWaveInfo(&prompter, dir.File("none.wav"), bytes, channels, rate), 108);
    ASSERT_EQ(prompter.Messages().size(), 1u);
    EXPECT_EQ(prompter.Messages()[0].caption, "File Error");
    EXPECT_EQ(prompter.Messages()[0].text,
              "ERROR: Cannot open the file. The file may be in use by another program, or is corrupted.");
}

// Each code returns itself and shows one fixed text under a warning icon with the File Error
// caption; code 0 returns 0 and shows nothing.
TEST(ReportWaveFileError, MessagesByCode) {
    const std::vector<std::pair<int, std::string>> table = {
        {104, "An internal Error has occured: Contact Quillon support. "},
        {107, "ERROR: A memory error occured while accessing the wavefile."},
        {110, "ERROR: The wavefile contains a format that is not supported by Korvi"},
        {112, "ERROR: The file type is not supported."},
        {113, "ERROR: The wave file was recorded at a resolution that is not supported by Korvi. Files must have16 bit "
              "resolution."},
        {115, "ERROR: Cannot write to the specified wave file. Make sure the disk has enough free space available. "},
        {999, "ERROR: Could not open the specified file. An error occured while accessing the file."},
    };
    for (const auto& [code, text] : table) {
        platform::ScriptedPrompter p;
        EXPECT_EQ(ReportWaveFileError(p, code), code);
        ASSERT_EQ(p.Messages().size(), 1u);
        EXPECT_EQ(p.Messages()[0].text, text);
        EXPECT_EQ(p.Messages()[0].caption, "File Error");
        EXPECT_EQ(p.Messages()[0].icon, platform::Icon::Warning);
    }
    platform::ScriptedPrompter quiet;
    EXPECT_EQ(ReportWaveFileError(quiet, 0), 0);
    EXPECT_TRUE(quiet.Records().empty());
}

// Each kind puts the path into its own text, shown under an error icon rather than the warning
// icon used by ReportWaveFileError.
TEST(ReportFileAccessError, FormatsThePathIntoEachKind) {
    const std::vector<std::pair<int, std::string>> table = {
        {1, "Error writing to the file /x/a.wav\nThe disk may be full or the file permissions may be incorrect."},
        {2, "Error reading from the file /x/a.wav\nPlease check that the filename is correct."},
        {3, "Error seeking to a position in the file /x/a.wav\nThe file may be corrupt."},
        {4, "Bad or unrecognized file type: /x/a.wav"},
        {7, "Error accessing file /x/a.wav"},
    };
    for (const auto& [kind, text] : table) {
        platform::ScriptedPrompter p;
        ReportFileAccessError(p, kind, "/x/a.wav");
        ASSERT_EQ(p.Messages().size(), 1u);
        EXPECT_EQ(p.Messages()[0].text, text);
        EXPECT_EQ(p.Messages()[0].icon, platform::Icon::Error);
    }
}

// The expected values match bytes * 1000 / (channels * 2 * rate) truncated: 176400 bytes of stereo
// at 44100 Hz give exactly 1000 ms, and one byte less gives 999.
TEST(WaveDurationMs, Cases) {
    EXPECT_EQ(WaveDurationMs(176400, 2, 44100), 1000);
    EXPECT_EQ(WaveDurationMs(176399, 2, 44100), 999);
    // A zero channel count or zero rate gives 0 rather than a division by zero.
    EXPECT_EQ(WaveDurationMs(100, 0, 44100), 0);
    EXPECT_EQ(WaveDurationMs(100, 1, 0), 0);
    // The largest 32-bit size, 4294967295 bytes mono at 8000 Hz, yields 268435455 ms, so the
    // product with 1000 must not wrap in 32 bits.
    EXPECT_EQ(WaveDurationMs(0xFFFFFFFFu, 1, 8000), 268435455);
}
