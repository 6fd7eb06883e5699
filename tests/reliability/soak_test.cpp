// The soak: random edits on random small files for a given time, each one
// recorded in the undo journal and often undone, some cancelled part way,
// some run by korvi-batch and killed part way, sync and non-sync runs among
// them. After every step every file opens, its header describes exactly its
// length, no record is left beside it, and an undo gives back the bytes from
// before the edit. Runs only when KORVI_SOAK_SECONDS is set (scripts/soak.sh);
// KORVI_SOAK_SEED repeats a run.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "document/undo_journal.h"
#include "edits/file_ops.h"
#include "platform/event_loop.h"
#include "platform/prompter.h"
#include "platform/temp_name.h"
#include "support/test_support.h"
#include "wavefile/block_stream.h"
#include "wavefile/wave_file.h"

namespace korvi {
namespace {

using Bytes = std::vector<uint8_t>;

class Soak {
public:
    explicit Soak(uint32_t seed) : rng_(seed) {
        std::filesystem::create_directories(dir_.File("tmp"));
        std::filesystem::create_directories(dir_.File("cache"));
        platform::SetTempDirectory(dir_.File("tmp"));
        for (int i = 0; i < 3; ++i) Fresh(i);
        test::WriteWave(dir_.File("src.wav"), 1, 8000, test::Noise(Pick(2000, 40000), rng_()));
        test::WriteWave(dir_.File("src2.wav"), 2, 8000, test::Noise(2 * Pick(2000, 20000), rng_()));
    }

    // One random step; false (after reporting) when a check failed.
    bool Step(int n) {
        const int f = static_cast<int>(Pick(0, 2));
        const std::string path = File(f);
        const auto w = test::ParseWave(path);
        if (!w.ok) return Fail("cannot parse " + path);
        const uint32_t frame = 2u * w.channels;
        const uint32_t frames = w.dataSize / frame;
        if (frames < 8) {
            Fresh(f);
            return true;
        }
        const Bytes before = test::ReadAll(path);
        const std::string src = w.channels == 1 ? dir_.File("src.wav") : dir_.File("src2.wav");
        uint32_t a = frame * static_cast<uint32_t>(Pick(0, frames - 1));
        uint32_t b = frame * static_cast<uint32_t>(Pick(0, frames));
        if (a > b) std::swap(a, b);
        if (a == b) b = std::min(w.dataSize, a + frame);
        const int action = static_cast<int>(Pick(0, 9));
        what_ = "step " + std::to_string(n) + ": action " + std::to_string(action) + " on " + path + " [" +
                std::to_string(a) + "," + std::to_string(b) + ")";
        document::CUndoJournal journal(10);
        platform::ScriptedPrompter p;
        bool undoable = true;
        switch (action) {
        case 0:  // gain, perhaps cancelled
            if (!journal.Record(p, document::kUndoGainChange, a, b, 0, path)) return Fail("record");
            (void)MaybeCancel([&] { return edits::WaveGainRange(p, path, a, b, 0.3, 1.7, 1, 0, 0); });
            break;
        case 1:  // mix
            if (!journal.Record(p, document::kUndoPasteMix, a, b, 0, path)) return Fail("record");
            (void)MaybeCancel([&] { return edits::WaveMixInto(p, src, path, 0, b - a, a, b, 60, 40); });
            break;
        case 2:  // copy over the range
            if (!journal.Record(p, document::kUndoPasteOver, a, b, 0, path)) return Fail("record");
            (void)MaybeCancel([&] { return edits::WaveCopyRange(p, src, path, 0, 0, a, b); });
            break;
        case 3:  // cut
            if (!journal.Record(p, document::kUndoCut, a, b, 0, path)) return Fail("record");
            if (edits::WaveCutRange(p, path, a, b) != edits::kEditOk) return Fail("cut");
            break;
        case 4: {  // insert
            uint32_t bytes = 0, rate = 0;
            int channels = 0;
            if (wavefile::GetWaveInfo(nullptr, src, bytes, channels, rate) != wavefile::kWaveOk) return Fail("info");
            const auto r = MaybeCancel([&] { return edits::WaveInsertFile(p, path, a, src); });
            if (r == edits::kEditOk && !journal.Record(p, document::kUndoPasteInsert, a, a + bytes, 0, path))
                return Fail("record");
            undoable = r == edits::kEditOk;
            break;
        }
        case 5:  // reverse into the file
            if (!journal.Record(p, document::kUndoPasteOver, a, b, 0, path)) return Fail("record");
            (void)MaybeCancel([&] { return edits::WaveReverseCopy(p, src, path, 0, b - a, a); });
            break;
        case 6:  // a sync run over the range
            undoable = false;
            Batch("apply lowpass --sync --start " + std::to_string(a) + " --end " + std::to_string(b) + " " + src +
                  " " + path);
            break;
        case 7:  // a run into a new file
            undoable = false;
            Batch("apply averaging --yes " + path + " " + dir_.File("out.wav"));
            if (!Consistent(dir_.File("out.wav"))) return Fail("run output");
            break;
        default: {  // korvi-batch killed part way through an edit
            undoable = false;
            const char* edits[] = {"cut", "gain", "mix", "insert"};
            const std::string e = edits[Pick(0, 3)];
            std::string args = e == "cut"    ? "edit cut " + path + " " + std::to_string(a) + " " + std::to_string(b)
                               : e == "gain" ? "edit gain " + path + " " + std::to_string(a) + " " +
                                                   std::to_string(b) + " 0.5 2 1"
                               : e == "mix"  ? "edit mix " + src + " " + path + " " + std::to_string(a) + " 50 50"
                                             : "edit insert " + path + " " + std::to_string(a) + " " + src;
            Batch("env KORVI_TEST_KILL_AFTER_BLOCKS=" + std::to_string(Pick(0, 12)) + " " +
                  test::ShellQuote(test::BatchPath()) + " " + args, true);
            if (!CheckAll()) return false;  // the open puts the file right
            // Undisturbed, the same edit gives the other state the file may be in.
            const Bytes now = test::ReadAll(path);
            test::WriteAll(path, before);
            Batch(args);
            const Bytes after = test::ReadAll(path);
            if (now != before && now != after) return Fail("killed " + e + " left the file torn");
            ++kills;
            test::WriteAll(path, now);
            break;
        }
        }
        if (!CheckAll()) return false;
        if (undoable && journal.Count() > 0 && Pick(0, 2) != 0) {
            if (!journal.Undo(p, 0)) return Fail("undo failed");
            if (test::ReadAll(path) != before) return Fail("undo did not give back the bytes");
            ++undos;
            if (!CheckAll()) return false;
        }
        journal.Clear();
        // The temporary folder holds nothing once the journal is gone.
        for (const auto& e : std::filesystem::directory_iterator(dir_.File("tmp")))
            return Fail(e.path().string() + " left in the temporary folder");
        return true;
    }

