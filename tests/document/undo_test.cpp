/*
 * Exercises temporary naming and the undo journal from outside. MakeTempName looks for a free name
 * under the directory last given to SetTempDirectory, so each test sets that directory before
 * naming or recording. CUndoJournal entries are recorded with a kind, a byte range, a side and a
 * file. They keep a snapshot file where the kind needs one and render as menu text, newest first.
 * The round-trip tests run each edit command, check the one entry it records, undo it and compare
 * the file byte for byte; the failure tests use size-limited tmpfs mounts to run snapshots and
 * restores out of room.
 */
#include <gtest/gtest.h>

#include <functional>

#include "document/doc_fixture.h"
#include "document/undo_journal.h"
#include "platform/file_system.h"
#include "support/tmpfs_mount.h"

namespace korvi::document {
namespace {

using platform::Answer;

// --- temporary names --------------------------------------------------------

TEST(MakeTempName, NumbersFromTheDirectoryLengthThenFromOne) {
    test::TempDir dir;
    platform::ScriptedPrompter p;
    // The first number is the directory text's length minus one.
    const std::string d = dir.Path();
    SetTempDirectory(d);
    // With a 12-character directory text this is kvtmp11.wav.
    const std::string first = d + "/kvtmp" + std::to_string(d.size() - 1) + ".wav";
    EXPECT_EQ(first, MakeTempName(p));
    test::WriteAll(first, {1});
    // Once the length-based name exists the search restarts at 1 rather than carrying on from the
    // length.
    EXPECT_EQ(d + "/kvtmp1.wav", MakeTempName(p));
    test::WriteAll(d + "/kvtmp1.wav", {1});
    std::filesystem::create_directory(d + "/kvtmp2.wav");  // anything under the name makes it taken
    // Names 1 and 2 are both taken, the second by a directory, so 3 is the first free one.
    EXPECT_EQ(d + "/kvtmp3.wav", MakeTempName(p));
    // With a trailing slash the text is one longer.
    SetTempDirectory(d + "/");
    // The expected name still has a single slash, so the separator is not doubled when the
    // directory text already ends in one.
    EXPECT_EQ(d + "/kvtmp" + std::to_string(d.size()) + ".wav", MakeTempName(p));
    // Finding a free name never prompts.
    EXPECT_TRUE(p.Records().empty());
}

TEST(MakeTempName, NeverHandsOutAnExistingFile) {
    test::TempDir dir;
    platform::ScriptedPrompter p;
    SetTempDirectory(dir.Path());
    // With 1 through 999 and the length-based name all taken, no candidate the search tries is
    // free.
    for (int n = 1; n <= 999; ++n) test::WriteAll(dir.File("kvtmp" + std::to_string(n) + ".wav"), {7});
    test::WriteAll(dir.File("kvtmp" + std::to_string(dir.Path().size() - 1) + ".wav"), {7});
    // Failure is an empty name plus exactly one message box captioned File Error.
    EXPECT_EQ("", MakeTempName(p));
    ASSERT_EQ(1u, p.Messages().size());
    EXPECT_EQ("Cannot generate a new temporary filename.", p.Messages()[0].text);
    EXPECT_EQ("File Error", p.Messages()[0].caption);
}

// --- journal ----------------------------------------------------------------

class Journal : public DocFixture {};

TEST_F(Journal, MenuTexts) {
    // 44100 Hz stereo: 176400 bytes a second.
    test::WriteWave(dir.File("s.wav"), 2, 44100, std::vector<int16_t>(200000, 3));
    test::WriteWave(dir.File("m.wav"), 1, 8000, std::vector<int16_t>(10, 3));
    // The argument is the level limit; ten holds all six entries recorded here.
    CUndoJournal j(10);
    // 264600 / 176400 = 1.5 s and 396900 / 176400 = 2.25 s, shown as 00:01.500-00:02.250; side 0
    // renders as Dest.
    ASSERT_TRUE(j.Record(prompter, kUndoCut, 264600, 396900, 0, dir.File("s.wav")));
    // Side 1 renders as Source; 0 to 176400 bytes is exactly one second.
    ASSERT_TRUE(j.Record(prompter, kUndoGainChange, 0, 176400, 1, dir.File("s.wav")));
    // A mute's menu text carries no time range, only its name and a trailing space.
    ASSERT_TRUE(j.Record(prompter, kUndoMute, 0, 4, 1, dir.File("s.wav")));
    // 3900 s into a mono 8000 Hz file; a paste insert reads the format from the file itself.
    ASSERT_TRUE(j.Record(prompter, kUndoPasteInsert, 62400000, 62416000, 0, dir.File("m.wav")));
    // An empty crossfade range still prints both times, with one space after the name where Cut
    // and Paste Insert get two.
    ASSERT_TRUE(j.Record(prompter, kUndoCrossfade, 0, 0, 0, dir.File("s.wav")));
    // Kind 4 renders as Unknown Action.
    ASSERT_TRUE(j.Record(prompter, 4, 0, 4, 0, dir.File("s.wav")));
    // MenuTexts lists entries newest first, so the kind 4 entry recorded last leads.
    EXPECT_EQ((std::vector<std::string>{"Undo Dest: Unknown Action ", "Undo Dest: CrossFade 00:00.000-00:00.000",
                                        "Undo Dest: Paste Insert  05:00.000-05:01.000", "Undo Source: Mute ",
                                        "Undo Source: Gain Change  00:00.000-00:01.000",
                                        "Undo Dest: Cut  00:01.500-00:02.250"}),
              j.MenuTexts());
    // Index 6 is one past the six entries, and Describe answers an empty string for it.
    EXPECT_EQ("", j.Describe(6));
    // Entry 2, counting from the newest, is the paste insert, which records no snapshot file.
    EXPECT_EQ("", j.Entry(2)->snapshot.empty() ? "" : "paste insert keeps no snapshot");
    // Entry 0 took its format from the stereo s.wav: two channels of 16-bit samples, four bytes a
    // frame.
    EXPECT_EQ(2, j.Entry(0)->channels);
    EXPECT_EQ(4, j.Entry(0)->bytesPerFrame);
    EXPECT_EQ(1, j.Entry(2)->channels);
    EXPECT_EQ(8000, j.Entry(2)->sampleRate);
}

TEST_F(Journal, LevelLimitDeletesTheOldestSnapshot) {
    test::WriteWave(dir.File("s.wav"), 1, 8000, test::Ramp(100));
    // A limit of 0 is raised to 1, and one above 500 is lowered to 500.
    CUndoJournal j(0);
    EXPECT_EQ(1, j.Limit());
    j.SetLimit(501);
    EXPECT_EQ(500, j.Limit());
    j.SetLimit(3);
    std::vector<std::string> snaps;
    // Four paste-over entries against a limit of 3: the fourth pushes out the first, and that
    // entry's snapshot file is deleted with it.
    for (uint32_t i = 0; i < 4; ++i) {
        ASSERT_TRUE(j.Record(prompter, kUndoPasteOver, 2 * i, 2 * i + 10, 1, dir.File("s.wav")));
        snaps.push_back(j.Entry(0)->snapshot);
    }
    EXPECT_EQ(3, j.Count());
    EXPECT_FALSE(platform::FileExists(snaps[0]));
    for (int i = 1; i < 4; ++i) EXPECT_TRUE(platform::FileExists(snaps[i]));
    // Undoing the middle entry leaves the newest first and moves the oldest up.
    EXPECT_TRUE(j.Undo(prompter, 1));
    EXPECT_EQ(2, j.Count());
    EXPECT_EQ(snaps[3], j.Entry(0)->snapshot);
    EXPECT_EQ(snaps[1], j.Entry(1)->snapshot);
    EXPECT_FALSE(platform::FileExists(snaps[2]));
    // An index past the two remaining entries is refused with false.
    EXPECT_FALSE(j.Undo(prompter, 5));
    // Clear deletes the remaining snapshot files as well as the entries.
    j.Clear();
    EXPECT_EQ(0, j.Count());
    EXPECT_FALSE(platform::FileExists(snaps[3]));
}

TEST_F(Journal, MissingTemporaryDirectoryMakesRecordingFail) {
    test::WriteWave(dir.File("s.wav"), 1, 8000, test::Ramp(100));
    // The temporary directory does not exist, so Record returns false and adds no entry.
    SetTempDirectory(dir.File("no/such/dir"));
    CUndoJournal j(10);
    EXPECT_FALSE(j.Record(prompter, kUndoMute, 0, 10, 1, dir.File("s.wav")));
    EXPECT_EQ(0, j.Count());
}

// --- round trips through the edit commands ------------------------------------

struct EditCase {
    const char* name;
    uint32_t selStart, selEnd;  // in frames; the end counted back from the end when negative below
    // When set, the end is the data length and the start is selStart frames, or the data length
    // too when selStart is 0; for stereo, "cut at the end" gives 10000 to 12000 bytes.
    bool fromEnd;
    // Takes the fixture as well so that a case can queue answers to the questions its command
    // asks.
    std::function<void(DocFixture&, EditCommands&)> run;
    // The undo kind the command should record; interpolate records a paste over.
    int kind;
};

class UndoRoundTrip : public DocFixture, public ::testing::WithParamInterface<int> {};

TEST_P(UndoRoundTrip, EveryKindRestoresTheFileByteForByte) {
    const int channels = GetParam();
    // Bytes per frame of 16-bit samples: 2 for mono, 4 for stereo.
    const uint32_t frame = 2u * channels;
    const size_t frames = 3000;
    test::WriteWave(dir.File("s.wav"), channels, 44100, test::Noise(frames * channels, 40 + channels, 20000));
    const std::vector<EditCase> cases = {
        {"cut", 100, 700, false, [](DocFixture&, EditCommands& e) { e.Cut(); }, kUndoCut},
        {"cut at the end", 2500, 0, true, [](DocFixture&, EditCommands& e) { e.Cut(); }, kUndoCut},
        {"paste insert at 0", 0, 0, false, [](DocFixture&, EditCommands& e) { e.PasteInsert(); }, kUndoPasteInsert},
        {"paste insert", 1234, 1234, false, [](DocFixture&, EditCommands& e) { e.PasteInsert(); }, kUndoPasteInsert},
        {"paste insert at the end", 0, 0, true, [](DocFixture&, EditCommands& e) { e.PasteInsert(); }, kUndoPasteInsert},
        {"paste over", 100, 400, false, [](DocFixture&, EditCommands& e) { e.PasteOver(); }, kUndoPasteOver},
        {"paste mix", 300, 900, false,
         [](DocFixture&, EditCommands& e) { e.PasteMix(std::make_pair(0, -60)); }, kUndoPasteMix},
        {"mute", 10, 20, false,
         [](DocFixture& f, EditCommands& e) {
             f.prompter.QueueAnswer(Answer::Yes);
             e.Mute();
         },
         kUndoMute},
        {"interpolate", 2000, 2100, false, [](DocFixture&, EditCommands& e) { e.Interpolate(); }, kUndoPasteOver},
        {"fade", 0, 1500, false,
         [](DocFixture&, EditCommands& e) {
             FadeModel m;
             m.OpenAs(FadeModel::kFadeIn);
             ASSERT_TRUE(e.FadeOk(m));
         },
         kUndoGainChange},
        {"gain normalize", 200, 800, false,
         [](DocFixture& f, EditCommands& e) {
             f.prompter.QueueAnswer(Answer::Yes);
             e.GainNormalize();
         },
         kUndoGainChange},
        {"crossfade", 100, 300, false,
         [](DocFixture&, EditCommands& e) {
             CrossfadeModel m;
             e.Crossfade(m, true);
         },
         kUndoCrossfade},
    };
    Open(dir.File("s.wav"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The clipboard is refilled before each case because the paste cases read it, 400 frames
        // each time.
        SetClipboardWave(channels, test::Noise(400 * channels, 7, 9000));
        // In bytes, and read again per case, after the previous case has been undone.
        const uint32_t length = Pane().DataLength();
        const uint32_t start = c.fromEnd ? (c.selStart ? c.selStart * frame : length) : c.selStart * frame;
        const uint32_t end = c.fromEnd ? length : c.selEnd * frame;
        Pane().SetSelection(start, end);
        const auto before = test::ReadAll(dir.File("s.wav"));
        c.run(*this, *edit);
        // Guards against an edit that changed nothing, which would let the restore check pass
        // without testing anything.
        ASSERT_NE(before, test::ReadAll(dir.File("s.wav")));
        ASSERT_EQ(1, doc->m_undo.Count());
        EXPECT_EQ(c.kind, doc->m_undo.Entry(0)->kind);
        // Every command here records on side 1, the side MenuTexts names Source.
        EXPECT_EQ(1, doc->m_undo.Entry(0)->side);
        // Undoing entry 0 must restore the bytes, drop the entry and delete its snapshot file.
        edit->Undo(0);
        EXPECT_EQ(before, test::ReadAll(dir.File("s.wav")));
        EXPECT_EQ(0, doc->m_undo.Count());
        EXPECT_EQ(length, Pane().DataLength());
        // Only the clipboard file is left among the temporary files.
        EXPECT_EQ(std::vector<std::string>{ClipboardFile()}, TempFiles());
        // The streamed text is only built when the expectation fails, that is when at least one
        // message exists.
        EXPECT_TRUE(prompter.Messages().empty()) << prompter.Messages()[0].text;
    }
}

INSTANTIATE_TEST_SUITE_P(MonoAndStereo, UndoRoundTrip, ::testing::Values(1, 2));

TEST_F(Journal, DestinationEditsAreUndoneOnTheDestination) {
    test::WriteWave(dir.File("s.wav"), 2, 44100, test::Noise(2000, 3));
    Open(dir.File("s.wav"));
    // Reversing the file creates the destination file whose path GetDestPath returns.
    edit->ReverseFile();
    const std::string dest = doc->GetDestPath();
    ASSERT_FALSE(dest.empty());
    // Clearing the flag makes the following selection and cut act on the destination pane.
    view->m_bSourceActive = 0;
    // 400 and 1600 bytes at 176400 bytes a second are 0.00227 s and 0.00907 s, shown to the
    // millisecond as 00:00.002 and 00:00.009.
    Pane().SetSelection(400, 1600);
    const auto before = test::ReadAll(dest);
    const auto source = test::ReadAll(dir.File("s.wav"));
    edit->Cut();
    EXPECT_EQ("Undo Dest: Cut  00:00.002-00:00.009", doc->m_undo.Describe(0));
    // 2000 samples of 2 bytes are 4000 bytes; the cut removes 1200 of them.
    EXPECT_EQ(2800u, view->m_dest.DataLength());
    edit->Undo(0);
    EXPECT_EQ(before, test::ReadAll(dest));
    // The undo touches only the destination; the source file stays byte-identical.
    EXPECT_EQ(source, test::ReadAll(dir.File("s.wav")));
    EXPECT_EQ(4000u, view->m_dest.DataLength());
}

// --- failures -----------------------------------------------------------------

TEST_F(Journal, SnapshotOnAFullDiskAsksBeforeGoingOn) {
    // 256 KiB for the temporary directory, then filled down to 8 KiB: too little for the
    // 59000-byte snapshot of the selection.
    test::TmpfsMount disk(dir.File("disk"), 256 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a size-limited tmpfs here (needs root)";
    SetTempDirectory(dir.File("disk"));
    ASSERT_TRUE(disk.LeaveFree(8 * 1024));
    test::WriteWave(dir.File("s.wav"), 1, 44100, test::Noise(50000, 4));
    Open(dir.File("s.wav"));
    const auto before = test::ReadAll(dir.File("s.wav"));
    Pane().SetSelection(1000, 60000);

    // No to the undo question abandons the cut entirely.
    prompter.QueueAnswer(Answer::No);
    edit->Cut();
    EXPECT_EQ(before, test::ReadAll(dir.File("s.wav")));
    auto q = prompter.Questions();
    ASSERT_EQ(1u, q.size());
    EXPECT_EQ("Could not save data for Undo, Continue anyway?", q[0].text);
    EXPECT_EQ("Cut", q[0].caption);
    EXPECT_EQ(0, doc->m_undo.Count());
    // The half-written snapshot does not linger on the full disk.
    EXPECT_FALSE(std::filesystem::exists(disk.File("kvtmp1.wav")));

    prompter.Clear();
    prompter.QueueAnswer(Answer::Yes);  // Mute?
    // Mute asks its own confirmation first, so the undo question is the second one; its text has a
    // full stop where Cut's has a comma.
    prompter.QueueAnswer(Answer::No);   // continue without undo?
    edit->Mute();
    q = prompter.Questions();
    ASSERT_EQ(2u, q.size());
    EXPECT_EQ("Could not save data for Undo. Continue anyway?", q[1].text);
    EXPECT_EQ("Mute", q[1].caption);
    EXPECT_EQ(before, test::ReadAll(dir.File("s.wav")));

    // Yes to going on without undo performs the cut: 60000 - 1000 = 59000 bytes leave the file,
    // and no entry is recorded.
    prompter.QueueAnswer(Answer::Yes);
    edit->Cut();
    EXPECT_EQ(before.size() - 59000, test::ReadAll(dir.File("s.wav")).size());
    EXPECT_EQ(0, doc->m_undo.Count());
}

TEST_F(Journal, UndoWhoseSnapshotDisappeared) {
    test::WriteWave(dir.File("s.wav"), 1, 44100, test::Noise(3000, 4));
    Open(dir.File("s.wav"));
    Pane().SetSelection(100, 600);
    edit->Cut();
    const auto cut = test::ReadAll(dir.File("s.wav"));
    // The entry now points at a snapshot file that no longer exists.
    std::filesystem::remove(doc->m_undo.Entry(0)->snapshot);
    edit->Undo(0);
    // The failed undo leaves the file as it was after the cut and reports in a message box
    // captioned Undo.
    EXPECT_EQ(cut, test::ReadAll(dir.File("s.wav")));
    auto m = prompter.Messages();
    ASSERT_FALSE(m.empty());
    EXPECT_EQ("Error restoring cut wavefile, source may be corupt", m.back().text);
    EXPECT_EQ("Undo", m.back().caption);
}

TEST_F(Journal, FailedRestoreKeepsTheEntryAndItsAudio) {
    test::TmpfsMount disk(dir.File("disk"), 512 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a size-limited tmpfs here (needs root)";
    // 100000 mono samples are 200000 data bytes on a 512 KiB disk.
    test::WriteWave(disk.File("s.wav"), 1, 44100, test::Noise(100000, 4));
    Open(disk.File("s.wav"));
    // The 160000-byte cut frees room that LeaveFree then takes back below.
    Pane().SetSelection(1000, 161000);
    edit->Cut();
    ASSERT_EQ(1, doc->m_undo.Count());
    const std::string snapshot = doc->m_undo.Entry(0)->snapshot;
    // Something else takes the room the cut gave back: the re-insert cannot finish.
    ASSERT_TRUE(disk.LeaveFree(16 * 1024));
    const auto cut = test::ReadAll(disk.File("s.wav"));
    // The restore re-inserts the cut audio and asks about disk space first; Yes lets it try and
    // fail.
    prompter.QueueAnswer(Answer::Yes);  // the insert's disk-space question
    edit->Undo(0);
    EXPECT_EQ(cut, test::ReadAll(disk.File("s.wav")));
    // A failed restore keeps both the entry and its snapshot, so the same undo can be tried again.
    EXPECT_EQ(1, doc->m_undo.Count());
    EXPECT_TRUE(platform::FileExists(snapshot));
    // With room again the same entry goes through.
    std::filesystem::remove(disk.File("filler"));
    edit->Undo(0);
    EXPECT_EQ(0, doc->m_undo.Count());
    // 200000 data bytes plus a 44-byte header: the full original length.
    EXPECT_EQ(200044u, test::ReadAll(disk.File("s.wav")).size());
}

TEST_F(Journal, EntriesKeepThePathTheyWereRecordedWith) {
    test::WriteWave(dir.File("s.wav"), 1, 44100, test::Noise(3000, 4));
    Open(dir.File("s.wav"));
    Pane().SetSelection(100, 600);
    // With an empty clipboard PasteOver returns before recording anything.
    edit->PasteOver();  // clipboard empty: nothing happens
    EXPECT_EQ(0, doc->m_undo.Count());
    SetClipboardWave(1, test::Ramp(100));
    edit->PasteOver();
    ASSERT_EQ(1, doc->m_undo.Count());
    // The entry still names s.wav, which no longer exists after the rename.
    std::filesystem::rename(dir.File("s.wav"), dir.File("renamed.wav"));
    edit->Undo(0);
    // The copy back creates a file under the old name: silence up to the range, then the saved bytes.
    auto w = test::ParseWave(dir.File("s.wav"));
    ASSERT_TRUE(w.ok);
    // The range started at byte 100 and the saved bytes were 500, so the data ends at byte 600.
    EXPECT_EQ(600u, w.dataSize);
}

}  // namespace
}  // namespace korvi::document
