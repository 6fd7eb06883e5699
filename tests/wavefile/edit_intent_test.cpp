// A record that keeps what an edit overwrites from a thread of its own, ahead
// of the edit: the edit writes only where the record has kept, and a rollback
// puts back exactly the bytes from before.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "support/test_support.h"
#include "wavefile/edit_intent.h"

namespace korvi::test {
namespace {

std::vector<uint8_t> Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
// Overwrites [at, at + n) in place, as an edit does.
void Scribble(const std::string& path, uint64_t at, size_t n) {
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(static_cast<std::streamoff>(at));
    const std::vector<char> junk(n, '\x5a');
    f.write(junk.data(), static_cast<std::streamsize>(n));
}

std::vector<uint8_t> Pattern(size_t n) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
    return bytes;
}

TEST(EditIntent, KeepsAheadOfTheEditAndRollsBackExactly) {
    TempDir dir;
    const std::string file = dir.File("take.wav");
    const auto original = Pattern((5u << 20) + 123);  // several of the thread's steps
    Write(file, original);
    const uint64_t from = 1000, len = original.size() - 2000;

    wavefile::RollbackIntent intent;
    ASSERT_TRUE(intent.Begin(file, original.size()));
    const int region = intent.AddRegion(from, len);
    ASSERT_GE(region, 0);
    intent.SetSaved(region, 0);
    ASSERT_TRUE(intent.Arm());
    ASSERT_TRUE(intent.StartCapturing(region));
    // The edit goes forward in uneven steps, each only once it is kept.
    for (uint64_t done = 0; done < len;) {
        const uint64_t n = std::min<uint64_t>(len - done, 700001);
        ASSERT_TRUE(intent.WaitSaved(region, done + n));
        Scribble(file, from + done, n);
        done += n;
    }
    EXPECT_TRUE(std::filesystem::exists(wavefile::IntentPath(file)));
    ASSERT_TRUE(intent.RollBack());
    EXPECT_EQ(original, Read(file));
    EXPECT_FALSE(std::filesystem::exists(wavefile::IntentPath(file)));
}

TEST(EditIntent, AnEditStoppedPartWayIsTakenBackAtTheNextOpen) {
    TempDir dir;
    const std::string file = dir.File("take.wav");
    const auto original = Pattern(3u << 20);
    Write(file, original);
    {
        wavefile::RollbackIntent intent;
        ASSERT_TRUE(intent.Begin(file, original.size()));
        const int region = intent.AddRegion(0, original.size());
        intent.SetSaved(region, 0);
        ASSERT_TRUE(intent.Arm());
        ASSERT_TRUE(intent.StartCapturing(region));
        ASSERT_TRUE(intent.WaitSaved(region, 1u << 20));
        Scribble(file, 0, 1u << 20);
        // Left armed, as a killed process leaves it: the record stays behind.
        wavefile::SetRecoveryNotice([](const std::string&, const std::string&) {});
        std::filesystem::copy_file(wavefile::IntentPath(file), dir.File("kept"));
        ASSERT_TRUE(intent.Done());
        std::filesystem::copy_file(dir.File("kept"), wavefile::IntentPath(file));
    }
    EXPECT_EQ(wavefile::kRecoveryDone, wavefile::RecoverInterruptedEdit(file));
    EXPECT_EQ(original, Read(file));
    wavefile::SetRecoveryNotice(nullptr);
}

TEST(EditIntent, ARegionThatCannotBeKeptStopsTheEditBeforeItWrites) {
    TempDir dir;
    const std::string file = dir.File("short.wav");
    const auto original = Pattern(4096);
    Write(file, original);
    wavefile::RollbackIntent intent;
    ASSERT_TRUE(intent.Begin(file, original.size()));
    // Longer than the file: the thread cannot keep it all.
    const int region = intent.AddRegion(0, 1u << 20);
    intent.SetSaved(region, 0);
    ASSERT_TRUE(intent.Arm());
    ASSERT_TRUE(intent.StartCapturing(region));
    EXPECT_FALSE(intent.WaitSaved(region, 1u << 20));
    ASSERT_TRUE(intent.RollBack());
    EXPECT_EQ(original, Read(file));
}

}  // namespace
}  // namespace korvi::test
