// Every failing file edit tells the user exactly once and returns kEditFailed;
// a cancelled one says nothing, returns kEditCancelled and leaves the files as
// a failed one would.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

#include "edits/file_ops.h"
#include "engine/run_state.h"
#include "platform/event_loop.h"
#include "platform/file_system.h"
#include "platform/prompter.h"
#include "platform/temp_name.h"
#include "support/test_support.h"
#include "support/tmpfs_mount.h"
#include "wavefile/block_stream.h"

namespace korvi::edits {
namespace {

using platform::ScriptedPrompter;
using test::WriteWave;

// The exact text the edits show when a source or destination cannot be opened; the cases compare
// whole strings, so any change in wording must be made here too.
const std::string kCannotOpen =
    "ERROR: Cannot open the file. The file may be in use by another program, or is corrupted.";
const std::string kUnsupported = "ERROR: The wavefile contains a format that is not supported by Korvi";
// The path sits between two fixed sentences, with a newline before the second, so a message naming
// a different path does not match.
std::string WriteError(const std::string& path) {
    return "Error writing to the file " + path + "\nThe disk may be full or the file permissions may be incorrect.";
}
std::string ReadError(const std::string& path) {
    return "Error reading from the file " + path + "\nPlease check that the filename is correct.";
}

// Each test gets its own temporary folder with the same set of small wave files, a text file, a
// truncated header and a directory, plus a prompter that records every message.
class EditFailures : public ::testing::Test {
public:  // the case tables reach in through lambdas
    // Edits put their temporary files in dir/tmp, so every check that this folder is empty shows
    // that nothing was left behind.
    void SetUp() override {
        platform::SetTempDirectory(dir.File("tmp"));
        std::filesystem::create_directories(dir.File("tmp"));
        // Ramp(400) in one channel at 16 bits gives 800 data bytes, which several cases below go
        // past on purpose.
        WriteWave(File("mono"), 1, 8000, test::Ramp(400));
        WriteWave(File("mono2"), 1, 8000, test::Ramp(300, 7));
        WriteWave(File("stereo"), 2, 8000, test::Ramp(400));
        // Fourteen bytes in all: the RIFF header claims 40 bytes, but the file ends inside the
        // format chunk's tag, so readers report an unsupported format rather than a missing file.
        test::WriteAll(File("short"), {'R', 'I', 'F', 'F', 40, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm'});
        test::WriteAll(File("text"), std::vector<uint8_t>(200, 'x'));
        // File() appends ".wav", so this is a directory named folder.wav that looks like a wave
        // file by its name.
        std::filesystem::create_directories(File("folder"));
    }
    std::string File(const std::string& name) { return dir.File(name + ".wav"); }
    // Joins the five regular files into one buffer, so a single comparison catches a change to any
    // of them. Hard links made by cases share data with mono and mono2, so writes through those
    // links show up here too.
    std::vector<uint8_t> Snapshot() {
        std::vector<uint8_t> all;
        for (const char* f : {"mono", "mono2", "stereo", "short", "text"}) {
            auto b = test::ReadAll(File(f));
            all.insert(all.end(), b.begin(), b.end());
        }
        return all;
    }
    test::TempDir dir;
    // Collects what the edits would show; tests call Clear() before each case and count Messages()
    // and Records() afterwards.
    ScriptedPrompter prompter;
};

// Each edit against sources and destinations it cannot use: one message, 0
// returned, nothing changed, nothing left behind.
TEST_F(EditFailures, EveryRefusalIsReportedOnce) {
    // Each case pairs an edit with the message it expects. The message may need the fixture,
    // because some texts include the path.
    struct Case {
        const char* what;
        std::function<EditResult(EditFailures&)> edit;
        std::function<std::string(EditFailures&)> message;
    };
    // Wraps a fixed text in a lambda with the same shape as the path-dependent ones, so both kinds
    // fit one table.
    auto text = [](std::string t) { return [t](EditFailures&) { return t; }; };
    const std::vector<Case> cases = {
        {"copy from a missing file",
         [](EditFailures& t) { return WaveCopyRange(t.prompter, t.File("none"), t.File("new"), 0, 0, 0, 0); },
         text(kCannotOpen)},
        {"copy from a truncated header",
         [](EditFailures& t) { return WaveCopyRange(t.prompter, t.File("short"), t.File("new"), 0, 0, 0, 0); },
         text(kUnsupported)},
        {"copy from a directory",
         [](EditFailures& t) { return WaveCopyRange(t.prompter, t.File("folder"), t.File("new"), 0, 0, 0, 0); },
         text(kCannotOpen)},
        {"copy onto a directory",
         [](EditFailures& t) { return WaveCopyRange(t.prompter, t.File("mono"), t.File("folder"), 0, 0, 0, 0); },
         [](EditFailures& t) { return WriteError(t.File("folder")); }},
        {"copy onto a file that is not a wave file",
         [](EditFailures& t) { return WaveCopyRange(t.prompter, t.File("mono"), t.File("text"), 0, 0, 0, 0); },
         [](EditFailures& t) { return WriteError(t.File("text")); }},
        {"cut with the end before the start",
         [](EditFailures& t) { return WaveCutRange(t.prompter, t.File("mono"), 40, 20); },
         text("Cut size does not match file size")},
        {"cut a directory", [](EditFailures& t) { return WaveCutRange(t.prompter, t.File("folder"), 0, 2); },
         text(kCannotOpen)},
        {"insert a truncated file",
         [](EditFailures& t) { return WaveInsertFile(t.prompter, t.File("mono"), 0, t.File("short")); },
         text(kUnsupported)},
        {"insert beyond the end",
         [](EditFailures& t) { return WaveInsertFile(t.prompter, t.File("mono"), 802, t.File("mono2")); },
         text("File size mismatch. Cannot Seek to position")},
        {"mix from a missing file",
         [](EditFailures& t) { return WaveMixInto(t.prompter, t.File("none"), t.File("mono"), 0, 0, 0, 0, 50, 50); },
         text(kCannotOpen)},
        {"mix from a text file",
         [](EditFailures& t) { return WaveMixInto(t.prompter, t.File("text"), t.File("mono"), 0, 0, 0, 0, 50, 50); },
         text(kUnsupported)},
        {"mix onto a directory",
         [](EditFailures& t) {
             return WaveMixInto(t.prompter, t.File("mono"), t.File("folder"), 0, 0, 0, 0, 50, 50);
         },
         [](EditFailures& t) { return WriteError(t.File("folder")); }},
        {"crossfade from a missing file",
         [](EditFailures& t) {
             return WaveCrossfade(t.prompter, t.File("none"), t.File("mono"), 0, 0, 0, 0, 0, 100, 100, 0, kFadeLinear,
                                  false, nullptr);
         },
         text(kCannotOpen)},
        {"crossfade onto a directory",
         [](EditFailures& t) {
             return WaveCrossfade(t.prompter, t.File("mono"), t.File("folder"), 0, 0, 0, 0, 0, 100, 100, 0,
                                  kFadeLinear, false, nullptr);
         },
         text("File Formats are different. The Source and Destination files must have the same number of channels "
              "and sample rate.")},
        {"crossfade preview without an output",
         [](EditFailures& t) {
             return WaveCrossfade(t.prompter, t.File("mono"), t.File("mono2"), 0, 0, 0, 0, 0, 100, 100, 0,
                                  kFadeLinear, true, nullptr);
         },
         text("NO AUDIO OUTPUT DEVICE is available.")},
        {"reverse from a truncated header",
         [](EditFailures& t) { return WaveReverseCopy(t.prompter, t.File("short"), t.File("new"), 0, 0, 0); },
         text(kUnsupported)},
        {"reverse onto the source through a link",
         [](EditFailures& t) {
             // The link is made inside the case, which runs only once, so each case that makes a
             // link uses its own name (link, link2, link3, hard1, hard2).
             std::filesystem::create_symlink(t.File("mono"), t.File("link"));
             return WaveReverseCopy(t.prompter, t.File("mono"), t.File("link"), 0, 0, 0);
         },
         text("The destination file is the source file. Choose another destination file.")},
        // An edit that reads and writes one file would read what it has already written.
        {"copy onto the source itself",
         [](EditFailures& t) { return WaveCopyRange(t.prompter, t.File("mono"), t.File("mono"), 0, 400, 200, 0); },
         text("The destination file is the source file. Choose another destination file.")},
        {"copy onto the source through a hard link",
         [](EditFailures& t) {
             std::filesystem::create_hard_link(t.File("mono"), t.File("hard1"));
             // Source and destination are two names for one inode, so a check by path alone would
             // not catch it.
             return WaveCopyRange(t.prompter, t.File("hard1"), t.File("mono"), 0, 400, 200, 0);
         },
         text("The destination file is the source file. Choose another destination file.")},
        {"insert a file into itself",
         [](EditFailures& t) { return WaveInsertFile(t.prompter, t.File("mono"), 100, t.File("mono")); },
         text("The destination file is the source file. Choose another destination file.")},
        {"insert a file into itself through a link",
         [](EditFailures& t) {
             std::filesystem::create_symlink(t.File("stereo"), t.File("link2"));
             return WaveInsertFile(t.prompter, t.File("link2"), 0, t.File("stereo"));
         },
         text("The destination file is the source file. Choose another destination file.")},
        {"mix a file into itself",
         [](EditFailures& t) { return WaveMixInto(t.prompter, t.File("mono"), t.File("mono"), 0, 0, 8, 0, 50, 50); },
         text("The destination file is the source file. Choose another destination file.")},
        {"mix a file into itself through a hard link",
         [](EditFailures& t) {
             std::filesystem::create_hard_link(t.File("mono2"), t.File("hard2"));
             return WaveMixInto(t.prompter, t.File("mono2"), t.File("hard2"), 0, 0, 0, 0, 50, 50);
         },
         text("The destination file is the source file. Choose another destination file.")},
        {"crossfade a file into itself through a link",
         [](EditFailures& t) {
             std::filesystem::create_symlink(t.File("mono"), t.File("link3"));
             return WaveCrossfade(t.prompter, t.File("mono"), t.File("link3"), 0, 200, 100, 0, 0, 100, 100, 0,
                                  kFadeLinear, false, nullptr);
         },
         text("The destination file is the source file. Choose another destination file.")},
        {"gain with the end before the start",
         [](EditFailures& t) { return WaveGainRange(t.prompter, t.File("mono"), 8, 4, 2, 2, kGainLinear, 0, 0); },
         text("Array size does not match file size")},
        {"gain on a text file",
         [](EditFailures& t) { return WaveGainRange(t.prompter, t.File("text"), 0, 4, 2, 2, kGainLinear, 0, 0); },
         text(kUnsupported)},
        {"interpolate with the end before the start",
         [](EditFailures& t) { return WaveInterpolateGap(t.prompter, t.File("mono"), 8, 4, 5); },
         text("Array size does not match file size")},
        {"interpolate too long a gap",
         [](EditFailures& t) { return WaveInterpolateGap(t.prompter, t.File("mono"), 0, 2052, 5); },
         text("Array size does not match file size")},  // the file is shorter than the gap
        {"interpolate a directory",
         [](EditFailures& t) { return WaveInterpolateGap(t.prompter, t.File("folder"), 0, 4, 5); }, text(kCannotOpen)},
    };
    // Taken once before all cases. Each case must leave all five files as they were, so a failure
    // that writes part of a file also breaks every later comparison.
    const auto before = Snapshot();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prompter.Clear();
        // Every refusal must return kEditFailed, whatever the reason.
        EXPECT_EQ(kEditFailed, c.edit(*this));
        const auto m = prompter.Messages();
        // ASSERT rather than EXPECT, because m[0] is read on the next line.
        ASSERT_EQ(1u, m.size());
        EXPECT_EQ(c.message(*this), m[0].text);
        EXPECT_EQ(m.size(), prompter.Records().size());  // and no question either
        EXPECT_EQ(before, Snapshot());
        EXPECT_FALSE(std::filesystem::exists(File("new")));
        // Also catches tail copies or new files an edit made in the temporary folder and did not
        // remove.
        EXPECT_TRUE(std::filesystem::is_empty(dir.File("tmp")));
    }
}

// Unlike "interpolate too long a gap" above, this file is 8000 bytes long, so the section fits
// inside the file and the length limit is the check that refuses it.
TEST_F(EditFailures, InterpolatingTooLongAGapIsRefusedWithTheCommandsText) {
    WriteWave(File("long"), 1, 8000, test::Ramp(4000));
    const auto before = test::ReadAll(File("long"));
    // The gap runs from 100 to 100 + kMaxInterpolateBytes + 2, which is just over the limit.
    EXPECT_EQ(kEditFailed, WaveInterpolateGap(prompter, File("long"), 100, 100 + kMaxInterpolateBytes + 2, 5));
    ASSERT_EQ(1u, prompter.Messages().size());
    EXPECT_EQ("The selected section is too large to interpolate. Select a shorter section.",
              prompter.Messages()[0].text);
    // The caption is checked as well, to show the refusal comes from the interpolate command.
    EXPECT_EQ("Interpolate", prompter.Messages()[0].caption);
    EXPECT_EQ(before, test::ReadAll(File("long")));
}

// Paths go into the message texts as they are, even when they look like the
// texts' own place holders.
TEST_F(EditFailures, PathsInMessagesAreTakenLiterally) {
    // The names contain %1 and %2. If a message filled in its placeholders after the paths were
    // put in, these would be replaced and the comparison would fail.
    const std::string target = dir.File("t%2.wav"), inserted = dir.File("i%1.wav");
    // A stereo target and a mono inserted file differ in channel count, so the insert is refused
    // before anything is written.
    WriteWave(target, 2, 8000, test::Ramp(40));
    WriteWave(inserted, 1, 8000, test::Ramp(8));
    EXPECT_EQ(kEditFailed, WaveInsertFile(prompter, target, 0, inserted));
    ASSERT_EQ(1u, prompter.Messages().size());
    EXPECT_EQ("The file " + inserted + " cannot be inserted into " + target +
                  ": the files do not have the same number of channels and sample rate.",
              prompter.Messages()[0].text);
    EXPECT_EQ("Insert wave", prompter.Messages()[0].caption);
}

// A full disk under every edit that grows a file: the write error once, and
// the destination as it was (a new one not left behind).
TEST_F(EditFailures, FullDiskUnderGrowingEdits) {
    // A tmpfs of 1 << 20 bytes (1 MiB), so the edits on it run out of space long before the host
    // disk would.
    test::TmpfsMount disk(dir.File("disk"), 1 << 20);
    if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a size-limited tmpfs here (needs root)";
    // The source stays on the normal disk; only the destinations live on the small mount.
    WriteWave(File("big"), 1, 8000, test::Noise(100000, 4));  // 200000 bytes
    WriteWave(disk.File("d.wav"), 1, 8000, test::Ramp(1000));
    const auto before = test::ReadAll(disk.File("d.wav"));
    // 40 KiB free holds d.wav's 2000 data bytes but not the 200000 bytes that copying from big
    // adds.
    ASSERT_TRUE(disk.LeaveFree(40 * 1024));
    struct Case {
        const char* what;
        std::string dst;
        std::function<EditResult(const std::string&)> edit;
    };
    const std::string big = File("big");
    const std::vector<Case> cases = {
        {"copy into a new file", disk.File("n.wav"),
         [&](const std::string& d) { return WaveCopyRange(prompter, big, d, 0, 0, 0, 0); }},
        {"copy past the end", disk.File("d.wav"),
         [&](const std::string& d) { return WaveCopyRange(prompter, big, d, 0, 0, 2000, 0); }},
        {"mix past the end", disk.File("d.wav"),
         [&](const std::string& d) { return WaveMixInto(prompter, big, d, 0, 0, 2000, 0, 50, 50); }},
        {"reverse into a new file", disk.File("n.wav"),
         [&](const std::string& d) { return WaveReverseCopy(prompter, big, d, 0, 0, 0); }},
        {"reverse past the end", disk.File("d.wav"),
         [&](const std::string& d) { return WaveReverseCopy(prompter, big, d, 0, 0, 2000); }},
        // Over the existing samples first: those must come back too.
        {"copy over the data and on past the end", disk.File("d.wav"),
         [&](const std::string& d) { return WaveCopyRange(prompter, big, d, 0, 0, 400, 0); }},
        {"mix over the data and on past the end", disk.File("d.wav"),
         [&](const std::string& d) { return WaveMixInto(prompter, big, d, 0, 0, 0, 0, 50, 50); }},
        {"reverse over the data and on past the end", disk.File("d.wav"),
         [&](const std::string& d) { return WaveReverseCopy(prompter, big, d, 0, 0, 2); }},
        {"crossfade over the data and on past the end", disk.File("d.wav"),
         [&](const std::string& d) {
             return WaveCrossfade(prompter, big, d, 0, 0, 400, 0, 0, 100, 100, 0, kFadeLinear, false, nullptr);
         }},
        {"crossfade past the end", disk.File("d.wav"),
         [&](const std::string& d) {
             return WaveCrossfade(prompter, big, d, 0, 0, 2000, 0, 0, 100, 100, 0, kFadeLinear, false, nullptr);
         }},
    };
    // Each case starts from the same d.wav and free space, because a failed edit must give back
    // any space it took.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prompter.Clear();
        EXPECT_EQ(kEditFailed, c.edit(c.dst));
        // Records, not Messages, so a question asked next to the write error would also fail the
        // count.
        ASSERT_EQ(1u, prompter.Records().size());
        EXPECT_EQ(WriteError(c.dst), prompter.Messages()[0].text);
        // d.wav is checked even in the cases that write n.wav, so a failure in one destination
        // cannot reach the other.
        EXPECT_EQ(before, test::ReadAll(disk.File("d.wav")));
        EXPECT_FALSE(std::filesystem::exists(disk.File("n.wav")));
        EXPECT_TRUE(std::filesystem::is_empty(dir.File("tmp")));
    }
}

// Posts an event that cancels at the given pump (0 = the first), counting
// pumps by re-posting itself: each pump runs only what was queued before it.
void CancelAtPump(platform::EventLoop& loop, int pump) {
    // The loop is captured by reference and must outlive every event posted here. With pump 1, the
    // first pump only posts a new event with pump 0, and the second pump requests the cancel.
    loop.Post([&loop, pump] {
        if (pump == 0)
            wavefile::RequestCancel();
        else
            CancelAtPump(loop, pump - 1);
    });
}

// An edit that was running when a block stopped being readable: a
// destination that shrinks under a crossfade is a read failure, not silence.
// A target that cannot be written is reported as such, not as damaged, and
// stays as it was with no tail copy left behind.
TEST_F(EditFailures, InsertIntoAReadOnlyFileSaysItCannotBeWritten) {
    std::string target = File("mono");
    std::unique_ptr<test::TmpfsMount> disk;
    // Root ignores file permissions, so root uses a tmpfs remounted read-only, and other users
    // drop the file's write bit.
    if (::geteuid() == 0) {
        // Permissions do not stop root: a read-only file system does.
        disk = std::make_unique<test::TmpfsMount>(dir.File("ro"), 1 << 20);
        if (!disk->Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
        target = disk->File("t.wav");
        WriteWave(target, 1, 8000, test::Ramp(400));
        // The mount is remounted read-only after the target has been written, so the file exists
        // but cannot be changed.
        ASSERT_EQ(::mount(nullptr, dir.File("ro").c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    } else {
        // Leaves the owner only read permission, so opening the file for writing fails for a user
        // who is not root.
        std::filesystem::permissions(target, std::filesystem::perms::owner_read);
    }
    const auto before = test::ReadAll(target);
    EXPECT_EQ(kEditFailed, WaveInsertFile(prompter, target, 100, File("mono2")));
    const auto m = prompter.Messages();
    ASSERT_EQ(1u, m.size());
    EXPECT_EQ(WriteError(target), m[0].text);
    EXPECT_EQ(before, test::ReadAll(target));
    // An insert copies the target's tail to a temporary file; refusing the write must not leave
    // that copy behind.
    EXPECT_TRUE(std::filesystem::is_empty(dir.File("tmp")));
}

TEST_F(EditFailures, CrossfadeReportsADestinationThatCannotBeRead) {
    // 12000 mono samples are 24000 bytes, so the data spans three 8192-byte blocks, the last one
    // partial.
    WriteWave(File("src"), 1, 8000, test::Noise(12000, 5));  // three blocks of 8192 bytes
    WriteWave(File("dst"), 1, 8000, test::Noise(12000, 6));
    platform::QueueEventLoop loop;
    // With a loop installed, the edit pumps it between blocks. The posted truncation therefore
    // runs while the crossfade is in progress.
    ScopedEditHost host({&loop, nullptr});
    // At the first block, the destination loses everything after that block.
    loop.Post([this] { ASSERT_TRUE(platform::TruncateFile(File("dst"), 44 + 8192)); });
    EXPECT_EQ(kEditFailed, WaveCrossfade(prompter, File("src"), File("dst"), 0, 0, 0, 0, 50, 50, 50, 50, kFadeLinear,
                                         false, nullptr));
    ASSERT_EQ(1u, prompter.Records().size());
    EXPECT_EQ(ReadError(File("dst")), prompter.Messages()[0].text);
}

// Adds two files of several transfers each, so a cancel can land after the first transfer and
// before the last. The host's busy callback records each on/off change.
class EditCancel : public EditFailures {
public:
    void SetUp() override {
        EditFailures::SetUp();
        WriteWave(File("a"), 1, 8000, test::Noise(1300000, 8));  // 2.6 MB: three transfers
        WriteWave(File("b"), 1, 8000, test::Noise(1200000, 9));
        // Each case checks b against this copy, taken before any cancelled edit runs.
        before_ = test::ReadAll(File("b"));
    }
    // Clears the cancel flag so a cancel left pending cannot reach a later test.
    void TearDown() override { wavefile::gStream.cancel = 0; }
    platform::QueueEventLoop loop;
    std::vector<bool> busy;
    ScopedEditHost host{{&loop, [this](bool on) { busy.push_back(on); }}};
    std::vector<uint8_t> before_;
};

// Cancelled after the first block has been written: nothing said, the
// destination as a failed edit leaves it (here: as it was).
TEST_F(EditCancel, CancelledEditsLeaveFilesAsAFailureWould) {
    // b holds 1200000 samples, that is 2400000 bytes, so writing at bEnd starts exactly where b's
    // data ends and only grows the file.
    const uint32_t bEnd = 2400000;
    struct Case {
        const char* what;
        std::function<EditResult(EditCancel&)> edit;
    };
    const std::vector<Case> cases = {
        {"copy into a new file",
         [](EditCancel& t) { return WaveCopyRange(t.prompter, t.File("a"), t.File("new"), 0, 0, 0, 0); }},
        {"copy past the end",
         [&](EditCancel& t) { return WaveCopyRange(t.prompter, t.File("a"), t.File("b"), 0, 0, bEnd, 0); }},
        {"mix past the end",
         [&](EditCancel& t) { return WaveMixInto(t.prompter, t.File("a"), t.File("b"), 0, 0, bEnd, 0, 50, 50); }},
        {"reverse into a new file",
         [](EditCancel& t) { return WaveReverseCopy(t.prompter, t.File("a"), t.File("new"), 0, 0, 0); }},
        {"crossfade past the end",
         [&](EditCancel& t) {
             return WaveCrossfade(t.prompter, t.File("a"), t.File("b"), 0, 0, bEnd, 0, 0, 100, 100, 0, kFadeLinear,
                                  false, nullptr);
         }},
        {"insert, cancelled in the copy of the inserted file",
         [](EditCancel& t) {
             // The insert first copies b's tail, which takes three pumps, so a cancel at pump 4
             // lands in the copy of a.
             CancelAtPump(t.loop, 4);  // the tail copy pumps three times first
             return WaveInsertFile(t.prompter, t.File("b"), 0, t.File("a"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prompter.Clear();
        busy.clear();
        // Set before the edit starts; each edit must clear it when it begins, or every case would
        // stop at once without the posted cancel.
        wavefile::gStream.cancel = 1;  // a cancel left from before does not count
        // Only the insert case sets up its own cancel; every other case cancels at the second
        // pump, after the first block.
        if (std::string(c.what).rfind("insert", 0) != 0) CancelAtPump(loop, 1);
        EXPECT_EQ(kEditCancelled, c.edit(*this));
        EXPECT_TRUE(prompter.Records().empty());
        EXPECT_EQ(before_, test::ReadAll(File("b")));
        EXPECT_FALSE(std::filesystem::exists(File("new")));
        EXPECT_TRUE(std::filesystem::is_empty(dir.File("tmp")));
        // A single true then false for each case, even when an edit runs other edits inside it,
        // such as the tail copy of an insert.
        EXPECT_EQ((std::vector<bool>{true, false}), busy);  // once, however many edits run inside
        // Deals with anything still queued on the loop, so the next case starts with only its own
        // cancel scheduled.
        loop.DrainPending();
    }
}

TEST_F(EditCancel, GainStopsAtTheBlockAndCutIsNotCancelled) {
    CancelAtPump(loop, 1);
    // Silences bytes 0 to 0x200000; cancelled at the second pump, only the first transfer has been
    // written.
    EXPECT_EQ(kEditCancelled, WaveGainRange(prompter, File("b"), 0, 0x200000, 0, 0, kGainSilence, 0, 0));
    EXPECT_TRUE(prompter.Records().empty());
    // The first transfer is silent, the rest untouched.
    const auto after = test::ParseWave(File("b")).samples;
    const auto orig = test::Noise(1200000, 9);
    // kEditTransferBytes divided by two bytes per mono sample gives the number of samples in one
    // transfer.
    const size_t block = kEditTransferBytes / 2;
    EXPECT_EQ(std::vector<int16_t>(block, 0), std::vector<int16_t>(after.begin(), after.begin() + block));
    EXPECT_EQ(std::vector<int16_t>(orig.begin() + block, orig.end()),
              std::vector<int16_t>(after.begin() + block, after.end()));

    // Stopping a cut half way would leave audio twice: it runs to the end.
    CancelAtPump(loop, 1);
    // A cut of bytes 0 to 4 removes two mono samples, hence 1300000 - 2 afterwards.
    EXPECT_EQ(kEditOk, WaveCutRange(prompter, File("a"), 0, 4));
    EXPECT_EQ(1300000u - 2, test::ParseWave(File("a")).samples.size());
    // One busy period for the gain and one for the cut, so the ignored cancel still wraps the cut
    // in its own busy period.
    EXPECT_EQ(2, std::count(busy.begin(), busy.end(), true));
}

// A host installed for a scope gives way to the one before it afterwards;
// with none installed an edit shows nothing.
TEST_F(EditFailures, EditHostsNestAndComeOff) {
    std::vector<char> shown;
    // Every call writes to the same "copy" file; only the hosts in place at the time of the call
    // differ.
    auto copy = [this] { ASSERT_EQ(kEditOk, WaveCopyRange(prompter, File("mono"), File("copy"), 0, 0, 0, 0)); };
    {
        ScopedEditHost outer({nullptr, [&](bool on) { shown.push_back(on ? 'A' : 'a'); }});
        {
            ScopedEditHost inner({nullptr, [&](bool on) { shown.push_back(on ? 'B' : 'b'); }});
            copy();
        }
        copy();
    }
    copy();
    // The inner host receives the first copy. Once it goes out of scope the outer host receives
    // the second, and the third copy, with no host installed, records nothing.
    EXPECT_EQ((std::vector<char>{'B', 'b', 'A', 'a'}), shown);
}

}  // namespace
}  // namespace korvi::edits
