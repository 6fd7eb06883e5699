/*
 * Tests the playlist file format and the editor that builds, reorders, saves and loads lists. The
 * helpers build list files by hand: a 192-byte header that starts with the magic text, then
 * 524-byte entries. Each entry holds a zero-padded path at its start, a data byte count at offset
 * 516 and a length in milliseconds at offset 520, both little-endian. The tests check the exact
 * layout written and which lengths and magic texts the reader accepts. They also check the
 * editor's messages, and that an oversized list or a save that fails on a full disk leaves
 * everything as it was.
 */
#include "document/playlist.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "platform/file_system.h"
#include "platform/prompter.h"
#include "support/test_support.h"
#include "support/tmpfs_mount.h"

namespace korvi::document {
namespace {

using platform::Answer;

// Takes n raw bytes as a string, zero bytes included, so padding can be compared exactly.
std::string Field(const std::vector<uint8_t>& b, size_t at, size_t n) {
    return std::string(reinterpret_cast<const char*>(b.data() + at), n);
}
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    // Little-endian, with the byte at offset at the least significant. The top byte is cast to
    // uint32_t first so that shifting it by 24 stays in unsigned range.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

std::vector<uint8_t> Header() {
    // The magic text fills the first 28 bytes; the rest of the 192-byte header stays zero.
    std::vector<uint8_t> h(192, 0);
    std::memcpy(h.data(), "Mirel WaveList Ver 1.00 1997", 28);
    return h;
}
void AppendEntry(std::vector<uint8_t>& b, const std::string& path, uint32_t bytes, int32_t ms) {
    // The path is copied to the start of the entry; the zero bytes after it end the string.
    std::vector<uint8_t> e(524, 0);
    std::memcpy(e.data(), path.data(), path.size());
    for (int i = 0; i < 4; ++i) e[516 + i] = static_cast<uint8_t>(bytes >> (8 * i));
    // The ms value goes through uint32_t, so a negative value keeps its two's-complement bytes.
    for (int i = 0; i < 4; ++i) e[520 + i] = static_cast<uint8_t>(static_cast<uint32_t>(ms) >> (8 * i));
    b.insert(b.end(), e.begin(), e.end());
}

TEST(PlaylistFile, LayoutAndRoundTrip) {
    test::TempDir dir;
    // tm_mon counts from 0, so the month written in the date field is one more than tm_mon.
    std::tm when{};
    when.tm_year = 97;
    when.tm_mon = 2;
    when.tm_mday = 7;
    when.tm_hour = 21;
    when.tm_min = 5;
    when.tm_sec = 9;
    std::vector<PlaylistEntry> entries = {{"/music/a side.wav", 176400, 1000}, {"/b.wav", 4, 0}};
    ASSERT_EQ(PlaylistWrite::Ok, WritePlaylistFile(dir.File("l.wls"), entries, when));
    auto b = test::ReadAll(dir.File("l.wls"));
    // The header plus two fixed-size entries: 192 + 2 * 524 = 1240 bytes.
    ASSERT_EQ(192u + 2 * 524u, b.size());
    EXPECT_EQ(std::string("Mirel WaveList Ver 1.00 1997") + std::string(4, '\0'), Field(b, 0, 32));
    // The date takes 10 bytes from offset 32, the time takes 22 from offset 42, and 128 zero bytes
    // then fill the header up to 192.
    EXPECT_EQ(std::string("03/07/97") + std::string(2, '\0'), Field(b, 32, 10));
    EXPECT_EQ(std::string("21:05:09") + std::string(14, '\0'), Field(b, 42, 22));
    EXPECT_EQ(std::string(128, '\0'), Field(b, 64, 128));
    EXPECT_EQ(std::string("/music/a side.wav") + '\0', Field(b, 192, 18));
    // The four bytes at 512, between the path field and the byte count, are written as zero.
    EXPECT_EQ(0u, U32(b, 192 + 512));
    EXPECT_EQ(176400u, U32(b, 192 + 516));
    EXPECT_EQ(1000u, U32(b, 192 + 520));
    EXPECT_EQ(4u, U32(b, 192 + 524 + 516));

    std::vector<PlaylistEntry> back;
    ASSERT_EQ(PlaylistRead::Ok, ReadPlaylistFile(dir.File("l.wls"), back));
    ASSERT_EQ(2u, back.size());
    EXPECT_EQ("/music/a side.wav", back[0].path);
    EXPECT_EQ(176400u, back[0].dataBytes);
    EXPECT_EQ(1000, back[0].ms);
    EXPECT_EQ("/b.wav", back[1].path);

    // An empty list is the header alone.
    ASSERT_EQ(PlaylistWrite::Ok, WritePlaylistFile(dir.File("empty.wls"), {}, when));
    // An empty list is written as the 192-byte header alone.
    EXPECT_EQ(192u, test::ReadAll(dir.File("empty.wls")).size());
}

TEST(PlaylistFile, LengthsAndMagic) {
    test::TempDir dir;
    std::vector<PlaylistEntry> got;
    auto one = Header();
    AppendEntry(one, "/x.wav", 8, 3);
    struct Case { const char* name; std::vector<uint8_t> bytes; PlaylistRead result; size_t entries; };
    auto trailing = one;
    // The 400 extra bytes are fewer than one entry, so the reader still returns a single entry.
    trailing.resize(trailing.size() + 400, 1);  // a partial second entry
    auto three = one;
    AppendEntry(three, "/y.wav", 8, 3);
    AppendEntry(three, "/z.wav", 8, 3);
    auto shortMagic = Header();
    // 523 bytes hold the header but no whole entry, and a list with no entry is refused as bad
    // format.
    shortMagic.resize(523, 0);
    auto wrong = one;
    // Byte 5 lies inside the magic text, so changing it breaks the match.
    wrong[5] = 'w';
    auto longer = one;
    longer[28] = 'X';  // the magic must end where its text ends
    for (const Case& c : {Case{"one", one, PlaylistRead::Ok, 1}, Case{"trailing", trailing, PlaylistRead::Ok, 1},
                          Case{"three", three, PlaylistRead::Ok, 3},
                          Case{"short", shortMagic, PlaylistRead::BadFormat, 0},
                          Case{"wrong magic", wrong, PlaylistRead::BadFormat, 0},
                          Case{"longer magic", longer, PlaylistRead::BadFormat, 0}}) {
        test::WriteAll(dir.File("c.wls"), c.bytes);
        EXPECT_EQ(c.result, ReadPlaylistFile(dir.File("c.wls"), got)) << c.name;
        // got is reused across the cases; the size check shows that a failed read leaves it empty.
        EXPECT_EQ(c.entries, got.size()) << c.name;
    }
    EXPECT_EQ(PlaylistRead::CannotOpen, ReadPlaylistFile(dir.File("none.wls"), got));
}

TEST(PlaylistEditor, EditingAndSaving) {
    test::TempDir dir;
    platform::ScriptedPrompter p;
    // 61.5 s in all: 60 s + 1.5 s of 8000 Hz mono.
    test::WriteWave(dir.File("a.wav"), 1, 8000, std::vector<int16_t>(480000, 0));
    test::WriteWave(dir.File("b.wav"), 2, 8000, std::vector<int16_t>(24000, 0));
    test::WriteAll(dir.File("bad.wav"), {1, 2});
    PlaylistEditor ed(p);
    p.QueuePath(dir.File("new.wls"));
    ASSERT_TRUE(ed.Open({dir.File("a.wav"), dir.File("b.wav")}));
    // The first prompter record is the save dialog for the new list, which offers untitled.wls as
    // the name.
    EXPECT_EQ("untitled.wls", p.Records()[0].text);
    ASSERT_EQ(2u, ed.Entries().size());
    // 480000 mono samples at 8000 Hz last 60000 ms. b.wav's 24000 stereo samples are 48000 data
    // bytes and 1500 ms. Together they make 61500 ms, shown as 01:1.500.
    EXPECT_EQ(60000, ed.Entries()[0].ms);
    EXPECT_EQ(48000u, ed.Entries()[1].dataBytes);
    EXPECT_EQ(61500, ed.TotalMs());
    EXPECT_EQ("01:1.500", ed.TotalTimeLabel());
    EXPECT_TRUE(ed.Modified());

    // An unreadable file stops the adding there.
    ed.AddFiles({dir.File("b.wav"), dir.File("bad.wav"), dir.File("a.wav")});
    EXPECT_EQ(3u, ed.Entries().size());
    ASSERT_EQ(1u, p.Messages().size());
    EXPECT_EQ("Invalid or corrupt wave file. Cannot add to list.", p.Messages()[0].text);
    EXPECT_EQ("Bad Wave File", p.Messages()[0].caption);

    ed.Select(0);
    // Moving the first entry up does nothing; moving it down swaps it with the second, and the
    // selection follows it.
    ed.MoveUp();
    EXPECT_EQ(0, ed.Selection());
    ed.MoveDown();
    EXPECT_EQ(1, ed.Selection());
    EXPECT_EQ(dir.File("a.wav"), ed.Entries()[1].path);
    // Deleting a.wav at index 1 leaves the two b.wav entries: 2 * 1500 = 3000 ms.
    ed.DeleteSelected();
    EXPECT_EQ(3000, ed.TotalMs());
    EXPECT_EQ("00:3.000", ed.TotalTimeLabel());
    ASSERT_TRUE(ed.Save());
    EXPECT_FALSE(ed.Modified());

    PlaylistEditor again(p);
    p.QueuePath(dir.File("new.wls"));
    ASSERT_TRUE(again.Open());
    ASSERT_EQ(2u, again.Entries().size());
    EXPECT_EQ(dir.File("b.wav"), again.Entries()[0].path);
    EXPECT_EQ(3000, again.TotalMs());

    // Close asks about a modified list; Yes saves it.
    again.AddFiles({dir.File("a.wav")});
    p.QueueAnswer(Answer::Yes);
    // With unsaved changes Close asks first; Yes writes all three entries to new.wls and leaves
    // the editor empty.
    again.Close();
    EXPECT_EQ("The playlist has been modified, Do you want to save the changes?", p.Questions().back().text);
    EXPECT_EQ("Playlist changed", p.Questions().back().caption);
    std::vector<PlaylistEntry> stored;
    ASSERT_EQ(PlaylistRead::Ok, ReadPlaylistFile(dir.File("new.wls"), stored));
    EXPECT_EQ(3u, stored.size());
    EXPECT_TRUE(again.Entries().empty());
}

TEST(PlaylistEditor, Messages) {
    test::TempDir dir;
    platform::ScriptedPrompter p;
    PlaylistEditor ed(p);
    p.QueuePath(std::nullopt);
    // A cancelled open dialog makes Open return false.
    EXPECT_FALSE(ed.Open());
    // A short file is refused even with the magic text; the editor stays open, empty.
    auto h = Header();
    test::WriteAll(dir.File("short.wls"), h);
    // Load returns true although the list is refused; it shows the format message and the editor
    // stays open and empty.
    EXPECT_TRUE(ed.Load(dir.File("short.wls")));
    EXPECT_EQ("Incorrect type, or corrupt file", p.Messages().back().text);
    EXPECT_EQ("Open error", p.Messages().back().caption);
    EXPECT_TRUE(ed.Entries().empty());
    // A path made only of spaces counts as blank.
    ed.SetListPath("  ");
    EXPECT_FALSE(ed.Save());
    EXPECT_EQ("List Name connot be blank", p.Messages().back().text);
    EXPECT_EQ("Save List Error", p.Messages().back().caption);
    ed.SetListPath(dir.File("no/such/dir/x.wls"));
    EXPECT_FALSE(ed.Save());
    EXPECT_EQ("Error Opening the file", p.Messages().back().text);
    EXPECT_EQ("Playlist error", p.Messages().back().caption);
    // A file that does not exist makes Load return false.
    EXPECT_FALSE(ed.Load(dir.File("missing.wls")));
    EXPECT_EQ("Error Opening the file", p.Messages().back().text);
}


// A save that runs out of room says so (not that the file could not be
// opened), keeps the old list byte for byte and leaves nothing beside it.
TEST(PlaylistEditor, SaveOnAFullDiskKeepsTheOldList) {
    test::TempDir dir;
    // A 256 KiB tmpfs, so that its free space can be used up with LeaveFree.
    test::TmpfsMount disk(dir.File("small"), 256 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a size-limited tmpfs here (needs root)";
    platform::ScriptedPrompter p;
    PlaylistEditor ed(p);
    test::WriteWave(dir.File("a.wav"), 1, 8000, test::Ramp(800));
    ed.AddFiles({dir.File("a.wav")});
    ed.SetListPath(disk.File("l.wls"));
    ASSERT_TRUE(ed.Save());
    const auto before = test::ReadAll(disk.File("l.wls"));
    // 100 more entries of 524 bytes each come to 52400 bytes, far more than the 8 KiB left free.
    ed.AddFiles(std::vector<std::string>(100, dir.File("a.wav")));  // about 52 kB
    ASSERT_TRUE(disk.LeaveFree(8 * 1024));
    EXPECT_FALSE(ed.Save());
    ASSERT_FALSE(p.Messages().empty());
    EXPECT_EQ("The play list could not be written to " + disk.File("l.wls") +
                  ". The disk may be full. The list on disk was kept as it was.",
              p.Messages().back().text);
    EXPECT_EQ(before, test::ReadAll(disk.File("l.wls")));
    // The failed save leaves no l.wls.new file beside the list.
    EXPECT_FALSE(std::filesystem::exists(disk.File("l.wls.new")));
}


// A list file is bounded: a huge one (here 2 GB, sparse, with a valid start)
// is refused at once with a message instead of being read entry by entry.
TEST(PlaylistFile, AListOfMoreThanTheLimitIsRefusedUnread) {
    test::TempDir dir;
    auto bytes = Header();
    AppendEntry(bytes, "/x.wav", 8, 3);
    test::WriteAll(dir.File("at.wls"), bytes);
    // The file is extended with zero bytes, sparsely, to kMaxPlaylistEntries * 524 + 523; the
    // reader accepts it and returns exactly kMaxPlaylistEntries entries.
    std::filesystem::resize_file(dir.File("at.wls"), kMaxPlaylistEntries * 524 + 523);
    std::vector<PlaylistEntry> entries;
    ASSERT_EQ(PlaylistRead::Ok, ReadPlaylistFile(dir.File("at.wls"), entries));
    EXPECT_EQ(kMaxPlaylistEntries, entries.size());
    EXPECT_EQ("/x.wav", entries[0].path);

    // Both lengths are refused as too large before any entry is read: one is a full entry past the
    // case above and the other is 2 GiB. In both cases entries comes back empty.
    for (uint64_t length : {uint64_t{kMaxPlaylistEntries + 1} * 524, uint64_t{2} << 30}) {
        SCOPED_TRACE(length);
        test::WriteAll(dir.File("big.wls"), bytes);
        std::filesystem::resize_file(dir.File("big.wls"), length);
        EXPECT_EQ(PlaylistRead::TooLarge, ReadPlaylistFile(dir.File("big.wls"), entries));
        EXPECT_TRUE(entries.empty());
        platform::ScriptedPrompter p;
        PlaylistEditor ed(p);
        // Load returns true with an empty list and exactly one message, which names the file and
        // the limit.
        EXPECT_TRUE(ed.Load(dir.File("big.wls")));
        EXPECT_TRUE(ed.Entries().empty());
        ASSERT_EQ(1u, p.Messages().size());
        EXPECT_EQ("The play list " + dir.File("big.wls") + " holds more than 10000 entries and was not opened.",
                  p.Messages()[0].text);
    }
}

}  // namespace
}  // namespace korvi::document
