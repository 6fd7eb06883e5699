/*
 * Exercises the document's edit commands against real wave files written to a test directory, then
 * checks the resulting samples, files, prompts and undo entries. Most tests write a 16-bit wave,
 * open it through DocFixture, set a selection in byte offsets on Pane(), run one EditCommands
 * method through edit, and read the file back with Samples. The prompter stub supplies queued
 * answers and paths and records every message and question, so answers must be queued before the
 * command that asks. The last tests cover marker handling, the crossfade and fade models, and the
 * preset records they store.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "document/doc_fixture.h"
#include "edits/file_ops.h"
#include "platform/event_loop.h"
#include "platform/file_system.h"
#include "wavefile/block_stream.h"
#include "support/tmpfs_mount.h"

namespace korvi::document {
namespace {

using platform::Answer;
using platform::FileExists;

// Returns only the sample data of a parsed wave, so comparisons ignore the header.
std::vector<int16_t> Samples(const std::string& path) { return test::ParseWave(path).samples; }
// Copies samples [a, b) by sample index; selections are in bytes, so a mono selection of bytes
// 20..60 corresponds to Slice(s, 10, 30).
std::vector<int16_t> Slice(const std::vector<int16_t>& v, size_t a, size_t b) {
    return std::vector<int16_t>(v.begin() + static_cast<long>(a), v.begin() + static_cast<long>(b));
}

// Every TEST_F below shares DocFixture's members: dir, prompter, clip, settings, doc, view and
// edit.
class Edit : public DocFixture {};

TEST_F(Edit, CopyMakesAFreshClipboardFileEachTime) {
    auto s = test::Ramp(1000);
    test::WriteWave(dir.File("s.wav"), 1, 8000, s);
    Open(dir.File("s.wav"));
    // Paste stays disabled until something has been copied.
    EXPECT_FALSE(edit->PasteEnabled());
    Pane().SetSelection(20, 60);
    edit->Copy();
    const std::string first = ClipboardFile();
    EXPECT_TRUE(edit->PasteEnabled());
    // The 40-byte selection of mono 16-bit data is 20 samples starting at sample 10.
    EXPECT_EQ(Slice(s, 10, 30), Samples(first));
    Pane().SetSelection(100, 104);
    edit->Copy();
    // The first file went before the second was made (so its name may come back).
    EXPECT_EQ(std::vector<std::string>{ClipboardFile()}, TempFiles());
    EXPECT_EQ(Slice(s, 50, 52), Samples(ClipboardFile()));
    EXPECT_TRUE(prompter.Records().empty());

    // clip.busy makes opening the clipboard fail; it is reset before the window is closed.
    clip.busy = true;
    edit->Copy();
    ASSERT_EQ(1u, prompter.Messages().size());
    EXPECT_EQ("Cannot open the clipboard, it may be in use by another program", prompter.Messages()[0].text);
    EXPECT_EQ("Copy", prompter.Messages()[0].caption);
    clip.busy = false;

    // Closing the window deletes the clipboard file.
    const std::string last = ClipboardFile();
    Close();
    EXPECT_FALSE(FileExists(last));
    EXPECT_EQ("", ClipboardFile());
    EXPECT_FALSE(clip.WaveAvailable());
}

TEST_F(Edit, AsNewFileThenPastesChangeNothing) {
    auto s = test::Ramp(1000);
    test::WriteWave(dir.File("TAKE.wav"), 1, 8000, s);
    Open(dir.File("TAKE.wav"));
    // Bytes 0..200 are the first 100 samples, which AsNewFile must write to the chosen path.
    Pane().SetSelection(0, 200);
    edit->Copy();
    const std::string clipPath = ClipboardFile();
    prompter.QueuePath(dir.File("piece.wav"));
    edit->AsNewFile();
    // The last record shows the name proposed to the user, TAKE1.wav; the queued path piece.wav is
    // used instead.
    EXPECT_EQ(dir.File("TAKE1.wav"), prompter.Records().back().text);
    EXPECT_EQ(Slice(s, 0, 100), Samples(dir.File("piece.wav")));
    EXPECT_EQ(std::vector<std::string>{dir.File("piece.wav")}, opened);
    // The clipboard path is kept while its file has become piece.wav, which is why every paste
    // below fails.
    EXPECT_EQ(clipPath, ClipboardFile());
    EXPECT_TRUE(edit->PasteEnabled());

    // The clipboard file is gone: every paste leaves the file alone and records nothing.
    const auto before = test::ReadAll(dir.File("TAKE.wav"));
    prompter.Clear();
    Pane().SetSelection(10, 30);
    edit->PasteOver();
    edit->PasteInsert();
    edit->PasteMix(std::make_pair(0, 0));
    CrossfadeModel m;
    edit->Crossfade(m, true);
    EXPECT_EQ(before, test::ReadAll(dir.File("TAKE.wav")));
    EXPECT_EQ(0, doc->m_undo.Count());
    // Only the caption is checked, since each paste may report its own text.
    for (const auto& r : prompter.Messages()) EXPECT_EQ("File Error", r.caption);

    // A name that exists is never replaced by the move.
    edit->Copy();
    // kept.wav holds a single byte so that any overwrite would show.
    test::WriteAll(dir.File("kept.wav"), {1});
    prompter.Clear();
    prompter.QueuePath(dir.File("kept.wav"));
    edit->AsNewFile();
    EXPECT_EQ(std::vector<uint8_t>{1}, test::ReadAll(dir.File("kept.wav")));
    ASSERT_EQ(1u, prompter.Messages().size());
    EXPECT_EQ("Could not rename temporary file to the new name. Paths must be on the same drive.",
              prompter.Messages()[0].text);
}

TEST_F(Edit, PasteMixLevelsAndPasteOver) {
    test::WriteWave(dir.File("s.wav"), 1, 44100, std::vector<int16_t>(10, 1000));
    Open(dir.File("s.wav"));
    // The clipboard holds three mono samples of 400 against ten file samples of 1000.
    SetClipboardWave(1, {400, 400, 400});
    Pane().SetSelection(4, 10);
    // A nullopt level pair stands for a cancelled dialog and leaves the file as it was.
    edit->PasteMix(std::nullopt);  // Cancel
    EXPECT_EQ(std::vector<int16_t>(10, 1000), Samples(dir.File("s.wav")));
    // Clipboard at 0.0 dB (100 %), file at -6.0 dB (50 %); limited to the selection.
    edit->PasteMix(std::make_pair(0, -60));
    // Bytes 4..10 are samples 2..4, each becoming 400 at 100 % plus 1000 at 50 %, that is 900; the
    // other samples are untouched.
    EXPECT_EQ((std::vector<int16_t>{1000, 1000, 900, 900, 900, 1000, 1000, 1000, 1000, 1000}),
              Samples(dir.File("s.wav")));
    // TenthsDbToPercent takes tenths of a dB: +12.0 dB gives 398 % and -100.0 dB gives 0.
    EXPECT_EQ(100, TenthsDbToPercent(0));
    EXPECT_EQ(50, TenthsDbToPercent(-60));
    EXPECT_EQ(398, TenthsDbToPercent(120));
    EXPECT_EQ(0, TenthsDbToPercent(-1000));
    // Bytes 16..18 cover only sample 8, so PasteOver writes one 400 although the clipboard holds
    // three samples.
    Pane().SetSelection(16, 18);
    edit->PasteOver();
    EXPECT_EQ((std::vector<int16_t>{1000, 1000, 900, 900, 900, 1000, 1000, 1000, 400, 1000}),
              Samples(dir.File("s.wav")));
}

TEST_F(Edit, AWholeFileViewStaysWholeWhenAnEditChangesTheLength) {
    // 30000 mono samples make a 60000-byte file, so the whole-file view ends at 60000.
    test::WriteWave(dir.File("s.wav"), 1, 44100, test::Noise(30000, 2));
    Open(dir.File("s.wav"));
    SetClipboardWave(1, test::Noise(5000, 3));
    Pane().SetSelection(2000, 2000);
    // Inserting 5000 clipboard samples (10000 bytes) at byte 2000 grows the file to 70000 bytes,
    // and the view follows.
    edit->PasteInsert();
    EXPECT_EQ(0u, Pane().ViewStart());
    EXPECT_EQ(70000u, Pane().ViewEnd());
    edit->Undo(0);
    EXPECT_EQ(60000u, Pane().ViewEnd());
    Pane().SetSelection(1000, 21000);
    // Cutting bytes 1000..21000 removes 20000 bytes, leaving 40000.
    edit->Cut();
    EXPECT_EQ(40000u, Pane().ViewEnd());
    // A zoomed view keeps its range.
    Pane().Refresh(prompter, 0, 16384, false);
    edit->Undo(0);
    EXPECT_EQ(0u, Pane().ViewStart());
    EXPECT_LT(Pane().ViewEnd(), 60000u);
}

TEST_F(Edit, InterpolateLimits) {
    test::WriteWave(dir.File("s.wav"), 1, 8000, test::Noise(20000, 1));
    Open(dir.File("s.wav"));
    // 2048 bytes is accepted; one byte more is rejected below.
    Pane().SetSelection(4000, 6048);
    edit->Interpolate();
    EXPECT_EQ(1, doc->m_undo.Count());
    EXPECT_TRUE(prompter.Messages().empty());
    // A reversed selection, start after end, is refused with the same message.
    for (auto sel : {std::make_pair(4000u, 6049u), std::make_pair(6000u, 5998u)}) {
        prompter.Clear();
        Pane().SetSelection(sel.first, sel.second);
        edit->Interpolate();
        ASSERT_EQ(1u, prompter.Messages().size());
        EXPECT_EQ("The selected section is too large to interpolate. Select a shorter section.",
                  prompter.Messages()[0].text);
    }
    // Neither rejected attempt added an undo entry.
    EXPECT_EQ(1, doc->m_undo.Count());
}

TEST_F(Edit, MuteAsksFirst) {
    // Stereo 16-bit data has four bytes per frame, so bytes 8..16 are frames 2 and 3, samples
    // 4..7.
    test::WriteWave(dir.File("s.wav"), 2, 8000, std::vector<int16_t>(20, 77));
    Open(dir.File("s.wav"));
    Pane().SetSelection(8, 16);
    // Answering No must leave the file untouched.
    prompter.QueueAnswer(Answer::No);
    edit->Mute();
    EXPECT_EQ(std::vector<int16_t>(20, 77), Samples(dir.File("s.wav")));
    EXPECT_EQ("Mute will set the selected section of the wave file to silence. Do you want to continue?",
              prompter.Questions()[0].text);
    prompter.QueueAnswer(Answer::Yes);
    edit->Mute();
    auto want = std::vector<int16_t>(20, 77);
    for (int i = 4; i < 8; ++i) want[i] = 0;
    EXPECT_EQ(want, Samples(dir.File("s.wav")));
    // The undo description names the source side and the operation.
    EXPECT_EQ("Undo Source: Mute ", doc->m_undo.Describe(0));
}

TEST_F(Edit, GainNormalizeQuestions) {
    const char* const kSmall =
        "The gain increase from this operation will be less than 0.2dB. Do you still want to perform gain "
        "normalization?";
    // A peak of 32767 needs no gain, so the small-gain question follows; 32767/32000 is about
    // +0.21 dB, just over the 0.2 dB limit, so only the first question is asked.
    struct Case { int16_t peak; bool asksSmall; };
    for (Case c : {Case{32767, true}, Case{32000, false}}) {
        SCOPED_TRACE(c.peak);
        std::vector<int16_t> s(1000, 100);
        // The peak is negative; the expected value is clamped at -32768 in case scaling pushes it
        // past the 16-bit range.
        s[300] = static_cast<int16_t>(-c.peak);
        test::WriteWave(dir.File("s.wav"), 1, 8000, s);
        Open(dir.File("s.wav"));
        // 2000 bytes covers all 1000 samples.
        Pane().SetSelection(0, 2000);
        prompter.Clear();
        prompter.QueueAnswer(Answer::Yes);
        prompter.QueueAnswer(Answer::Yes);
        edit->GainNormalize();
        auto q = prompter.Questions();
        EXPECT_EQ("This function will increase the gain of the SOURCE wavefile so that the Peak amplitude is 0dB. Do "
                  "you want to continue?",
                  q[0].text);
        EXPECT_EQ(c.asksSmall ? 2u : 1u, q.size());
        if (c.asksSmall) {
            EXPECT_EQ(kSmall, q[1].text);
        }
        const double factor = 32767.0 / c.peak;
        auto got = Samples(dir.File("s.wav"));
        EXPECT_EQ(static_cast<int16_t>(std::trunc(100 * factor)), got[0]);
        EXPECT_EQ(static_cast<int16_t>(std::max(-32768.0, std::trunc(-c.peak * factor))), got[300]);
        // No .pkf file is left beside the wave after normalizing.
        EXPECT_FALSE(FileExists(dir.File("s.pkf")));
        EXPECT_EQ(1, doc->m_undo.Count());
    }
    // Only the complete 200-frame groups count: a peak in the last 50 frames is not seen.
    std::vector<int16_t> s(450, 1000);
    // Samples 400..449 form an incomplete group, so the 30000 at sample 420 is ignored, the peak
    // seen is 1000 and the factor is 32.767.
    s[420] = 30000;
    test::WriteWave(dir.File("t.wav"), 1, 8000, s);
    Open(dir.File("t.wav"));
    // Marks the source side as the active one before normalizing.
    view->m_bSourceActive = 1;
    // Bytes 0..4 are samples 0 and 1; sample 0 becomes 1000 × 32.767 = 32767, while sample 2 lies
    // outside and keeps 1000.
    Pane().SetSelection(0, 4);
    prompter.Clear();
    prompter.QueueAnswer(Answer::Yes);
    edit->GainNormalize();
    EXPECT_EQ(32767, Samples(dir.File("t.wav"))[0]);
    EXPECT_EQ(1000, Samples(dir.File("t.wav"))[2]);
    // The view becomes the selection (widened to the summary's minimum of 16 bytes).
    EXPECT_EQ(0u, Pane().ViewStart());
    EXPECT_EQ(16u, Pane().ViewEnd());
}

TEST_F(Edit, GainNormalizeAsksAboutUndoForLongSelections) {
    // 5,000,000 bytes records without asking; 5,000,001 bytes asks.
    std::vector<int16_t> s(2500004, 1000);
    // 2500004 samples is 5000008 bytes, enough for both lengths; 5000002 is the next whole-sample
    // length above the 5000000-byte limit.
    for (uint32_t len : {5000000u, 5000002u}) {
        test::WriteWave(dir.File("s.wav"), 1, 8000, s);
        Open(dir.File("s.wav"));
        Pane().SetSelection(0, len);
        prompter.Clear();
        prompter.QueueAnswer(Answer::Yes);
        // Only the longer selection asks the undo question, which is answered No.
        if (len != 5000000u) prompter.QueueAnswer(Answer::No);
        edit->GainNormalize();
        auto q = prompter.Questions();
        ASSERT_GE(q.size(), 1u);
        if (len == 5000000u) {
            EXPECT_EQ(1u, q.size());
            EXPECT_EQ(1, doc->m_undo.Count());
        } else {
            ASSERT_EQ(2u, q.size());
            EXPECT_EQ("Do you want to save UNDO information for the operation? ", q[1].text);
            EXPECT_EQ(0, doc->m_undo.Count());  // answered No
            // With undo declined, the gain is still applied.
            EXPECT_EQ(32767, Samples(dir.File("s.wav"))[0]);
        }
    }
}

TEST_F(Edit, ReverseWritesTheSelectionBackwardsIntoTheDestination) {
    test::WriteWave(dir.File("s.wav"), 2, 8000, {1, 2, 3, 4, 5, 6, 7, 8});
    Open(dir.File("s.wav"));
    // Bytes 4..12 of stereo data are frames 1 and 2.
    Pane().SetSelection(4, 12);
    edit->ReverseFile();
    // With no destination open, reversing writes a temporary one; in it the reversed frames start
    // at byte 4, the selection's offset, after a silent first frame.
    ASSERT_EQ(1, doc->m_bDestIsTemp);
    // Frames (3 4)(5 6) come back as (5 6)(3 4): reversed in time, channels kept.
    EXPECT_EQ((std::vector<int16_t>{0, 0, 5, 6, 3, 4}), Samples(doc->GetDestPath()));
    EXPECT_EQ(doc->GetDestPath(), view->m_dest.Path());
    EXPECT_TRUE(doc->IsModified());
    // A destination of the wrong format cannot take it.
    test::WriteWave(dir.File("mono.wav"), 1, 8000, {1});
    prompter.QueuePath(dir.File("mono.wav"));
    doc->OnOpenDestination();
    prompter.Clear();
    edit->ReverseFile();
    EXPECT_EQ("Error Creating the Reverse File", prompter.Messages().back().text);
    // The failed reverse leaves the chosen destination unchanged.
    EXPECT_EQ(std::vector<int16_t>{1}, Samples(dir.File("mono.wav")));
}

// A Cancel pressed while an edit runs: the edit stops, and the command adds
// no failure message of its own.
TEST_F(Edit, CancelledEditsAreNotReportedAsFailures) {
    test::WriteWave(dir.File("s.wav"), 2, 8000, test::Ramp(400));
    Open(dir.File("s.wav"));
    // ScopedEditHost hands the queue loop to the edits, so each posted RequestCancel runs during
    // the next command and stops it.
    platform::QueueEventLoop loop;
    edits::ScopedEditHost host({&loop, nullptr});
    Pane().SetSelection(0, 400);
    loop.Post([] { wavefile::RequestCancel(); });
    edit->Copy();
    // A cancelled copy leaves no clipboard file, and paste stays disabled.
    EXPECT_FALSE(edit->PasteEnabled());
    EXPECT_TRUE(TempFiles().empty());
    loop.Post([] { wavefile::RequestCancel(); });
    edit->ReverseFile();
    EXPECT_FALSE(FileExists(doc->GetDestPath()));
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(prompter.Messages().empty());
    // The cancel flag is cleared by hand so it does not carry into later tests.
    wavefile::gStream.cancel = 0;
}

TEST_F(Edit, ChopPreservingTheOriginal) {
    auto s = test::Ramp(4500);  // 9000 bytes mono
    test::WriteWave(dir.File("SIDEONE.WAV"), 1, 8000, s);
    Open(dir.File("SIDEONE.WAV"));
    prompter.Clear();
    // With no markers, the chop stops at a message.
    edit->ChopFile();
    EXPECT_EQ("There are no markers present in the file. At least one marker must be added to perform this "
              "operation.",
              prompter.Messages()[0].text);
    // Markers are added out of order, yet the pieces follow file order: bytes [0,1000),
    // [1000,5000) and [5000,9000).
    Pane().AddMarker(5000);
    Pane().AddMarker(1000);
    prompter.Clear();
    prompter.QueueAnswer(Answer::Yes);  // preserve
    prompter.QueueAnswer(Answer::Yes);  // play list
    edit->ChopFile();
    // When the original is kept, the pieces are numbered SIDEON1..3 from the start of the file.
    const std::vector<std::string> names = {dir.File("SIDEON1.WAV"), dir.File("SIDEON2.WAV"),
                                            dir.File("SIDEON3.WAV")};
    EXPECT_EQ(Slice(s, 0, 500), Samples(names[0]));
    EXPECT_EQ(Slice(s, 500, 2500), Samples(names[1]));
    EXPECT_EQ(Slice(s, 2500, 4500), Samples(names[2]));
    // The original stays intact because preserving was answered Yes.
    EXPECT_EQ(s, Samples(dir.File("SIDEONE.WAV")));
    auto q = prompter.Questions();
    ASSERT_EQ(2u, q.size());
    EXPECT_EQ("Preserve the original file ? (Note, this will double the amount of disk space required for this "
              "operation)",
              q[0].text);
    EXPECT_EQ("The following files were created:" + names[0] + "\n" + names[1] + "\n" + names[2] +
                  "\nWould you like to create a Playlist from these files?",
              q[1].text);
    ASSERT_EQ(1u, playlists.size());
    // The playlist lists the pieces in the same order as the message.
    EXPECT_EQ(names, playlists[0]);
}

TEST_F(Edit, ChopWithoutPreserving) {
    auto s = test::Ramp(4500);
    test::WriteWave(dir.File("SIDEONE.WAV"), 1, 8000, s);
    Open(dir.File("SIDEONE.WAV"));
    Pane().AddMarker(1000);
    Pane().AddMarker(5000);
    // Both questions are answered No: the original is not preserved and no playlist is made.
    prompter.QueueAnswer(Answer::No);
    prompter.QueueAnswer(Answer::No);
    edit->ChopFile();
    // Numbered from the end of the file: [5000, 9000) is 1, [1000, 5000) is 2, the rest of the file 3.
    EXPECT_EQ(Slice(s, 2500, 4500), Samples(dir.File("SIDEON1.WAV")));
    EXPECT_EQ(Slice(s, 500, 2500), Samples(dir.File("SIDEON2.WAV")));
    EXPECT_EQ(Slice(s, 0, 500), Samples(dir.File("SIDEON3.WAV")));
    // The original file is gone, but the document still carries its path.
    EXPECT_FALSE(FileExists(dir.File("SIDEONE.WAV")));
    EXPECT_EQ(dir.File("SIDEONE.WAV"), doc->GetPathName());
    // The created-file list follows file order even though the numbering runs from the end.
    EXPECT_EQ("The following files were created:" + dir.File("SIDEON3.WAV") + "\n" + dir.File("SIDEON2.WAV") +
                  "\n" + dir.File("SIDEON1.WAV") + "\nWould you like to create a Playlist from these files?",
              prompter.Questions()[1].text);
    EXPECT_TRUE(playlists.empty());
}

TEST_F(Edit, ChopNeverWritesIntoExistingFilesAndKeepsAPieceAtZeroEmpty) {
    auto s = test::Ramp(100);
    test::WriteWave(dir.File("ab.wav"), 1, 8000, s);
    // ab1.wav to ab99.wav all exist, so no piece name is free and the chop halts.
    for (int n = 1; n <= 99; ++n) test::WriteAll(dir.File("ab" + std::to_string(n) + ".wav"), {1});
    Open(dir.File("ab.wav"));
    Pane().AddMarker(40);
    prompter.QueueAnswer(Answer::Yes);
    edit->ChopFile();
    EXPECT_EQ("Error creating the new file. The operation has been halted.", prompter.Messages().back().text);
    // The existing one-byte files are not overwritten.
    EXPECT_EQ(std::vector<uint8_t>{1}, test::ReadAll(dir.File("ab99.wav")));

    test::WriteWave(dir.File("cd.wav"), 1, 8000, s);
    Open(dir.File("cd.wav"));
    // A marker at byte 0 yields an empty first piece and the whole file as the second.
    Pane().AddMarker(0);
    prompter.QueueAnswer(Answer::Yes);
    edit->ChopFile();
    EXPECT_TRUE(Samples(dir.File("cd1.wav")).empty());
    EXPECT_EQ(s, Samples(dir.File("cd2.wav")));
}

TEST_F(Edit, SelectionMovesAndNudges) {
    test::WriteWave(dir.File("s.wav"), 1, 8000, std::vector<int16_t>(500, 0));  // 1000 bytes
    // Sets a nudge step of 30 bytes, which NudgeStart and NudgeEnd use below.
    EXPECT_TRUE(settings.WriteInt("KORVI", "Nudge", 30));
    Open(dir.File("s.wav"));
    struct Case { uint32_t s, e; void (EditCommands::*cmd)(); uint32_t ws, we; };
    // Paging moves the selection by its own width and clips it to [0, 1000]: 100..400 up becomes
    // -200..100, clipped to 0..100; 600..900 down becomes 900..1200, clipped to 900..1000.
    for (Case c : {Case{100, 400, &EditCommands::PageUp, 0, 100}, Case{100, 400, &EditCommands::PageDown, 400, 700},
                   Case{600, 900, &EditCommands::PageDown, 900, 1000}, Case{0, 50, &EditCommands::PageUp, 0, 0},
                   Case{10, 20, &EditCommands::SelectAll, 0, 1000}}) {
        Pane().SetSelection(c.s, c.e);
        ((*edit).*(c.cmd))();
        EXPECT_EQ(c.ws, Pane().SelStart()) << c.s << " " << c.e;
        EXPECT_EQ(c.we, Pane().SelEnd()) << c.s << " " << c.e;
    }
    Pane().SetSelection(20, 990);
    // 990 + 30 exceeds 1000 and is clamped; 1000 - 30 then gives 970.
    edit->NudgeEnd(+1);
    EXPECT_EQ(1000u, Pane().SelEnd());
    edit->NudgeEnd(-1);
    EXPECT_EQ(970u, Pane().SelEnd());
    // 20 - 30 clamps to 0; 0 + 30 then gives 30.
    edit->NudgeStart(-1);
    EXPECT_EQ(0u, Pane().SelStart());
    edit->NudgeStart(+1);
    EXPECT_EQ(30u, Pane().SelStart());
}

TEST_F(Edit, Markers) {
    test::WriteWave(dir.File("s.wav"), 1, 8000, std::vector<int16_t>(5000, 0));  // 10000 bytes
    // A CD block size of 0 is stored first; it is replaced by 2352 before quantizing.
    EXPECT_TRUE(settings.WriteInt("KORVI", "CDBlockSize", 0));
    Open(dir.File("s.wav"));
    Pane().SetFrame({0, 0, 1000, 100});  // 10 bytes a pixel over the whole file
    Pane().SetSelection(5000, 6000);
    // AddMarker places a marker at the selection start, 5000.
    edit->AddMarker();
    Pane().SetRightClickPosition(0);
    Pane().SetSelection(2000, 2000);
    edit->AddMarkerHere();  // no right click: at the selection start
    Pane().SetRightClickPosition(8000);
    edit->AddMarkerHere();
    // Markers are kept sorted by position, while labels follow the order of adding: 5000 got "0"
    // and 2000 got "1".
    ASSERT_EQ(3u, Pane().Markers().size());
    EXPECT_EQ(2000u, Pane().Markers()[0].position);
    EXPECT_EQ("1", Pane().Markers()[0].label);
    EXPECT_EQ("0", Pane().Markers()[1].label);
    EXPECT_EQ(8000u, Pane().Markers()[2].position);

    Pane().SetSelection(5000, 5002);
    // A selection that starts on the 5000 marker selects from the previous marker, 2000, up to it.
    edit->HighlightMarkedArea();
    EXPECT_EQ(2000u, Pane().SelStart());
    EXPECT_EQ(5000u, Pane().SelEnd());
    Pane().SetSelection(9000, 9000);
    // Past the last marker, the area runs from 8000 to the end of the file, 10000.
    edit->HighlightMarkedArea();
    EXPECT_EQ(8000u, Pane().SelStart());
    EXPECT_EQ(10000u, Pane().SelEnd());
    Pane().SetSelection(9000, 9000);
    edit->ZoomToMarkers();
    EXPECT_EQ(8000u, Pane().ViewStart());
    EXPECT_EQ(10000u, Pane().ViewEnd());
    // Restores the whole-file view before the marker edits that follow.
    Pane().Refresh(prompter, 0, 10000, true);

    // Delete Marker takes every marker less than 5 pixels (50 bytes) away.
    Pane().AddMarker(2040);
    Pane().SetRightClickPosition(2010);
    // Both 2000 and 2040 lie within 50 bytes of 2010, so two markers go, leaving 5000 and 8000.
    edit->DeleteMarker();
    ASSERT_EQ(2u, Pane().Markers().size());
    EXPECT_EQ(5000u, Pane().Markers()[0].position);

    // Quantize with the default block when the setting is unusable... and with 2352.
    EXPECT_TRUE(settings.WriteInt("KORVI", "CDBlockSize", 2352));
    edit->QuantizeForCd();
    // 5000 and 8000 move to 2 × 2352 and 3 × 2352, the block multiples just below them.
    EXPECT_EQ(4704u, Pane().Markers()[0].position);
    EXPECT_EQ(7056u, Pane().Markers()[1].position);

    // A reversed selection still gives begin 100 and end 300.
    Pane().SetSelection(300, 100);
    edit->SetMarkersToSelection();
    EXPECT_EQ(100u, Pane().BeginMarker());
    EXPECT_EQ(300u, Pane().EndMarker());
    edit->ClearAllMarkers();
    EXPECT_TRUE(Pane().Markers().empty());
    EXPECT_EQ(0u, Pane().BeginMarker());
    EXPECT_EQ(0u, Pane().EndMarker());
    // 101 markers are added but only 100 are kept; the last one, at 200, is dropped.
    for (int i = 0; i < 101; ++i) Pane().AddMarker(static_cast<uint32_t>(i * 2));
    EXPECT_EQ(100u, Pane().Markers().size());
    EXPECT_EQ(198u, Pane().Markers().back().position);
}

TEST_F(Edit, CrossfadeBetweenSourceAndDestination) {
    test::WriteWave(dir.File("s.wav"), 1, 8000, std::vector<int16_t>(8, 1000));
    test::WriteWave(dir.File("d.wav"), 1, 8000, std::vector<int16_t>(8, 3000));
    Open(dir.File("s.wav"));
    CrossfadeModel m;
    // Without a destination, Crossfade returns 0 and changes nothing.
    EXPECT_EQ(0, edit->Crossfade(m, false));  // no destination yet
    prompter.QueuePath(dir.File("d.wav"));
    doc->OnOpenDestination();
    // Points 0 and 1 at 0 dB and points 2 and 3 at -6.0 dB give the constant mix checked below.
    m.SetLevel(0, 0);
    m.SetLevel(1, 0);
    m.SetLevel(2, -60);
    m.SetLevel(3, -60);
    m.SetCurve(CrossfadeModel::kLogOut);
    Pane().SetSelection(0, 8);
    // The destination selection sets where the mix starts; its length comes from the 8-byte source
    // selection, so four samples change.
    view->m_dest.SetSelection(4, 8);
    EXPECT_EQ(1, edit->Crossfade(m, false));
    // Source 100 %, destination 50 % throughout, from destination byte 4 on.
    EXPECT_EQ((std::vector<int16_t>{3000, 3000, 2500, 2500, 2500, 2500, 3000, 3000}), Samples(dir.File("d.wav")));
    // The crossfade records no undo entry.
    EXPECT_EQ(0, doc->m_undo.Count());
    // The chosen curve is saved as Slope 2, and the model's record as the Default preset.
    EXPECT_EQ(2, settings.ReadInt("CrossFade", "Slope", -1));
    presets::PresetValues stored{};
    ASSERT_TRUE(presets::ReadPresetRecord(presets::PresetsFilePath(), "CrossfadeSetSet", "Default", stored));
    EXPECT_EQ(m.Record(), stored);
    EXPECT_EQ(2, m.CurveType());
    m.SetCurve(CrossfadeModel::kLogIn);
    EXPECT_EQ(3, m.CurveType());
    // Fallback values: -100.0, 0.0, 0.0, -100.0 dB, linear.
    m.ResetToOpening();
    EXPECT_EQ((presets::PresetValues{-1000, 0, 0, -1000, 0, 0, 0, 0, 0, 0, 0}), m.Record());
}

TEST_F(Edit, FadeDialog) {
    // Full-scale samples make the applied gain readable straight from the output.
    std::vector<int16_t> s(1000, 32767);
    test::WriteWave(dir.File("s.wav"), 1, 8000, s);
    Open(dir.File("s.wav"));
    FadeModel m;
    m.OpenAs(FadeModel::kFadeIn);
    EXPECT_EQ("Fade In", m.Title());
    EXPECT_FALSE(m.LevelControlsEnabled());
    EXPECT_EQ(FadeModel::kLogarithmic, m.GetShape());
    // FadeOk applies the fade and stores the dialog values as the Default preset.
    ASSERT_TRUE(edit->FadeOk(m));
    auto got = Samples(dir.File("s.wav"));
    // Logarithmic fade in: gain L1 + (1 - L1) e^(10 (x - 1)) with L1 = 10^-5.
    const double l1 = std::pow(10.0, -5.0);
    for (int i : {0, 1, 500, 900, 999}) {
        // x is the byte position over the 2000-byte selection; at i = 0 the gain is 10^-5 + e^-10,
        // about 5.5e-5, so 32767 truncates to 1.
        const double x = (2.0 * i) / 2000.0;
        EXPECT_EQ(static_cast<int16_t>(std::trunc(32767 * (l1 + (1 - l1) * std::exp(10 * (x - 1))))), got[i]) << i;
    }
    EXPECT_EQ(1, got[0]);
    // 1000 samples at 8000 Hz last 0.125 s, the range shown in the description.
    EXPECT_EQ("Undo Source: Gain Change  00:00.000-00:00.125", doc->m_undo.Describe(0));
    presets::PresetValues stored{};
    ASSERT_TRUE(presets::ReadPresetRecord(presets::PresetsFilePath(), "FADESet", "Default", stored));
    // Stored with start -10000, stop 0, fade type 0 for Fade In, and inner points at x 250 and
    // 750.
    EXPECT_EQ((presets::PresetValues{-10000, 0, 1, 0, 250, 0, 750, 0, 1, 0, 0}), stored);

    // +6.00 dB, linear: 10^0.3 with clipping.
    std::vector<int16_t> g = {10000, -10000, 20000, -20000};
    test::WriteWave(dir.File("g.wav"), 1, 8000, g);
    Open(dir.File("g.wav"));
    m.OpenAs(FadeModel::kAdjustable);
    // Levels are in hundredths of a dB, so 600 is +6.00 dB and the factor is 10^(600/2000).
    m.SetStartLevel(600);
    m.SetStopLevel(600);
    m.SetShape(FadeModel::kLinear);
    ASSERT_TRUE(edit->FadeOk(m));
    const double f = std::pow(10.0, 0.3);
    // 20000 × 1.995 exceeds the 16-bit range and clips to 32767 and -32768.
    EXPECT_EQ((std::vector<int16_t>{static_cast<int16_t>(std::trunc(10000 * f)),
                                    static_cast<int16_t>(std::trunc(-10000 * f)), 32767, -32768}),
              Samples(dir.File("g.wav")));

    // A curve with every point at 0 dB changes nothing.
    const auto before = test::ReadAll(dir.File("g.wav"));
    // Reset puts every point back at 0 dB.
    m.Reset();
    m.SetShape(FadeModel::kCurve);
    ASSERT_TRUE(edit->FadeOk(m));
    EXPECT_EQ(before, test::ReadAll(dir.File("g.wav")));
}

TEST(FadeModel, ShapesAndPoints) {
    FadeModel m;
    // Logarithmic picks the rising or falling curve by the levels.
    struct Case { int start, stop, type; };
    // Equal levels count as rising (type 2); only a falling pair gives type 3. level1 is
    // 10^(start/2000), the linear gain of the start level.
    for (Case c : {Case{-2000, 0, 2}, Case{0, -2000, 3}, Case{-500, -500, 2}}) {
        m.SetStartLevel(c.start);
        m.SetStopLevel(c.stop);
        m.SetShape(FadeModel::kLogarithmic);
        EXPECT_EQ(c.type, m.Request().type);
        EXPECT_DOUBLE_EQ(std::pow(10.0, c.start / 2000.0), m.Request().level1);
    }
    // Curve points sit on the line between the levels, integer arithmetic.
    m.SetStartLevel(-1000);
    m.SetStopLevel(301);
    m.SetShape(FadeModel::kCurve);
    EXPECT_EQ(250, m.GetPoint(1).x);
    // With integer division, 1301 / 4 = 325 puts point 1 at -675, and 3903 / 4 = 975 puts point 2
    // at -25.
    EXPECT_EQ(-1000 + 1301 / 4, m.GetPoint(1).y);
    EXPECT_EQ(-1000 + 3 * 1301 / 4, m.GetPoint(2).y);
    auto r = m.Request();
    // Request converts hundredths to dB, so -1000 becomes -10.0 and 301 becomes 3.01.
    EXPECT_EQ(11, r.type);
    EXPECT_DOUBLE_EQ(-10.0, r.level1);
    EXPECT_DOUBLE_EQ(3.01, r.level2);
    EXPECT_DOUBLE_EQ(m.GetPoint(1).y / 100.0, r.control1);
    // The gain range pulls points inside; Fade In levels lie outside +/-3 dB.
    m.SetGainRange(3);
    // Clamping moves only the shown points to ±300; the stored start level stays -1000.
    EXPECT_EQ(-300, m.GetPoint(0).y);
    EXPECT_EQ(300, m.GetPoint(3).y);
    EXPECT_EQ(-1000, m.StartLevel());
    // Logarithmic display points depend on the fade type.
    m.SetGainRange(0);
    m.OpenAs(FadeModel::kFadeIn);
    m.SetShape(FadeModel::kLogarithmic);
    // For Fade In, the logarithmic display puts point 1 at x 900 and level -10000.
    EXPECT_EQ(900, m.GetPoint(1).x);
    EXPECT_EQ(-10000, m.GetPoint(1).y);
    // Switching to Fade Out swaps the levels to 0 and -10000 and moves the display points to x 0
    // and 100.
    m.SetFadeType(FadeModel::kFadeOut);
    EXPECT_EQ(0, m.StartLevel());
    EXPECT_EQ(-10000, m.StopLevel());
    m.SetShape(FadeModel::kLogarithmic);
    EXPECT_EQ(0, m.GetPoint(1).x);
    EXPECT_EQ(100, m.GetPoint(2).x);
    m.SetFadeType(FadeModel::kAdjustable);
    EXPECT_TRUE(m.LevelControlsEnabled());
    EXPECT_EQ("Gain Change", m.Title());

    // Dragging: inner points stay strictly inside horizontally; end points keep x and drive the levels.
    FadeGraphRect g{0, 0, 1000, 1200};  // range 0: 12000 hundredths over 1200 pixels
    m.SetGainRange(0);
    m.Reset();
    // After Reset, point 1 sits at x 250: 3 pixels off hits it, and 8 pixels off hits nothing
    // (-1).
    EXPECT_EQ(1, m.HitPoint(g, 253, m.PixelY(g, 0) + 5));
    EXPECT_EQ(-1, m.HitPoint(g, 258, m.PixelY(g, 0)));
    // Dragged left of the graph, inner point 1 is held at x 1, just inside.
    m.DragPoint(g, 1, -50, 100);
    EXPECT_EQ(1, m.GetPoint(1).x);
    EXPECT_EQ(1000, m.GetPoint(1).y);
    // Dragging the end point below the graph keeps its x at 1000 and sets the stop level to
    // -10000.
    m.DragPoint(g, 3, 400, 2000);
    EXPECT_EQ(1000, m.GetPoint(3).x);
    EXPECT_EQ(-10000, m.StopLevel());
    // Preset order: start, stop, shape, fade type, point 2, point 3, range.
    m.ApplyRecord({-300, 200, 2, 1, 10, 20, 30, 40, 2, 0, 0}, 11);
    EXPECT_EQ((presets::PresetValues{-300, 200, 2, 1, 10, 20, 30, 40, 2, 0, 0}), m.Record());
    EXPECT_EQ("Fade Out", m.Title());
}

}  // namespace
}  // namespace korvi::document