    const std::string& What() const { return what_; }
    int undos = 0, kills = 0, cancels = 0;

private:
    std::string File(int i) const { return dir_.File("f" + std::to_string(i) + ".wav"); }
    uint64_t Pick(uint64_t lo, uint64_t hi) { return std::uniform_int_distribution<uint64_t>(lo, hi)(rng_); }
    void Fresh(int i) {
        const int channels = static_cast<int>(Pick(1, 2));
        test::WriteWave(File(i), channels, 8000, test::Noise(channels * Pick(1000, 30000), rng_()));
    }
    bool Fail(const std::string& why) {
        ADD_FAILURE() << what_ << ": " << why;
        return false;
    }
    static bool Consistent(const std::string& path) {
        const auto w = test::ParseWave(path);
        return w.ok && w.riffSize + 8ull == w.fileSize && w.dataOffset + w.dataSize == w.fileSize;
    }
    // Every file opens (the next open dealing with any record first), no
    // record is left, and each header describes its file exactly.
    bool CheckAll() {
        for (const auto& e : std::filesystem::directory_iterator(dir_.Path())) {
            const std::string name = e.path().filename().string();
            if (!e.is_regular_file() || name.starts_with(".") || !name.ends_with(".wav")) continue;
            uint32_t bytes = 0, rate = 0;
            int channels = 0;
            if (wavefile::GetWaveInfo(nullptr, e.path().string(), bytes, channels, rate) != wavefile::kWaveOk)
                return Fail(name + " does not open");
            if (!Consistent(e.path().string())) return Fail(name + ": sizes and length disagree");
        }
        for (const auto& e : std::filesystem::directory_iterator(dir_.Path()))
            if (e.path().filename().string().find(".korvi-") != std::string::npos)
                return Fail(e.path().string() + " left after the file was opened");
        return true;
    }
    // Runs an edit, now and then with a cancel arriving at a random block.
    template <typename F>
    edits::EditResult MaybeCancel(F edit) {
        platform::QueueEventLoop loop;
        edits::ScopedEditHost host({&loop, nullptr});
        if (Pick(0, 2) == 0) {
            CancelAt(loop, static_cast<int>(Pick(0, 6)));
            ++cancels;
        }
        return edit();
    }
    static void CancelAt(platform::EventLoop& loop, int pump) {
        loop.Post([&loop, pump] {
            if (pump == 0)
                wavefile::RequestCancel();
            else
                CancelAt(loop, pump - 1);
        });
    }
    void Batch(const std::string& command, bool raw = false) {
        const std::string cmd = raw ? command : test::ShellQuote(test::BatchPath()) + " " + command;
        (void)test::RunCommand("cd " + test::ShellQuote(dir_.Path()) + " && KORVI_CONFIG_DIR=" +
                               test::ShellQuote(dir_.Path()) + " XDG_CACHE_HOME=" + test::ShellQuote(dir_.File("cache")) +
                               " " + cmd + " </dev/null >/dev/null 2>&1");
        wavefile::gStream.cancel = 0;
    }

    test::TempDir dir_;
    std::mt19937 rng_;
    std::string what_;
};

TEST(Soak, RandomEditsUndosRunsCancelsAndKills) {
    const char* seconds = std::getenv("KORVI_SOAK_SECONDS");
    if (!seconds) GTEST_SKIP() << "scripts/soak.sh runs this";
    const char* given = std::getenv("KORVI_SOAK_SEED");
    const uint32_t seed = given ? static_cast<uint32_t>(std::strtoul(given, nullptr, 10)) : std::random_device{}();
    std::printf("soak seed %u (KORVI_SOAK_SEED=%u repeats it)\n", seed, seed);
    // Small blocks, so that cancels and kills land inside the edits of small files.
    ::setenv("KORVI_TEST_EDIT_BLOCK", "4096", 1);
    std::fflush(stdout);
    Soak soak(seed);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(std::atol(seconds));
    int steps = 0;
    while (std::chrono::steady_clock::now() < until) {
        if (!soak.Step(steps)) {
            std::printf("soak failed at %s; seed %u\n", soak.What().c_str(), seed);
            return;
        }
        ++steps;
    }
    std::printf("soak: %d steps (%d undone and compared, %d cancels, %d kills), all checks held\n", steps, soak.undos,
                soak.cancels, soak.kills);
}

}  // namespace
}  // namespace korvi
