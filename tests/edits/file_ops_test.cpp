/*
 * Runs each wave edit (range copy, cut, insert, mix, crossfade, reverse copy, gain and gap
 * interpolation) on small wave files written into a temporary directory. It then checks the
 * resulting samples, the header sizes, and every message or question the ScriptedPrompter
 * recorded. Each edit takes byte positions into the data chunk, and the expectations turn them
 * into sample indexes by rounding down to whole frames and halving. The FileOps fixture resets
 * globals around every test and points temporary copies at a fresh tmp folder, so a test can prove
 * an insert's tail copy was removed or kept. Full-disk cases run on a size-limited tmpfs and skip
 * where it cannot be mounted; a capturing preview output compares what a crossfade preview plays
 * with what write mode writes.
 */
#include "edits/file_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>

#include "platform/temp_name.h"
#include "engine/preview.h"
#include "engine/run_state.h"
#include "platform/event_loop.h"
#include "platform/settings.h"
#include "wavefile/block_stream.h"
#include "platform/file_system.h"
#include "platform/prompter.h"
#include "restoration/gap_prediction.h"
#include "support/globals.h"
#include "support/test_support.h"
#include "support/tmpfs_mount.h"

namespace korvi::edits {
namespace {

using namespace korvi::wavefile;

using platform::Answer;
using platform::ScriptedPrompter;
using test::ParseWave;
using test::WriteWave;

// Expected prompter texts; a write failure is reported as kWriteError1, then the destination path,
// then kWriteError2.
const std::string kWriteError1 = "Error writing to the file ";
const std::string kWriteError2 = "\nThe disk may be full or the file permissions may be incorrect.";
const std::string kCannotOpen =
    "ERROR: Cannot open the file. The file may be in use by another program, or is corrupted.";

// Only the interleaved samples of the parsed file, so comparisons ignore the header bytes.
std::vector<int16_t> Samples(const std::string& path) { return ParseWave(path).samples; }

// Joins the parts in the given order; an empty list gives an empty vector.
std::vector<int16_t> Concat(std::initializer_list<std::vector<int16_t>> parts) {
    std::vector<int16_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// Half-open range [from, to) counted in samples, not bytes; the caller keeps from <= to <=
// v.size().
std::vector<int16_t> Slice(const std::vector<int16_t>& v, size_t from, size_t to) {
    return std::vector<int16_t>(v.begin() + static_cast<long>(from), v.begin() + static_cast<long>(to));
}

// A canonical file followed by a LIST chunk after its data.
void WriteWaveWithTrailer(const std::string& path, int channels, const std::vector<int16_t>& s) {
    // Builds the canonical file, then appends a 16-byte LIST chunk: the tag, a size of 8, and the
    // 8 bytes INFO and abcd that this size covers.
    auto b = test::CanonicalWave(channels, 44100, s);
    test::PutTag(b, "LIST");
    test::PutU32(b, 8);
    test::PutTag(b, "INFO");
    test::PutTag(b, "abcd");
    // The RIFF size counts everything after its own 8-byte tag and size field, so it is recomputed
    // once the trailer is on; tests compare the last 16 bytes as this trailer.
    uint32_t riff = static_cast<uint32_t>(b.size() - 8);
    std::memcpy(b.data() + 4, &riff, 4);
    test::WriteAll(path, b);
}

// Passes only when the data chunk runs to the very end and the RIFF size is the file size minus 8,
// so it is not used on files carrying a trailer.
void ExpectHeaderDescribesFile(const std::string& path) {
    auto w = ParseWave(path);
    ASSERT_TRUE(w.ok) << path;
    EXPECT_EQ(w.fileSize, w.dataOffset + w.dataSize) << path;
    EXPECT_EQ(w.riffSize, w.fileSize - 8) << path;
}

class FileOps : public ::testing::Test {
protected:
    // Clears shared globals and sends temporary copies into dir/tmp, created here so tests can
    // list it and expect it empty.
    void SetUp() override {
        test::ResetGlobals();
        platform::SetTempDirectory(dir.File("tmp"));
        std::filesystem::create_directories(dir.File("tmp"));
    }
    // Resets the globals again so state a test sets, such as the stream cancel flag, does not
    // reach the next test.
    void TearDown() override { test::ResetGlobals(); }
    test::TempDir dir;
    ScriptedPrompter prompter;
};

// --- copy -------------------------------------------------------------------

TEST_F(FileOps, CopyRangeIntoNewAndExistingFiles) {
    // 4000 samples in 4-byte stereo frames make 8000 data bytes.
    auto src = test::Noise(4000, 1);  // stereo, 2000 frames
    WriteWave(dir.File("s.wav"), 2, 44100, src);
    // New file; unaligned positions are rounded down to frames.
    ASSERT_EQ(1, WaveCopyRange(prompter, dir.File("s.wav"), dir.File("new.wav"), 402, 1203, 0, 0));
    // Arguments are source start, source end, destination start and destination end in bytes; 402
    // and 1203 round down to 400 and 1200, samples 200 to 600.
    EXPECT_EQ(Slice(src, 200, 600), Samples(dir.File("new.wav")));
    ExpectHeaderDescribesFile(dir.File("new.wav"));
    EXPECT_EQ(2, ParseWave(dir.File("new.wav")).channels);

    // Into an existing, shorter destination: extended, both sizes rewritten.
    auto dst = test::Ramp(100, -50);
    WriteWave(dir.File("d.wav"), 2, 44100, dst);
    // Source bytes [0, 400), 200 samples, land from destination byte 160 (sample 80), so the
    // 100-sample destination grows to 80 + 200 = 280 samples.
    ASSERT_EQ(1, WaveCopyRange(prompter, dir.File("s.wav"), dir.File("d.wav"), 0, 400, 160, 0));
    EXPECT_EQ(Concat({Slice(dst, 0, 80), Slice(src, 0, 200)}), Samples(dir.File("d.wav")));
    ExpectHeaderDescribesFile(dir.File("d.wav"));

    // Limited by the destination end; source end 0 is the end of the data.
    WriteWave(dir.File("d2.wav"), 2, 44100, dst);
    // Source from byte 7600 (sample 3800) to its end, but the destination range [8, 24) holds only
    // 16 bytes, so just 8 samples land over samples 4 to 11.
    ASSERT_EQ(1, WaveCopyRange(prompter, dir.File("s.wav"), dir.File("d2.wav"), 7600, 0, 8, 24));
    EXPECT_EQ(Concat({Slice(dst, 0, 4), Slice(src, 3800, 3808), Slice(dst, 12, 100)}), Samples(dir.File("d2.wav")));

    // A destination start past the end of the data leaves silence in between.
    WriteWave(dir.File("d3.wav"), 2, 44100, Slice(dst, 0, 4));
    // d3 holds 8 data bytes; writing 8 bytes from byte 16 leaves samples 4 to 7 as zeros before
    // the source's first 4 samples.
    ASSERT_EQ(1, WaveCopyRange(prompter, dir.File("s.wav"), dir.File("d3.wav"), 0, 8, 16, 0));
    EXPECT_EQ(Concat({Slice(dst, 0, 4), std::vector<int16_t>(4, 0), Slice(src, 0, 4)}), Samples(dir.File("d3.wav")));
    // No call above showed a message or asked a question.
    EXPECT_TRUE(prompter.Records().empty());
}

TEST_F(FileOps, CopyRangeFailuresLeaveFilesAlone) {
    WriteWave(dir.File("mono.wav"), 1, 44100, test::Ramp(100));
    WriteWave(dir.File("stereo.wav"), 2, 44100, test::Ramp(100));
    // Byte snapshot proving the failing copies leave the destination as it was.
    auto before = test::ReadAll(dir.File("stereo.wav"));

    // A missing source: the wave layer's open error, nothing created.
    EXPECT_EQ(0, WaveCopyRange(prompter, dir.File("none.wav"), dir.File("x.wav"), 0, 0, 0, 0));
    // The missing source gives exactly one message.
    ASSERT_EQ(1u, prompter.Messages().size());
    EXPECT_EQ(kCannotOpen, prompter.Messages()[0].text);
    EXPECT_FALSE(platform::FileExists(dir.File("x.wav")));
    prompter.Clear();

    // A destination of another channel count: the write-error report, destination untouched.
    EXPECT_EQ(0, WaveCopyRange(prompter, dir.File("mono.wav"), dir.File("stereo.wav"), 0, 0, 0, 0));
    // A mono source onto the stereo destination is the case here.
    ASSERT_EQ(1u, prompter.Messages().size());
    EXPECT_EQ(kWriteError1 + dir.File("stereo.wav") + kWriteError2, prompter.Messages()[0].text);
    EXPECT_EQ(before, test::ReadAll(dir.File("stereo.wav")));
    prompter.Clear();

    // A start beyond the source's data.
    EXPECT_EQ(0, WaveCopyRange(prompter, dir.File("mono.wav"), dir.File("y.wav"), 400, 0, 0, 0));
    // Byte 400 lies past the 200 data bytes of the 100-sample mono file.
    ASSERT_EQ(1u, prompter.Messages().size());
    EXPECT_EQ("File size mismatch. Cannot Seek to position", prompter.Messages()[0].text);
    EXPECT_EQ("Error", prompter.Messages()[0].caption);
    EXPECT_FALSE(platform::FileExists(dir.File("y.wav")));
}

TEST_F(FileOps, CopyRangeOntoAFullDisk) {
    // A 256 KiB filesystem that can be filled on purpose to force write failures.
    test::TmpfsMount disk(dir.File("disk"), 256 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a size-limited tmpfs here (needs root)";
    // 60000 mono samples make a 120000-byte copy.
    auto src = test::Noise(60000, 3);
    WriteWave(dir.File("s.wav"), 1, 44100, src);
    auto small = test::Ramp(1000);
    WriteWave(disk.File("d.wav"), 1, 44100, small);
    auto before = test::ReadAll(disk.File("d.wav"));
    // Leaves 40 KiB free, too little for the 120000-byte copy.
    ASSERT_TRUE(disk.LeaveFree(40 * 1024));

    // A new file that does not fit is not left behind half written.
    EXPECT_EQ(0, WaveCopyRange(prompter, dir.File("s.wav"), disk.File("new.wav"), 0, 0, 0, 0));
    ASSERT_EQ(1u, prompter.Messages().size());
    EXPECT_EQ(kWriteError1 + disk.File("new.wav") + kWriteError2, prompter.Messages()[0].text);
    EXPECT_FALSE(platform::FileExists(disk.File("new.wav")));

    // An existing file that would grow keeps its header true to its contents.
    prompter.Clear();
    // Copying the whole source from byte 2000 would grow the 2000-byte data past the free space;
    // one message, and the bytes match the snapshot.
    EXPECT_EQ(0, WaveCopyRange(prompter, dir.File("s.wav"), disk.File("d.wav"), 0, 0, 2000, 0));
    EXPECT_EQ(1u, prompter.Messages().size());
    EXPECT_EQ(before, test::ReadAll(disk.File("d.wav")));
}

// --- cut --------------------------------------------------------------------

TEST_F(FileOps, CutRange) {
    auto s = test::Ramp(40, 1);  // stereo: 20 frames, 80 bytes
    // start and end are byte positions; keepTo is how many leading samples stay, resumeAt the
    // sample index where kept data resumes.
    struct Case { uint32_t start, end; size_t keepTo, resumeAt; };
    // Positions round down to frames: [5, 11) removes bytes 4..7.
    for (Case c : {Case{5, 11, 2, 4}, Case{0, 80, 0, 40}, Case{0, 0, 0, 0}, Case{76, 80, 38, 40}, Case{0, 4, 0, 2}}) {
        // The other cases remove all 80 bytes, nothing for start and end both 0, the last frame,
        // and the first frame.
        SCOPED_TRACE(c.start);
        WriteWave(dir.File("c.wav"), 2, 44100, s);
        ASSERT_EQ(1, WaveCutRange(prompter, dir.File("c.wav"), c.start, c.end));
        EXPECT_EQ(Concat({Slice(s, 0, c.keepTo), Slice(s, c.resumeAt, 40)}), Samples(dir.File("c.wav")));
        ExpectHeaderDescribesFile(dir.File("c.wav"));
    }
    // Cutting up to the end keeps a chunk that followed the data, moved behind its new end.
    WriteWaveWithTrailer(dir.File("t.wav"), 1, test::Ramp(50));
    // Mono, 50 samples: 100 data bytes followed by the 16-byte trailer.
    const auto before = test::ReadAll(dir.File("t.wav"));
    // Cuts bytes 60 to 100, the end of the data, leaving 60 data bytes: 44 header + 60 + 16
    // trailer bytes in all.
    ASSERT_EQ(1, WaveCutRange(prompter, dir.File("t.wav"), 60, 100));
    const auto after = test::ReadAll(dir.File("t.wav"));
    ASSERT_EQ(44u + 60u + 16u, after.size());
    // The trailer's 16 bytes arrive unchanged at the file's new end.
    EXPECT_TRUE(std::equal(before.end() - 16, before.end(), after.end() - 16));
    const auto w = ParseWave(dir.File("t.wav"));
    EXPECT_EQ(w.dataSize, 60u);
    EXPECT_EQ(w.riffSize, after.size() - 8);
    EXPECT_TRUE(prompter.Records().empty());
}

TEST_F(FileOps, CutRangeRefusals) {
    WriteWave(dir.File("c.wav"), 1, 44100, test::Ramp(50));
    auto before = test::ReadAll(dir.File("c.wav"));
    // End 10 before start 20.
    EXPECT_EQ(0, WaveCutRange(prompter, dir.File("c.wav"), 20, 10));
    // End 102 lies past the 100 data bytes.
    EXPECT_EQ(0, WaveCutRange(prompter, dir.File("c.wav"), 20, 102));
    // A missing file gives the open error, captioned File Error.
    EXPECT_EQ(0, WaveCutRange(prompter, dir.File("missing.wav"), 0, 2));
    auto m = prompter.Messages();
    ASSERT_EQ(3u, m.size());
    EXPECT_EQ("Cut size does not match file size", m[0].text);  // an end before the start
    EXPECT_EQ("Cut size does not match file size", m[1].text);
    EXPECT_EQ(kCannotOpen, m[2].text);
    EXPECT_EQ("File Error", m[2].caption);
    // None of the refusals changed the file.
    EXPECT_EQ(before, test::ReadAll(dir.File("c.wav")));
}

// --- insert -----------------------------------------------------------------

TEST_F(FileOps, InsertFile) {
    // 30 target samples and 8 to insert, each used as mono and as stereo.
    auto t = test::Ramp(30, 100);
    auto ins = test::Ramp(8, -9);
    for (int channels : {1, 2}) {
        // Byte positions: 0 inserts before everything, 14 and 15 test frame rounding, and 60 is
        // the end of the 60-byte data, so the insert appends.
        for (uint32_t pos : {0u, 14u, 15u, 60u}) {
            SCOPED_TRACE(std::to_string(channels) + " channels at " + std::to_string(pos));
            WriteWave(dir.File("t.wav"), channels, 8000, t);
            WriteWave(dir.File("i.wav"), channels, 8000, ins);
            ASSERT_EQ(1, WaveInsertFile(prompter, dir.File("t.wav"), pos, dir.File("i.wav")));
            // Rounds pos down to a frame and halves it: stereo at 15 gives (15 - 3) / 2 = sample
            // 6, mono at 15 gives (15 - 1) / 2 = 7.
            size_t at = (pos - pos % (2u * channels)) / 2;
            EXPECT_EQ(Concat({Slice(t, 0, at), ins, Slice(t, at, 30)}), Samples(dir.File("t.wav")));
            ExpectHeaderDescribesFile(dir.File("t.wav"));
        }
    }
    EXPECT_TRUE(prompter.Records().empty());
    // The tail copy is gone afterwards.
    EXPECT_TRUE(std::filesystem::is_empty(dir.File("tmp")));
    // Beyond the end: fails, and says so.
    EXPECT_EQ(0, WaveInsertFile(prompter, dir.File("t.wav"), 1000, dir.File("i.wav")));
    // Byte 1000 is far past the 60-byte data.
    ASSERT_EQ(1u, prompter.Messages().size());
    EXPECT_EQ("File size mismatch. Cannot Seek to position", prompter.Messages()[0].text);
}

TEST_F(FileOps, InsertRefusesAnotherFormatBeforeTouchingAnything) {
    WriteWave(dir.File("t.wav"), 2, 8000, test::Ramp(30));
    WriteWave(dir.File("i.wav"), 1, 8000, test::Ramp(8));
    auto before = test::ReadAll(dir.File("t.wav"));
    // Stereo target, mono insert file: refused with one message, the target unchanged and no tail
    // copy left in dir/tmp.
    EXPECT_EQ(0, WaveInsertFile(prompter, dir.File("t.wav"), 8, dir.File("i.wav")));
    EXPECT_EQ(1u, prompter.Messages().size());
    EXPECT_EQ(before, test::ReadAll(dir.File("t.wav")));
    EXPECT_TRUE(std::filesystem::is_empty(dir.File("tmp")));
}

TEST_F(FileOps, InsertAsksAboutSpaceOnlyWhenShort) {
    // 512 KiB, room enough for the first insert.
    test::TmpfsMount disk(dir.File("disk"), 512 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a size-limited tmpfs here (needs root)";
    auto t = test::Noise(20000, 5);  // 40000 bytes
    WriteWave(disk.File("t.wav"), 1, 8000, t);
    WriteWave(dir.File("i.wav"), 1, 8000, test::Noise(10000, 6));  // 20000 bytes
    // Plenty of room: no question.
    ASSERT_EQ(1, WaveInsertFile(prompter, disk.File("t.wav"), 0, dir.File("i.wav")));
    // Inserting at 0 grew the data from 40000 to 60000 bytes without asking, because space was
    // ample.
    EXPECT_TRUE(prompter.Records().empty());

    // Room for less than tail + inserted + 100 bytes: asked; No leaves the file alone.
    WriteWave(disk.File("t.wav"), 1, 8000, t);
    // t.wav was rewritten at its original 40000 data bytes for the second attempt.
    auto before = test::ReadAll(disk.File("t.wav"));
    // 45056 bytes stay free, less than 40000 + 20000 + 100 = 60100, so the space question comes
    // up.
    ASSERT_TRUE(disk.LeaveFree(44 * 1024));
    // The scripted prompter answers the coming question with No.
    prompter.QueueAnswer(Answer::No);
    // Declining returns kEditCancelled rather than a failure and shows no message.
    EXPECT_EQ(kEditCancelled, WaveInsertFile(prompter, disk.File("t.wav"), 0, dir.File("i.wav")));
    EXPECT_TRUE(prompter.Messages().empty());
    auto q = prompter.Questions();
    ASSERT_EQ(1u, q.size());
    EXPECT_EQ("You may not have enough disk space to complete this operation. If you continue you may corrupt the "
              "source file.\nDo you wish to continue?",
              q[0].text);
    EXPECT_EQ("Insert wave", q[0].caption);
    EXPECT_EQ(platform::Buttons::YesNo, q[0].buttons);
    EXPECT_EQ(before, test::ReadAll(disk.File("t.wav")));
}

TEST_F(FileOps, InsertOntoAFullDiskPutsTheTargetBack) {
    test::TmpfsMount disk(dir.File("disk"), 512 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a size-limited tmpfs here (needs root)";
    auto t = test::Noise(50000, 7);  // 100000 bytes
    // The record beside the target is small (the tail is kept in the tail
    // copy, elsewhere): the grown file does not fit, the target is put back
    // and the tail copy named.
    struct Case { size_t insertedSamples; uint32_t position; size_t free; };
    // Each case inserts at byte 40000 (sample 20000): 200000 bytes with 40 KiB or 120 KiB free,
    // and 80000 bytes with 60 KiB free.
    for (Case c : {Case{100000, 40000, 40 * 1024}, Case{100000, 40000, 120 * 1024}, Case{40000, 40000, 60 * 1024}}) {
        SCOPED_TRACE(c.free);
        // Clears tail copies and the filler file from the previous case so every case starts from
        // the same free space.
        for (const auto& e : std::filesystem::directory_iterator(dir.File("tmp"))) std::filesystem::remove(e.path());
        std::filesystem::remove(disk.File("filler"));
        WriteWave(disk.File("t.wav"), 1, 8000, t);
        WriteWave(dir.File("i.wav"), 1, 8000, test::Noise(c.insertedSamples, 8));
        auto before = test::ReadAll(disk.File("t.wav"));
        ASSERT_TRUE(disk.LeaveFree(c.free));
        prompter.Clear();
        // Yes carries on past the space question into the failing write.
        prompter.QueueAnswer(Answer::Yes);
        EXPECT_EQ(0, WaveInsertFile(prompter, disk.File("t.wav"), c.position, dir.File("i.wav")));
        EXPECT_EQ(before, test::ReadAll(disk.File("t.wav")));
        // Neither the .t.wav.korvi-intent record nor its .new form is left beside the target once
        // it is put back.
        EXPECT_FALSE(std::filesystem::exists(disk.File(".t.wav.korvi-intent")));
        EXPECT_FALSE(std::filesystem::exists(disk.File(".t.wav.korvi-intent.new")));
        std::vector<std::string> left;
        for (const auto& e : std::filesystem::directory_iterator(dir.File("tmp"))) left.push_back(e.path().string());
        auto m = prompter.Messages();
        ASSERT_FALSE(m.empty());
        // The first message is the write-error report for the target.
        EXPECT_EQ(kWriteError1 + disk.File("t.wav") + kWriteError2, m.front().text);
        // The tail copy stays, named in the last message.
        ASSERT_EQ(1u, left.size());
        // The tail copy holds the target's samples from 20000, byte 40000, to its end at 50000.
        EXPECT_EQ(Slice(t, 20000, 50000), Samples(left[0]));
        EXPECT_EQ("The insert into " + disk.File("t.wav") +
                      " could not be completed. The file has been put back as it was before. A copy of its data "
                      "after the insert position remains in " + left[0],
                  m.back().text);
        EXPECT_EQ("Insert wave", m.back().caption);
    }
}

// --- mix --------------------------------------------------------------------

TEST_F(FileOps, MixInto) {
    // Mono source and destination samples, each level in percent, and the expected mixed sample.
    struct Case { int16_t src, dst; int srcLevel, dstLevel; int16_t want; };
    // Sums clip at the 16-bit limits; 3 * 0.5 + 4 * 0.5 = 3.5 truncates toward zero to 3 and -3.5
    // to -3; 1000 at 50% over silence gives 500; a 0% source leaves 200.
    for (Case c : {Case{32767, 32767, 100, 100, 32767}, Case{-32768, -32768, 100, 100, -32768}, Case{3, 4, 50, 50, 3},
                   Case{-3, -4, 50, 50, -3}, Case{1000, 0, 50, 100, 500}, Case{100, 200, 0, 100, 200}}) {
        SCOPED_TRACE(c.want);
        // The destination's 7 and 9 sit around sample 1 to show only that sample changes.
        WriteWave(dir.File("s.wav"), 1, 8000, {c.src, c.src});
        WriteWave(dir.File("d.wav"), 1, 8000, {7, c.dst, 9});
        // Source bytes [0, 2), one sample, mixed from destination byte 2 with destination end 0.
        ASSERT_EQ(1, WaveMixInto(prompter, dir.File("s.wav"), dir.File("d.wav"), 0, 2, 2, 0, c.srcLevel, c.dstLevel));
        EXPECT_EQ((std::vector<int16_t>{7, c.want, 9}), Samples(dir.File("d.wav")));
    }
    // Past the destination's end the source mixes with silence and the file grows.
    WriteWave(dir.File("s.wav"), 2, 8000, {10, 20, 30, 40});
    // Two stereo source frames over one destination frame: the first sums 10 + 1 and 20 + 2, the
    // second meets silence, so 30 and 40 are appended.
    WriteWave(dir.File("d.wav"), 2, 8000, {1, 2});
    ASSERT_EQ(1, WaveMixInto(prompter, dir.File("s.wav"), dir.File("d.wav"), 0, 0, 0, 0, 100, 100));
    EXPECT_EQ((std::vector<int16_t>{11, 22, 30, 40}), Samples(dir.File("d.wav")));
    ExpectHeaderDescribesFile(dir.File("d.wav"));
    EXPECT_TRUE(prompter.Records().empty());

    // A mono source against the stereo destination is refused and d.wav keeps its bytes.
    WriteWave(dir.File("m.wav"), 1, 8000, {1, 2});
    auto before = test::ReadAll(dir.File("d.wav"));
    EXPECT_EQ(0, WaveMixInto(prompter, dir.File("m.wav"), dir.File("d.wav"), 0, 0, 0, 0, 100, 100));
    ASSERT_EQ(1u, prompter.Messages().size());
    EXPECT_EQ("Cannot Mix files. Source and Destination files are not the same number of channels.",
              prompter.Messages()[0].text);
    EXPECT_EQ(before, test::ReadAll(dir.File("d.wav")));
}

// --- crossfade --------------------------------------------------------------

TEST_F(FileOps, CrossfadeFollowsTheCurves) {
    // 8 mono frames of source over a destination; fade length 16 bytes.
    std::vector<int16_t> src(12, 10000), dst(12, -6000);
    // Fade curve number and the start and end levels of source and destination, in percent.
    struct Case { int curve; int s0, s1, d0, d1; };
    // Curves 1 to 3 are modelled below; curve 0 is expected to zero both inputs and 7 to pass both
    // at full level.
    for (Case c : {Case{1, 0, 100, 100, 0}, Case{2, 0, 100, 100, 0}, Case{3, 20, 90, 80, 10}, Case{0, 50, 50, 50, 50},
                   Case{7, 50, 50, 50, 50}}) {
        SCOPED_TRACE(c.curve);
        WriteWave(dir.File("s.wav"), 1, 8000, src);
        WriteWave(dir.File("d.wav"), 1, 8000, dst);
        // Source [4, 20): 8 frames, written from destination byte 2; fade over [2, 10): 4 frames.
        ASSERT_EQ(1, WaveCrossfade(prompter, dir.File("s.wav"), dir.File("d.wav"), 4, 20, 2, 10, c.s0, c.s1, c.d0,
                                   c.d1, c.curve, false, nullptr));
        // Only the 8 samples from index 1 change; index 0 and indexes 9 to 11 keep -6000.
        std::vector<int16_t> want = dst;
        const double S0 = c.s0 / 100.0, S1 = c.s1 / 100.0, D0 = c.d0 / 100.0, D1 = c.d1 / 100.0;
        // The gains persist across frames, so once the fade's bytes run out every later frame
        // keeps the last pair computed.
        double gs = 0, gd = 0;
        for (int k = 0; k < 8; ++k) {
            // Mono frames are 2 bytes, so the 8-byte fade leaves 8, 6, 4 and 2 bytes at frames 0
            // to 3 and none afterwards.
            int countdown = 8 - 2 * k;  // bytes of fade left at frame k
            if (countdown > 0) {
                // x falls from 1 to 0.25; curve 1 with s0 0, s1 100 gives gs 0.75 and gd 0.25 at k
                // = 3, so frames 3 to 7 are 7500 - 1500 = 6000.
                double x = countdown / 8.0;
                if (c.curve == 1) { gs = S1 + (S0 - S1) * x; gd = D1 + (D0 - D1) * x; }
                else if (c.curve == 2) { gs = S1 + (S0 - S1) * std::exp(10 * (x - 1)); gd = D1 + (D0 - D1) * std::exp(10 * (x - 1)); }
                else if (c.curve == 3) { gs = S0 + (S1 - S0) * std::exp(-10 * x); gd = D0 + (D1 - D0) * std::exp(-10 * x); }
                else if (c.curve == 0) { gs = gd = 0; }
                else { gs = gd = 1; }
            }
            // The expected sample truncates the weighted sum toward zero.
            want[1 + k] = static_cast<int16_t>(std::trunc(10000 * gs + -6000 * gd));
        }
        EXPECT_EQ(want, Samples(dir.File("d.wav")));
    }
    EXPECT_TRUE(prompter.Records().empty());
}

TEST_F(FileOps, CrossfadePastTheDestinationsEndAndFormatErrors) {
    // Three stereo source frames over a one-frame destination; at full levels the overlap is 1000
    // + 500 and 2000 + 500, and the rest is source alone.
    WriteWave(dir.File("s.wav"), 2, 8000, {1000, 2000, 1000, 2000, 1000, 2000});
    WriteWave(dir.File("d.wav"), 2, 8000, {500, 500});
    ASSERT_EQ(1, WaveCrossfade(prompter, dir.File("s.wav"), dir.File("d.wav"), 0, 0, 0, 0, 100, 100, 100, 100, 1,
                               false, nullptr));
    EXPECT_EQ((std::vector<int16_t>{1500, 2500, 1000, 2000, 1000, 2000}), Samples(dir.File("d.wav")));
    ExpectHeaderDescribesFile(dir.File("d.wav"));

    // The cancel that ends a preview does not stop the crossfade that follows it.
    WriteWave(dir.File("d.wav"), 2, 8000, {500, 500});
    // Sets the shared stream's cancel flag as a finished preview leaves it; the write still
    // completes, and TearDown clears the flag.
    wavefile::gStream.cancel = 1;
    ASSERT_EQ(1, WaveCrossfade(prompter, dir.File("s.wav"), dir.File("d.wav"), 0, 0, 0, 0, 100, 100, 100, 100, 1,
                               false, nullptr));
    EXPECT_EQ((std::vector<int16_t>{1500, 2500, 1000, 2000, 1000, 2000}), Samples(dir.File("d.wav")));

    // A mono source cannot crossfade into stereo: one error-icon message and no change to d.wav.
    WriteWave(dir.File("m.wav"), 1, 8000, {1, 2});
    auto before = test::ReadAll(dir.File("d.wav"));
    EXPECT_EQ(0, WaveCrossfade(prompter, dir.File("m.wav"), dir.File("d.wav"), 0, 0, 0, 0, 100, 100, 100, 100, 1,
                               false, nullptr));
    ASSERT_EQ(1u, prompter.Messages().size());
    EXPECT_EQ("File Formats are different. The Source and Destination files must have the same number of channels "
              "and sample rate.",
              prompter.Messages()[0].text);
    EXPECT_EQ("Crossfade Error", prompter.Messages()[0].caption);
    EXPECT_EQ(platform::Icon::Error, prompter.Messages()[0].icon);
    EXPECT_EQ(before, test::ReadAll(dir.File("d.wav")));
}

// --- reverse ----------------------------------------------------------------

TEST_F(FileOps, ReverseCopy) {
    // Frames are reversed, the channels stay where they are: (L1 R1)(L2 R2) becomes (L2 R2)(L1 R1).
    WriteWave(dir.File("s.wav"), 2, 8000, {1, 2, 3, 4});
    // Source start, source end and destination start in bytes; all 0 reverse the whole file into a
    // new one.
    ASSERT_EQ(1, WaveReverseCopy(prompter, dir.File("s.wav"), dir.File("r.wav"), 0, 0, 0));
    EXPECT_EQ((std::vector<int16_t>{3, 4, 1, 2}), Samples(dir.File("r.wav")));
    // Stereo over more than one transfer, from an inner range.
    auto wide = test::Noise(2 * 300001, 12);
    WriteWave(dir.File("ws.wav"), 2, 8000, wide);
    // Bytes [8, 1200000) are frames 2 to 299999; the expected list walks them from last to first,
    // each frame keeping its left and right order.
    ASSERT_EQ(1, WaveReverseCopy(prompter, dir.File("ws.wav"), dir.File("wr.wav"), 8, 4 * 300000, 0));
    std::vector<int16_t> frames;
    for (size_t f = 300000; f-- > 2;) {
        frames.push_back(wide[2 * f]);
        frames.push_back(wide[2 * f + 1]);
    }
    EXPECT_EQ(frames, Samples(dir.File("wr.wav")));

    // Longer than one transfer, into an existing shorter destination at the same position.
    auto big = test::Noise(700001, 11);  // mono, more than one 1 MiB block
    WriteWave(dir.File("big.wav"), 1, 8000, big);
    auto dst = test::Ramp(10);
    WriteWave(dir.File("d.wav"), 1, 8000, dst);
    // Source bytes [8, 1400002) are samples 4 to 700000, written reversed from destination byte 8,
    // so the 10-sample destination keeps 4 samples and grows.
    ASSERT_EQ(1, WaveReverseCopy(prompter, dir.File("big.wav"), dir.File("d.wav"), 8, 1400002, 8));
    std::vector<int16_t> rev(big.begin() + 4, big.begin() + 700001);
    std::reverse(rev.begin(), rev.end());
    EXPECT_EQ(Concat({Slice(dst, 0, 4), rev}), Samples(dir.File("d.wav")));
    ExpectHeaderDescribesFile(dir.File("d.wav"));

    // An empty range succeeds and changes nothing.
    auto before = test::ReadAll(dir.File("d.wav"));
    // Start and end both 4 form an empty range, which returns success without writing.
    EXPECT_EQ(1, WaveReverseCopy(prompter, dir.File("big.wav"), dir.File("d.wav"), 4, 4, 0));
    EXPECT_EQ(before, test::ReadAll(dir.File("d.wav")));
    EXPECT_TRUE(prompter.Records().empty());
    // A file is never reversed onto itself.
    EXPECT_EQ(0, WaveReverseCopy(prompter, dir.File("d.wav"), dir.File("d.wav"), 0, 0, 0));
    EXPECT_EQ(before, test::ReadAll(dir.File("d.wav")));
    ASSERT_EQ(1u, prompter.Messages().size());
    EXPECT_EQ("The destination file is the source file. Choose another destination file.",
              prompter.Messages()[0].text);
}

// --- gain -------------------------------------------------------------------

TEST_F(FileOps, GainRangeClipsAndTruncates) {
    // Input sample, gain factor and expected output.
    struct Case { int16_t in; double level; int16_t out; };
    // 20000 and -20000 doubled clip to the 16-bit limits; 3 * 0.5 = 1.5 truncates to 1 and -1.5 to
    // -1; -32768 at unity stays.
    for (Case c : {Case{20000, 2.0, 32767}, Case{-20000, 2.0, -32768}, Case{3, 0.5, 1}, Case{-3, 0.5, -1},
                   Case{-32768, 1.0, -32768}}) {
        WriteWave(dir.File("g.wav"), 1, 8000, {c.in, c.in, c.in});
        // Range [2, 4) is sample 1 alone; equal start and end levels with the linear type 1 give a
        // constant gain.
        ASSERT_EQ(1, WaveGainRange(prompter, dir.File("g.wav"), 2, 4, c.level, c.level, 1, 0, 0));
        EXPECT_EQ((std::vector<int16_t>{c.in, c.out, c.in}), Samples(dir.File("g.wav"))) << c.in << " x " << c.level;
    }
    EXPECT_TRUE(prompter.Records().empty());
}

TEST_F(FileOps, GainRangeCurves) {
    // Stereo, 50 frames over [8, 208): both samples of a frame share its gain.
    std::vector<int16_t> s(120);
    // Even and odd samples start near opposite full-scale limits, so gains above 1 run into
    // clipping.
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>(i % 2 ? -31000 + 7 * i : 30000 - 11 * i);
    // Curve type, start and end levels and, for the cubic type, two control values.
    struct Case { int type; double l1, l2, c1, c2; };
    // Type 11 falls to the default branch, where -20, 6, -12 and 3 are decibels.
    for (Case c : {Case{0, 1, 1, 0, 0}, Case{1, 0.25, 1.5, 0, 0}, Case{2, 0.00001, 1, 0, 0}, Case{3, 1, 0.1, 0, 0},
                   Case{11, -20, 3, 6, -12}}) {
        SCOPED_TRACE(c.type);
        WriteWave(dir.File("g.wav"), 2, 8000, s);
        ASSERT_EQ(1, WaveGainRange(prompter, dir.File("g.wav"), 8, 208, c.l1, c.l2, c.type, c.c1, c.c2));
        auto want = s;
        for (int f = 0; f < 50; ++f) {
            // The frame's byte offset over the 200-byte range: 0 at frame 0 and 4 * 49 / 200 =
            // 0.98 at the last, so x never reaches 1.
            double x = (4.0 * f) / 200.0;
            double g;
            switch (c.type) {
            case 0: g = 0; break;
            case 1: g = c.l1 + (c.l2 - c.l1) * x; break;
            case 2: g = c.l1 + (c.l2 - c.l1) * std::exp(10 * (x - 1)); break;
            case 3: g = c.l2 + (c.l1 - c.l2) * std::exp(-10 * x); break;
            default: {
                // Power-form coefficients of a cubic Bezier from l1 to l2 with controls c1, c2;
                // the dB value is turned into a factor by 10^(dB / 20), so -20 dB at x = 0 is 0.1.
                double C = 3 * (c.c1 - c.l1), Bq = 3 * (c.c2 - c.c1) - C, A = c.l2 - c.l1 - C - Bq;
                g = std::pow(10.0, (c.l1 + C * x + Bq * x * x + A * x * x * x) / 20);
            }
            }
            for (int ch = 0; ch < 2; ++ch) {
                // Both samples of the frame take the same gain; the product truncates toward zero,
                // then clips to the 16-bit range.
                double v = std::trunc(s[4 + 2 * f + ch] * g);
                want[4 + 2 * f + ch] = static_cast<int16_t>(std::max(-32768.0, std::min(32767.0, v)));
            }
        }
        EXPECT_EQ(want, Samples(dir.File("g.wav")));
    }
}

TEST_F(FileOps, GainRangeRefusals) {
    WriteWave(dir.File("g.wav"), 1, 8000, test::Ramp(10));
    auto before = test::ReadAll(dir.File("g.wav"));
    // End 4 before start 6.
    EXPECT_EQ(0, WaveGainRange(prompter, dir.File("g.wav"), 6, 4, 1, 1, 1, 0, 0));
    // The empty range [6, 6) is refused here, with its own message, while reverse accepts an empty
    // range.
    EXPECT_EQ(0, WaveGainRange(prompter, dir.File("g.wav"), 6, 6, 2, 2, 1, 0, 0));
    // End 22 past the 20 data bytes.
    EXPECT_EQ(0, WaveGainRange(prompter, dir.File("g.wav"), 6, 22, 2, 2, 1, 0, 0));
    auto m = prompter.Messages();
    ASSERT_EQ(3u, m.size());
    EXPECT_EQ("Array size does not match file size", m[0].text);  // an end before the start
    EXPECT_EQ("Cannot read or write the Wave file", m[1].text);
    EXPECT_EQ("Array size does not match file size", m[2].text);
    EXPECT_EQ(before, test::ReadAll(dir.File("g.wav")));
}

// --- interpolate ------------------------------------------------------------

// What interpolating [start, end) should give: the window the file's data
// allows around the gap (4096 bytes before it at most, 8192 bytes in all),
// predicted per channel.
std::vector<int16_t> ExpectedInterpolation(std::vector<int16_t> s, int channels, uint32_t start, uint32_t end) {
    // Window start: 4096 bytes before the gap, or the data's start when the gap begins closer to
    // it.
    uint32_t ws = start >= 4096 ? start - 4096 : 0;
    // Window end: 8192 bytes after ws, cut back at the data's end; start 23900 in 24000 bytes
    // gives ws 19804 and we 24000, 2098 samples.
    uint32_t we = std::min<uint32_t>(ws + 8192, static_cast<uint32_t>(2 * s.size()));
    // A widened copy of the window; byte positions halve to sample indexes.
    std::vector<int32_t> w(s.begin() + ws / 2, s.begin() + we / 2);
    // Gap bounds as sample offsets into the window: start 10000 gives ws 5904, so the gap starts
    // at sample 2048.
    long gap = (start - ws) / 2, gapEnd = gap + (end - start) / 2;
    // Predicts each channel separately, its pointers offset by the channel number into the
    // interleaved window, writing the result over the gap in place.
    for (int ch = 0; ch < channels; ++ch)
        restoration::PredictGap(w.data() + ch, w.data() + w.size(), w.data() + gap + ch, w.data() + gapEnd + ch,
                                w.data() + gap + ch, 5, channels - 1);
    // Copies the whole window back over the same samples, so samples outside the gap come back as
    // they were.
    for (size_t i = 0; i < w.size(); ++i) s[ws / 2 + i] = static_cast<int16_t>(w[i]);
    return s;
}

TEST_F(FileOps, InterpolateKeepsItsWindowInsideTheData) {
    // 12000 samples, 24000 data bytes, used as mono and as stereo.
    auto s = test::Noise(12000, 21, 8000);
    struct Case { int channels; uint32_t start, end; };
    // Windows in the middle, against the data's start (0, 100), against its end (23900, 23000),
    // and a 2048-byte gap at 12000.
    for (Case c : {Case{1, 10000, 10100}, Case{2, 10000, 10400}, Case{1, 100, 140}, Case{2, 0, 16},
                   Case{1, 23900, 23960}, Case{2, 23000, 24000}, Case{1, 12000, 14048}}) {
        SCOPED_TRACE(std::to_string(c.channels) + ":" + std::to_string(c.start));
        // Every case starts from a file with the 16-byte trailer, so any write past the data's end
        // shows up.
        WriteWaveWithTrailer(dir.File("i.wav"), c.channels, s);
        auto raw = test::ReadAll(dir.File("i.wav"));
        ASSERT_EQ(1, WaveInterpolateGap(prompter, dir.File("i.wav"), c.start, c.end, 5));
        auto after = test::ReadAll(dir.File("i.wav"));
        // The file keeps its size: interpolation rewrites samples in place.
        ASSERT_EQ(raw.size(), after.size());
        // The chunk after the data is untouched.
        EXPECT_TRUE(std::equal(raw.end() - 16, raw.end(), after.end() - 16));
        auto got = Samples(dir.File("i.wav"));
        auto want = ExpectedInterpolation(s, c.channels, c.start, c.end);
        EXPECT_EQ(want, got);
        // Something was in fact predicted into the gap.
        EXPECT_NE(Slice(s, c.start / 2, c.end / 2), Slice(got, c.start / 2, c.end / 2));
    }
    EXPECT_TRUE(prompter.Records().empty());
    // End 24002 lies past the 24000 data bytes.
    EXPECT_EQ(0, WaveInterpolateGap(prompter, dir.File("i.wav"), 100, 24002, 5));
    ASSERT_EQ(1u, prompter.Messages().size());
    EXPECT_EQ("Array size does not match file size", prompter.Messages()[0].text);
}

}  // namespace
}  // namespace korvi::edits

namespace korvi::edits {
namespace {

using namespace korvi::wavefile;

// Keeps what a preview would have played.
class CapturingOutput final : public engine::PreviewOutput {
public:
    // Records the channel count and points the shared stream's write cursor at a 100-sample
    // buffer, so the preview's samples land in this buffer.
    int Open(engine::Services&, const PcmWaveFormat& format, uint32_t) override {
        channels = format.nChannels;
        buffer.assign(100, 0);  // small, so the run hands on several buffers
        gStream.pvNext = buffer.data();
        gStream.pvEnd = buffer.data() + buffer.size();
        return 0;
    }
    // Takes the samples written so far, from the buffer's start to the cursor, then rewinds the
    // cursor for the next buffer.
    int Submit(int) override {
        played.insert(played.end(), buffer.data(), gStream.pvNext);
        gStream.pvNext = buffer.data();
        return 1;
    }
    // Counts stops; the test expects exactly one per preview.
    void Stop() override { ++stops; }
    // buffer is the space handed to the stream; played gathers every submitted sample in order.
    std::vector<int16_t> buffer, played;
    int channels = 0, stops = 0;
};

TEST_F(FileOps, CrossfadePreviewPlaysWhatWriteModeWrites) {
    // 3000 stereo source samples and two identical destinations: d.wav for the preview, w.wav for
    // the real write.
    auto src = test::Noise(3000, 1), dst = test::Noise(2000, 2);
    WriteWave(dir.File("s.wav"), 2, 8000, src);
    WriteWave(dir.File("d.wav"), 2, 8000, dst);
    WriteWave(dir.File("w.wav"), 2, 8000, dst);
    const auto before = test::ReadAll(dir.File("d.wav"));
    CapturingOutput out;
    // The guard installs out as the preview output while it lives; resetting it removes it again.
    std::optional<engine::PreviewOutputGuard> output(std::in_place, &out);
    platform::QueueEventLoop loop;
    platform::IniFile settings(dir.File("korvi.ini"));
    engine::Services services{loop, prompter, settings};
    // Seam handed to the crossfade in preview mode, built on the services the preview needs.
    CrossfadeOutput seam{&services};
    // Source bytes [400, 4400), 2000 samples, go to destination byte 800 (sample 400); fade bytes
    // [800, 2800), source rising 0 to 100, destination falling 100 to 0.
    ASSERT_EQ(1, WaveCrossfade(prompter, dir.File("s.wav"), dir.File("d.wav"), 400, 4400, 800, 2800, 0, 100, 100, 0,
                               kFadeLinear, true, &seam));
    // Releasing the guard here also leaves the final call without any output.
    output.reset();
    EXPECT_EQ(before, test::ReadAll(dir.File("d.wav")));  // a preview writes nothing
    EXPECT_EQ(1, out.stops);
    ASSERT_EQ(1, WaveCrossfade(prompter, dir.File("s.wav"), dir.File("w.wav"), 400, 4400, 800, 2800, 0, 100, 100, 0,
                               kFadeLinear, false, nullptr));
    auto written = Samples(dir.File("w.wav"));
    // The preview played exactly the 2000 samples that write mode put at indexes 400 to 2399.
    EXPECT_EQ(std::vector<int16_t>(written.begin() + 400, written.begin() + 2400), out.played);
    // Without an output device the preview cannot start.
    EXPECT_EQ(0, WaveCrossfade(prompter, dir.File("s.wav"), dir.File("d.wav"), 0, 0, 0, 0, 100, 100, 100, 100,
                               kFadeLinear, true, &seam));
    EXPECT_EQ("NO AUDIO OUTPUT DEVICE is available.", prompter.Messages().back().text);
}

}  // namespace
}  // namespace korvi::edits

namespace korvi::edits {
namespace {

// A wave file as many other programs write it: a LIST tag chunk after the data.
std::vector<uint8_t> TaggedWave(const std::vector<int16_t>& samples, const std::vector<uint8_t>& list) {
    // Canonical mono 8000 Hz data followed by the given chunk bytes.
    auto bytes = test::CanonicalWave(1, 8000, samples);
    bytes.insert(bytes.end(), list.begin(), list.end());
    const uint32_t riff = static_cast<uint32_t>(bytes.size() - 8);
    // Writes the RIFF size, file size minus 8, least significant byte first.
    for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<uint8_t>(riff >> (8 * i));
    return bytes;
}

// Edits that change the length keep the chunks after the data, moved behind
// its new end, with the sizes right.
TEST(TaggedFiles, CutAndInsertKeepTheChunksAfterTheData) {
    test::TempDir dir;
    std::vector<uint8_t> list;
    test::PutTag(list, "LIST");
    // Size 12 covers INFO, ISFT and a zero size field, so the whole chunk is 20 bytes.
    test::PutU32(list, 12);
    test::PutTag(list, "INFO");
    test::PutTag(list, "ISFT");
    test::PutU32(list, 0);
    // 3000 samples are 6000 data bytes; 700 samples are inserted.
    const auto s = test::Ramp(3000, -1500);
    const auto ins = test::Ramp(700, 9000);
    test::WriteWave(dir.File("ins.wav"), 1, 8000, ins);
    platform::ScriptedPrompter prompter;
    platform::SetTempDirectory(dir.Path());
    struct Case {
        const char* what;
        std::function<EditResult(const std::string&)> edit;
        std::vector<int16_t> expected;
    };
    // Cutting bytes [2000, 5000) removes samples 1000 to 2499.
    std::vector<int16_t> afterCut(s.begin(), s.begin() + 1000);
    afterCut.insert(afterCut.end(), s.begin() + 2500, s.end());
    // Inserting at byte 2000 places the 700 samples before sample 1000.
    std::vector<int16_t> afterInsert(s.begin(), s.begin() + 1000);
    afterInsert.insert(afterInsert.end(), ins.begin(), ins.end());
    afterInsert.insert(afterInsert.end(), s.begin() + 1000, s.end());
    const Case cases[] = {
        {"cut", [&](const std::string& f) { return WaveCutRange(prompter, f, 2000, 5000); }, afterCut},
        {"insert", [&](const std::string& f) { return WaveInsertFile(prompter, f, 2000, dir.File("ins.wav")); },
         afterInsert},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh tagged file per case, since each edit changes it.
        test::WriteAll(dir.File("t.wav"), TaggedWave(s, list));
        ASSERT_EQ(kEditOk, c.edit(dir.File("t.wav")));
        const auto w = test::ParseWave(dir.File("t.wav"));
        ASSERT_TRUE(w.ok);
        EXPECT_EQ(c.expected, w.samples);
        EXPECT_EQ(w.dataSize, c.expected.size() * 2);
        EXPECT_EQ(w.fileSize, 8u + w.riffSize);
        const auto bytes = test::ReadAll(dir.File("t.wav"));
        // Header, data, then the LIST chunk once, so nothing is left at the old place or doubled.
        ASSERT_EQ(bytes.size(), 44 + w.dataSize + list.size());
        // The chunk follows the new data end byte for byte.
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 44 + w.dataSize, bytes.end()), list);
    }
    EXPECT_TRUE(prompter.Records().empty());

    // More after the audio than an insert can carry along: refused, nothing changed.
    std::vector<uint8_t> big;
    test::PutTag(big, "JUNK");
    // A payload of 1 MiB + 2 bytes plus its 8-byte header puts more than 1 MiB after the audio.
    test::PutU32(big, (1u << 20) + 2);
    big.resize(big.size() + (1u << 20) + 2, 7);
    test::WriteAll(dir.File("t.wav"), TaggedWave(s, big));
    const auto before = test::ReadAll(dir.File("t.wav"));
    // The insert returns kEditFailed before changing anything.
    EXPECT_EQ(kEditFailed, WaveInsertFile(prompter, dir.File("t.wav"), 2000, dir.File("ins.wav")));
    ASSERT_EQ(1u, prompter.Messages().size());
    EXPECT_EQ(dir.File("t.wav") + " holds more than 1 MB after its audio, which an insert cannot move. Nothing was "
                                  "changed.",
              prompter.Messages()[0].text);
    EXPECT_EQ(before, test::ReadAll(dir.File("t.wav")));
}

}  // namespace
}  // namespace korvi::edits
