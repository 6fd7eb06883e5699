/*
 * Tests how a document handles its destination file: a temporary destination is made, then opened,
 * saved, moved, closed or made the new source. The same file also covers settings read at
 * creation, numbered file names, a copy that asks before overwriting, and file information.
 * Prompter answers and paths are queued before each command. Afterwards the tests check the
 * prompter's records, the bytes on disk, the destination path and the flags. Tests that move files
 * to another file system mount a size-limited tmpfs and skip when that cannot be done.
 */
#include <gtest/gtest.h>

#include "document/doc_fixture.h"
#include "platform/file_system.h"
#include "support/tmpfs_mount.h"

namespace korvi::document {
namespace {

using platform::Answer;
using platform::FileExists;

class Document : public DocFixture {
public:
    // A document whose destination is a modified temporary file.
    void OpenWithTempDestination() {
        // ReverseFile needs a destination, so the document makes a temporary one and marks itself
        // modified.
        test::WriteWave(dir.File("SIDEONE.WAV"), 1, 8000, test::Ramp(100));
        Open(dir.File("SIDEONE.WAV"));
        edit->ReverseFile();
        ASSERT_EQ(1, doc->m_bDestIsTemp);
        ASSERT_TRUE(doc->IsModified());
        // The temporary path and its bytes are kept to compare against wherever a later command
        // moves or copies the file.
        temp = doc->GetDestPath();
        tempBytes = test::ReadAll(temp);
    }
    std::string temp;
    std::vector<uint8_t> tempBytes;
};

TEST_F(Document, CreationReadsItsSettings) {
    test::WriteWave(dir.File("s.wav"), 1, 8000, test::Ramp(10));
    struct Case { int stored; int levels; };
    // Stored MaxUndoLevs values and the limit each one gives: 1 and 500 are kept as they are,
    // while 0, 501 and -3 give 10.
    for (Case c : {Case{0, 10}, Case{501, 10}, Case{500, 500}, Case{1, 1}, Case{-3, 10}}) {
        EXPECT_TRUE(settings.WriteInt("KORVI", "MaxUndoLevs", c.stored));
        // A new document reads the setting when it is constructed, so each loop pass builds one.
        CMirelDoc d(host);
        EXPECT_EQ(c.levels, d.m_undo.Limit()) << c.stored;
    }
    // Sync mode: stored at once when toggled; documents opened later start with it.
    CMirelDoc first(host);
    EXPECT_EQ(1, first.m_bSyncMode);
    // Toggling writes SYNCMODE at once, which is why the second document, created afterwards,
    // starts at 0.
    first.OnSyncFiles();
    EXPECT_EQ(0, first.m_bSyncMode);
    EXPECT_EQ(0, settings.ReadInt("KORVI", "SYNCMODE", 1));
    CMirelDoc second(host);
    EXPECT_EQ(0, second.m_bSyncMode);
    // Toggling the second document leaves the first one's flag at 0, so each document keeps its
    // own copy once it has read the setting.
    second.OnSyncFiles();
    EXPECT_EQ(0, first.m_bSyncMode);
    EXPECT_EQ(0, first.m_bLoopPlay);
    EXPECT_EQ("", first.GetDestPath());
}

TEST_F(Document, DestinationStates) {
    test::WriteWave(dir.File("s.wav"), 1, 8000, test::Ramp(10));
    Open(dir.File("s.wav"));
    ASSERT_TRUE(doc->EnsureDestination());
    const std::string temp = doc->GetDestPath();
    // The temporary name starts with the kvtmp prefix inside the tmp directory that the fixture
    // set.
    EXPECT_EQ(0u, temp.find(dir.File("tmp/kvtmp")));
    EXPECT_EQ(1, doc->m_bDestIsTemp);
    // A second call keeps the existing temporary destination instead of making another one.
    EXPECT_TRUE(doc->EnsureDestination());
    EXPECT_EQ(temp, doc->GetDestPath());

    // Open Destination takes a name that need not exist, exactly as typed.
    prompter.QueuePath(dir.File("Mixed Case/New.wav"));
    doc->OnOpenDestination();
    EXPECT_EQ(dir.File("Mixed Case/New.wav"), doc->GetDestPath());
    EXPECT_EQ(0, doc->m_bDestIsTemp);
    EXPECT_EQ(dir.File("Mixed Case/New.wav"), settings.ReadString("KORVI", "LastPath", ""));
    // The view could not load it, so the destination pane is empty; the name stands.
    EXPECT_FALSE(view->m_dest.HasFile());

    // A cancelled path dialog leaves the destination name unchanged.
    prompter.QueuePath(std::nullopt);
    doc->OnOpenDestination();
    EXPECT_EQ(dir.File("Mixed Case/New.wav"), doc->GetDestPath());
}

TEST(MakeNumberedName, Numbering) {
    test::TempDir dir;
    // Worked cases: CONCERTO.WAV with 1 gives CONCER1.WAV, abc.wav with 0 gives abc1.wav, and abc,
    // which has no extension, with 7 gives abc7.
    EXPECT_EQ(dir.File("CONCER1.WAV"), MakeNumberedName(dir.File("CONCERTO.WAV"), 1));
    EXPECT_EQ(dir.File("abc1.wav"), MakeNumberedName(dir.File("abc.wav"), 0));
    EXPECT_EQ(dir.File("abc7"), MakeNumberedName(dir.File("abc"), 7));
    test::WriteAll(dir.File("SIDEON1.WAV"), {1});
    // SIDEON1.WAV already exists, so the next number, 2, is used.
    EXPECT_EQ(dir.File("SIDEON2.WAV"), MakeNumberedName(dir.File("SIDEONE.WAV"), 1));
    for (int n = 1; n <= 99; ++n) test::WriteAll(dir.File("x" + std::to_string(n) + ".w"), {1});
    // With x1 to x99 all taken, the result is x99.w, the last number tried, even though that file
    // exists.
    EXPECT_EQ(dir.File("x99.w"), MakeNumberedName(dir.File("x.w"), 1));
}

TEST_F(Document, SaveDestinationAs) {
    OpenWithTempDestination();
    // To its own name: only the flags change.
    prompter.QueuePath(temp);
    doc->OnSaveDestinationAs();
    EXPECT_EQ(0, doc->m_bDestIsTemp);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(FileExists(temp));
    // The proposed name is the source's, numbered.
    EXPECT_EQ(dir.File("SIDEON1.WAV"), prompter.Records().back().text);

    OpenWithTempDestination();
    test::WriteAll(dir.File("out.wav"), {9, 9});
    prompter.QueuePath(dir.File("out.wav"));
    // Answering No to the overwrite question leaves out.wav and the destination as they were.
    prompter.QueueAnswer(Answer::No);
    doc->OnSaveDestinationAs();
    auto q = prompter.Questions();
    ASSERT_FALSE(q.empty());
    EXPECT_EQ("The file " + dir.File("out.wav") + " already exists, Do you want to overwrite it?", q.back().text);
    EXPECT_EQ("File Replace", q.back().caption);
    EXPECT_EQ(std::vector<uint8_t>({9, 9}), test::ReadAll(dir.File("out.wav")));
    EXPECT_EQ(temp, doc->GetDestPath());

    prompter.QueuePath(dir.File("out.wav"));
    prompter.QueueAnswer(Answer::Yes);
    // Yes moves the temporary file onto out.wav; the temporary file is gone and the view's
    // destination follows the new path.
    doc->OnSaveDestinationAs();
    EXPECT_EQ(tempBytes, test::ReadAll(dir.File("out.wav")));
    EXPECT_FALSE(FileExists(temp));
    EXPECT_EQ(dir.File("out.wav"), doc->GetDestPath());
    EXPECT_EQ(dir.File("out.wav"), view->m_dest.Path());
    EXPECT_EQ(0, doc->m_bDestIsTemp);
    EXPECT_FALSE(doc->IsModified());
    // Save Destination As stores no LastPath, unlike a save made while closing.
    EXPECT_EQ("", settings.ReadString("KORVI", "LastPath", ""));
}

TEST_F(Document, SaveDestinationAsAcrossFileSystems) {
    // A 1 MiB tmpfs puts the target on another file system; the data is copied there and the
    // temporary file stays where it was.
    test::TmpfsMount other(dir.File("other"), 1 << 20);
    if (!other.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    OpenWithTempDestination();
    prompter.QueuePath(other.File("kept.wav"));
    doc->OnSaveDestinationAs();
    EXPECT_EQ(tempBytes, test::ReadAll(other.File("kept.wav")));
    EXPECT_TRUE(FileExists(temp));  // left where it was
    EXPECT_EQ(other.File("kept.wav"), doc->GetDestPath());

    // A copy that cannot be made is a failure, not a question about a file that is not there.
    OpenWithTempDestination();
    prompter.Clear();
    ASSERT_TRUE(other.LeaveFree(0));
    prompter.QueuePath(other.File("full.wav"));
    // With no free space the copy fails. Only the error message is shown, with no overwrite
    // question, the destination stays the temporary file, and no partial file is left.
    doc->OnSaveDestinationAs();
    EXPECT_TRUE(prompter.Questions().empty());
    ASSERT_EQ(1u, prompter.Messages().size());
    EXPECT_EQ("Error copying file to destination. Make sure the destination file is writable and the drive has "
              "enough free space",
              prompter.Messages()[0].text);
    EXPECT_EQ("File error", prompter.Messages()[0].caption);
    EXPECT_EQ(temp, doc->GetDestPath());
    EXPECT_EQ(1, doc->m_bDestIsTemp);
    EXPECT_FALSE(FileExists(other.File("full.wav")));
}

TEST_F(Document, SaveOnClose) {
    OpenWithTempDestination();
    // Cancel: stop, nothing changes.
    prompter.QueueAnswer(Answer::Cancel);
    // SaveModified returns false when closing should stop, which happens on Cancel or on a
    // cancelled save dialog.
    EXPECT_FALSE(doc->SaveModified());
    auto q = prompter.Questions();
    ASSERT_EQ(1u, q.size());
    EXPECT_EQ("The Current processed file " + temp + " is not saved, Do you want to save it?", q[0].text);
    EXPECT_EQ("Save File", q[0].caption);
    EXPECT_EQ(platform::Buttons::YesNoCancel, q[0].buttons);
    EXPECT_TRUE(FileExists(temp));
    EXPECT_EQ(temp, doc->GetDestPath());

    // Yes, then cancel the save dialog: stop.
    prompter.QueueAnswer(Answer::Yes);
    prompter.QueuePath(std::nullopt);
    EXPECT_FALSE(doc->SaveModified());
    EXPECT_TRUE(FileExists(temp));

    // Yes and a name: moved there, LastPath stored.
    prompter.QueueAnswer(Answer::Yes);
    // Yes with a name moves the temporary file there and stores that name as LastPath.
    prompter.QueuePath(dir.File("saved.wav"));
    EXPECT_TRUE(doc->SaveModified());
    EXPECT_EQ(tempBytes, test::ReadAll(dir.File("saved.wav")));
    EXPECT_FALSE(FileExists(temp));
    EXPECT_EQ(dir.File("saved.wav"), settings.ReadString("KORVI", "LastPath", ""));
    EXPECT_EQ(dir.File("saved.wav"), doc->GetDestPath());
    EXPECT_FALSE(doc->IsModified());
    // Not modified any more: no question.
    prompter.Clear();
    // Once saved, the document is no longer modified, so SaveModified returns true without asking.
    EXPECT_TRUE(doc->SaveModified());
    EXPECT_TRUE(prompter.Records().empty());

    // No: the temporary file goes.
    OpenWithTempDestination();
    prompter.QueueAnswer(Answer::No);
    // No discards the work: the temporary file is deleted and the destination path cleared.
    EXPECT_TRUE(doc->SaveModified());
    EXPECT_FALSE(FileExists(temp));
    EXPECT_EQ("", doc->GetDestPath());
}

TEST_F(Document, CloseDestinationAndSource) {
    OpenWithTempDestination();
    // Stop keeps the destination open with its file.
    prompter.QueueAnswer(Answer::Cancel);
    doc->OnCloseDestination();
    EXPECT_EQ(temp, doc->GetDestPath());
    EXPECT_TRUE(FileExists(temp));
    EXPECT_TRUE(view->m_dest.HasFile());
    // A failed save stops as well, and the file still exists under its name.
    prompter.QueueAnswer(Answer::Yes);
    // A path inside a directory that does not exist makes the rename fail; the temporary file
    // keeps its name and the destination stays open.
    prompter.QueuePath(dir.File("no/such/dir/x.wav"));
    doc->OnCloseDestination();
    EXPECT_EQ("Could not rename temporary file to the new name.", prompter.Messages().back().text);
    EXPECT_EQ(temp, doc->GetDestPath());
    EXPECT_TRUE(FileExists(temp));

    prompter.QueueAnswer(Answer::No);
    doc->OnCloseDestination();
    EXPECT_EQ("", doc->GetDestPath());
    EXPECT_FALSE(FileExists(temp));
    EXPECT_FALSE(view->m_dest.HasFile());

    // Close Source closes the window whatever the answer; the file stays on Cancel.
    OpenWithTempDestination();
    prompter.QueueAnswer(Answer::Cancel);
    // OnCloseSource asks the host to close the window even on Cancel, which the fixture counts in
    // closed; Cancel leaves the temporary file on disk.
    doc->OnCloseSource();
    EXPECT_EQ(1, closed);
    EXPECT_TRUE(FileExists(temp));
    EXPECT_EQ(temp, doc->GetDestPath());
}

TEST_F(Document, MakeDestinationTheSource) {
    OpenWithTempDestination();
    // A cancelled dialog opens nothing and keeps the destination.
    prompter.QueuePath(std::nullopt);
    doc->OnMakeDestSource();
    EXPECT_EQ(temp, doc->GetDestPath());
    EXPECT_TRUE(opened.empty());

    // The source pane is made inactive so the test can check that making the destination the
    // source activates it again.
    view->m_bSourceActive = 0;
    prompter.QueuePath(dir.File("next.wav"));
    // Moves the temporary file to next.wav and hands that path to the host to open; the
    // destination is then cleared and LastPath set.
    doc->OnMakeDestSource();
    EXPECT_EQ(std::vector<std::string>{dir.File("next.wav")}, opened);
    EXPECT_EQ(tempBytes, test::ReadAll(dir.File("next.wav")));
    EXPECT_FALSE(FileExists(temp));
    EXPECT_EQ("", doc->GetDestPath());
    EXPECT_EQ(1, view->m_bSourceActive);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(dir.File("next.wav"), settings.ReadString("KORVI", "LastPath", ""));

    // A named destination opens as it is.
    prompter.QueuePath(dir.File("next.wav"));
    doc->OnOpenDestination();
    // A destination that is not temporary is handed to the host under its own name, with no save
    // dialog.
    doc->OnMakeDestSource();
    EXPECT_EQ(dir.File("next.wav"), opened.back());
    EXPECT_TRUE(FileExists(dir.File("next.wav")));
}

TEST_F(Document, MakeDestinationTheSourceAcrossFileSystemsDeletesTheTemporaryFile) {
    test::TmpfsMount other(dir.File("other"), 1 << 20);
    if (!other.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    OpenWithTempDestination();
    prompter.QueuePath(other.File("next.wav"));
    // Across file systems the data is copied and the temporary file is then deleted, unlike Save
    // Destination As, which leaves it.
    doc->OnMakeDestSource();
    EXPECT_EQ(tempBytes, test::ReadAll(other.File("next.wav")));
    EXPECT_FALSE(FileExists(temp));
    EXPECT_EQ(other.File("next.wav"), opened.back());
}

TEST_F(Document, SaveSourceAs) {
    test::WriteWave(dir.File("s.wav"), 1, 8000, test::Ramp(10));
    Open(dir.File("s.wav"));
    const auto bytes = test::ReadAll(dir.File("s.wav"));
    // An existing file is never replaced by the rename.
    test::WriteAll(dir.File("taken.wav"), {5});
    prompter.QueuePath(dir.File("taken.wav"));
    // A rename onto an existing name fails with a message and leaves both files and the source
    // path alone.
    doc->OnSaveSourceAs();
    ASSERT_EQ(1u, prompter.Messages().size());
    EXPECT_EQ("Could not rename source file to the new name. The file already exists, or could not be created.",
              prompter.Messages()[0].text);
    EXPECT_EQ(std::vector<uint8_t>{5}, test::ReadAll(dir.File("taken.wav")));
    EXPECT_EQ(dir.File("s.wav"), doc->GetPathName());

    prompter.QueuePath(dir.File("renamed.wav"));
    // A free name renames the source on disk and updates the source path of both the document and
    // the view.
    doc->OnSaveSourceAs();
    EXPECT_EQ(bytes, test::ReadAll(dir.File("renamed.wav")));
    EXPECT_FALSE(FileExists(dir.File("s.wav")));
    EXPECT_EQ(dir.File("renamed.wav"), doc->GetPathName());
    EXPECT_EQ(dir.File("renamed.wav"), view->m_source.Path());
}

TEST(CopyFileAsk, AsksOnlyAboutAnExistingFile) {
    test::TempDir dir;
    platform::ScriptedPrompter p;
    test::WriteAll(dir.File("a"), {1, 2, 3});
    EXPECT_TRUE(CopyFileAsk(p, dir.File("a"), dir.File("b")));
    EXPECT_EQ(std::vector<uint8_t>({1, 2, 3}), test::ReadAll(dir.File("b")));
    test::WriteAll(dir.File("c"), {9});
    p.QueueAnswer(Answer::No);
    // No to the overwrite question still returns true but leaves c unchanged.
    EXPECT_TRUE(CopyFileAsk(p, dir.File("a"), dir.File("c")));
    EXPECT_EQ(std::vector<uint8_t>{9}, test::ReadAll(dir.File("c")));
    ASSERT_EQ(1u, p.Questions().size());
    EXPECT_EQ("The new file exists. Do you wish to overwrite it? ", p.Questions()[0].text);
    EXPECT_EQ(dir.File("c"), p.Questions()[0].caption);
    p.QueueAnswer(Answer::Yes);
    EXPECT_TRUE(CopyFileAsk(p, dir.File("a"), dir.File("c")));
    EXPECT_EQ(std::vector<uint8_t>({1, 2, 3}), test::ReadAll(dir.File("c")));
    p.Clear();
    // A target directory that does not exist makes the copy return false, with no prompt shown.
    EXPECT_FALSE(CopyFileAsk(p, dir.File("a"), dir.File("nodir/d")));
    EXPECT_TRUE(p.Records().empty());
}

TEST(FileInfo, Values) {
    test::TempDir dir;
    // 61.5 s of 8000 Hz stereo.
    test::WriteWave(dir.File("info.wav"), 2, 8000, std::vector<int16_t>(984000, 0));
    auto v = GetFileInfo(dir.File("info.wav"));
    EXPECT_EQ("info.wav", v.name);
    EXPECT_EQ(dir.Path() + "/", v.path);
    EXPECT_EQ("01:1.500", v.length);
    EXPECT_EQ("8000", v.rate);
    EXPECT_EQ("16", v.bits);
    EXPECT_EQ("Stereo", v.channels);
    EXPECT_EQ("1968000 bytes", v.size);
    EXPECT_FALSE(v.modified.empty());
    test::WriteAll(dir.File("bad.wav"), {1, 2, 3});
    // A 3-byte file has no valid header, so the length field holds an error text.
    EXPECT_EQ("Error Reading File", GetFileInfo(dir.File("bad.wav")).length);
}

}  // namespace
}  // namespace korvi::document
