// What a document tells its listeners: names, data ranges, the modified flag
// and the undo list, as edits, undo and the file commands change them.
#include <gtest/gtest.h>

#include <algorithm>

#include "document/doc_fixture.h"

namespace korvi::document {
namespace {

class Changes : public DocFixture {
protected:
    void Listen() {
        sub = doc->Subscribe([this](const DocumentChange& c) { heard.push_back(c); });
    }
    bool Heard(unsigned what, DocumentChange::File file, uint32_t start, uint32_t end) const {
        return std::any_of(heard.begin(), heard.end(), [&](const DocumentChange& c) {
            return (c.what & what) == what && c.file == file && c.start == start && c.end == end;
        });
    }
    bool HeardAny(unsigned what) const {
        return std::any_of(heard.begin(), heard.end(), [&](const DocumentChange& c) { return (c.what & what) != 0; });
    }
    std::vector<DocumentChange> heard;
    platform::Subscription sub;
};

TEST_F(Changes, EditsAndUndoTellWhichFileAndWhichBytes) {
    test::WriteWave(dir.File("s.wav"), 2, 44100, test::Noise(4000, 3));
    Open(dir.File("s.wav"));
    Listen();
    edit->ReverseFile();  // makes the destination
    EXPECT_TRUE(Heard(DocumentChange::kNames, DocumentChange::File::Destination, 0, 0));
    EXPECT_TRUE(HeardAny(DocumentChange::kData));

    view->m_bSourceActive = 0;
    Pane().SetSelection(400, 1600);
    heard.clear();
    edit->Cut();
    EXPECT_TRUE(HeardAny(DocumentChange::kUndoList));
    heard.clear();
    edit->Undo(0);
    // The cut is put back: everything from its start on has moved.
    EXPECT_TRUE(Heard(DocumentChange::kData | DocumentChange::kUndoList, DocumentChange::File::Destination, 400, 0));

    Pane().SetSelection(800, 1200);
    prompter.QueueAnswer(platform::Answer::Yes);
    edit->Mute();
    ASSERT_EQ(doc->m_undo.Count(), 1);
    heard.clear();
    edit->Undo(0);
    // A mute undone changes just its own bytes.
    EXPECT_TRUE(Heard(DocumentChange::kData | DocumentChange::kUndoList, DocumentChange::File::Destination, 800, 1200));
    EXPECT_TRUE(prompter.Messages().empty());
}

TEST_F(Changes, FileCommandsTellNamesAndTheModifiedFlag) {
    test::WriteWave(dir.File("s.wav"), 1, 44100, test::Noise(1000, 3));
    test::WriteWave(dir.File("d.wav"), 1, 44100, test::Noise(1000, 4));
    Open(dir.File("s.wav"));
    Listen();
    doc->SetModifiedFlag(true);
    doc->SetModifiedFlag(true);  // no change, nothing told
    prompter.QueuePath(dir.File("d.wav"));
    doc->OnOpenDestination();
    doc->OnCloseDestination();
    const auto modified = std::count_if(heard.begin(), heard.end(),
                                        [](const DocumentChange& c) { return c.Has(DocumentChange::kModified); });
    EXPECT_EQ(modified, 1);
    const auto destNames = std::count_if(heard.begin(), heard.end(), [](const DocumentChange& c) {
        return c.Has(DocumentChange::kNames) && c.file == DocumentChange::File::Destination;
    });
    EXPECT_EQ(destNames, 2);  // opened, then closed
    EXPECT_EQ(doc->GetDestPath(), "");

    // A listener gone is not told any more.
    sub.Reset();
    heard.clear();
    doc->SetPathName(dir.File("t.wav"));
    EXPECT_TRUE(heard.empty());
}

TEST_F(Changes, TheClipboardTellsWhenItsWaveGoes) {
    int told = 0;
    auto s = ClipboardChanges().Subscribe([&] { ++told; });
    SetClipboardWave(1, test::Noise(100, 1));
    ReleaseClipboardFile();
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(clip.WaveAvailable());
    ReleaseClipboardFile();  // nothing there any more
    EXPECT_EQ(told, 1);
}

}  // namespace
}  // namespace korvi::document
