// korvi-batch import, export and cue, checked with flac, metaflac and
// cuebreakpoints.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "formats/cue_sheet.h"
#include "formats_fixture.h"

namespace korvi::test {
namespace {

namespace fs = std::filesystem;

// Runs a shell command with stderr merged into stdout and fails on a nonzero status, printing the
// command and its output; an ASSERT failure here only returns from Make, so the calling test goes
// on.
void Make(const std::string& command) {
    std::string out;
    ASSERT_EQ(RunCommand(command + " 2>&1", &out), 0) << command << "\n" << out;
}

TEST(BatchImport, ExitStatusesAndMessages) {
    TempDir dir;
    // With -D, SoX writes one second of a 24-bit 96 kHz stereo sine with no dither.
    Make("sox -D -n -r 96000 -b 24 -c 2 " + dir.File("in.flac") + " synth 1 sine 1000 vol 0.5");
    // A .wav name over plain text bytes, so the importer has something it cannot read.
    WriteAll(dir.File("text.wav"), {'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o'});
    std::string out;
    ASSERT_EQ(RunBatch("import " + dir.File("in.flac") + " " + dir.File("cd.wav") + " --rate 44100", dir.Path(), out),
              0)
        << out;
    ParsedWave w = ParseWave(dir.File("cd.wav"));
    EXPECT_EQ(w.rate, 44100u);
    EXPECT_EQ(w.channels, 2);
    // One second at 44100 Hz in two interleaved channels is 2 * 44100 = 88200 samples.
    EXPECT_EQ(w.samples.size(), 2u * 44100u);
    EXPECT_NE(out.find("Resampled from 96000 Hz to 44100 Hz."), std::string::npos) << out;

    // Each case gives the batch arguments, the exit status expected and a piece of text the output
    // must contain.
    struct Case {
        std::string args;
        int status;
        std::string says;
    } cases[] = {
        // An existing output stays unless --yes.
        {"import " + dir.File("in.flac") + " " + dir.File("cd.wav"), 5, "cancelled"},
        {"import " + dir.File("text.wav") + " " + dir.File("x.wav"), 3, dir.File("text.wav") + ": "},
        {"import " + dir.File("in.flac") + " " + dir.File("y.wav") + " --rate 12", 2, "--rate"},
        {"import " + dir.File("in.flac") + " " + dir.File("no/such/dir/z.wav"), 4, "z.wav"},
        {"import " + dir.File("in.flac"), 2, "usage"},
        // Replacing the original with its own copy would lose it.
        {"import --yes " + dir.File("in.flac") + " " + dir.Path() + "/./in.flac", 2, "same file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(RunBatch(c.args, dir.Path(), out), c.status) << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
    }
    // in.flac is not a WAV and still passes flac's own test below, so the same-file case left the
    // source alone.
    EXPECT_EQ(ParseWave(dir.File("in.flac")).ok, false);  // still the FLAC it was
    std::string probe;
    EXPECT_EQ(RunCommand("flac -s -t " + dir.File("in.flac") + " 2>&1", &probe), 0) << probe;
    // Both failed imports left no output file behind.
    EXPECT_FALSE(fs::exists(dir.File("x.wav")));
    EXPECT_FALSE(fs::exists(dir.File("y.wav")));
    // With --yes the existing cd.wav is replaced, and without --rate it keeps 96000 Hz, which the
    // next line checks.
    EXPECT_EQ(RunBatch("import --yes " + dir.File("in.flac") + " " + dir.File("cd.wav"), dir.Path(), out), 0) << out;
    EXPECT_EQ(ParseWave(dir.File("cd.wav")).rate, 96000u);
}

// A long import shows the same progress line as a run, on a terminal only,
// and clears it before the summary.
TEST(BatchImport, ProgressLineOnATerminal) {
    // script(1) gives the batch a pseudo-terminal, so without it the test is skipped.
    if (RunCommand("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1) for a terminal";
    TempDir dir;
    // 240 seconds of audio makes the import long enough to draw progress.
    Make("sox -D -n -r 96000 -b 24 -c 2 " + dir.File("long.wav") + " synth 240 sine 1000 vol 0.5");
    std::string out;
    // script -qec runs the quoted command on a pseudo-terminal and sends its typescript to
    // /dev/null.
    ASSERT_EQ(RunCommand("cd " + ShellQuote(dir.Path()) + " && KORVI_CONFIG_DIR=. script -qec '" + BatchPath() +
                             " import long.wav cd.wav --rate 44100' /dev/null",
                         &out),
              0)
        << out;
    EXPECT_NE(out.find("%  elapsed "), std::string::npos) << out;
    // Carriage return plus ESC [K erases the progress line before the summary is written over it.
    EXPECT_NE(out.find("\r\033[Klong.wav ("), std::string::npos) << out;
    out.clear();
    // Here the output goes to a pipe and not a terminal, so no progress line may appear.
    ASSERT_EQ(RunBatch("import " + dir.File("long.wav") + " " + dir.File("pipe.wav") + " --rate 44100", dir.Path(), out), 0) << out;
    EXPECT_EQ(out.find("elapsed"), std::string::npos) << out;
}

TEST(BatchExport, FlacDecodesToTheSamePcmAndKeepsItsTags) {
    TempDir dir;
    // 2 * 30000 values written as stereo make 30000 frames.
    const auto samples = Noise(2 * 30000, 7, 30000);
    WriteWave(dir.File("take.wav"), 2, 44100, samples);
    std::string out;
    ASSERT_EQ(RunBatch("export " + dir.File("take.wav") + " " + dir.File("take.flac") +
                           " --tag 'title=Side A, part 1' --tag artist=Quartet --tag album=Live --tag tracknumber=3",
                       dir.Path(), out),
              0)
        << out;
    Make("flac -s -d -o " + dir.File("back.wav") + " " + dir.File("take.flac"));
    ParsedWave back = ParseWave(dir.File("back.wav"));
    EXPECT_EQ(back.rate, 44100u);
    EXPECT_EQ(back.channels, 2);
    // FLAC is lossless, so the decoded samples must match exactly.
    EXPECT_EQ(back.samples, samples);

    std::string tags;
    ASSERT_EQ(RunCommand("metaflac --export-tags-to=- " + dir.File("take.flac"), &tags), 0);
    std::vector<std::string> lines;
    std::istringstream in(tags);
    for (std::string line; std::getline(in, line);) {
        const auto eq = line.find('=');
        // metaflac may write keys in any case, so only the part before '=' is upper-cased; a line
        // with no '=' is kept as it is.
        for (size_t i = 0; i < eq && eq != std::string::npos; ++i) line[i] = static_cast<char>(std::toupper(line[i]));
        lines.push_back(line);
    }
    // Values are compared case-sensitively, and only the keys were folded.
    for (const char* want : {"TITLE=Side A, part 1", "ARTIST=Quartet", "ALBUM=Live", "TRACKNUMBER=3"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << want << " in\n" << tags;

    // Other formats by extension, each read back by SoX to the same samples.
    for (const char* ext : {"aiff", "w64", "caf"}) {
        SCOPED_TRACE(ext);
        const std::string file = dir.File(std::string("take.") + ext);
        ASSERT_EQ(RunBatch("export " + dir.File("take.wav") + " " + file, dir.Path(), out), 0) << out;
        // SoX converts each export back to 16-bit WAV so the samples can be compared with the
        // source.
        Make("sox -D " + file + " -b 16 " + dir.File("sox.wav"));
        EXPECT_EQ(ParseWave(dir.File("sox.wav")).samples, samples);
    }

    struct Case {
        std::string args;
        int status;
    } cases[] = {
        {"export " + dir.File("take.wav") + " " + dir.File("take.xyz"), 2},
        {"export " + dir.File("take.wav") + " " + dir.File("t2.flac") + " --tag mood=calm", 2},
        {"export " + dir.File("take.flac") + " " + dir.File("t3.flac"), 3},
        {"export " + dir.File("take.wav") + " " + dir.File("take.flac"), 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(RunBatch(c.args, dir.Path(), out), c.status) << out;
    }
    // Rejected exports create no file.
    EXPECT_FALSE(fs::exists(dir.File("t2.flac")));
    EXPECT_FALSE(fs::exists(dir.File("t3.flac")));
}

// The tags metaflac reads from a FLAC file, keys in capitals.
std::vector<std::string> FlacTags(const std::string& path) {
    std::string text;
    EXPECT_EQ(RunCommand("metaflac --export-tags-to=- " + ShellQuote(path), &text), 0) << path;
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const auto eq = line.find('=');
        for (size_t i = 0; i < eq && eq != std::string::npos; ++i) line[i] = static_cast<char>(std::toupper(line[i]));
        lines.push_back(line);
    }
    // Sorting makes the result independent of metaflac's order, so callers compare against
    // expected lists written in sorted order.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// A chopped side or a play list handed on as an album: numbered tracks in one
// folder, each titled after its file, the album after the list.
TEST(BatchExport, AnAlbumFromTheChoppedPiecesOrAPlayList) {
    TempDir dir;
    // Stereo pieces of 3000 and 5000 frames.
    const auto first = Noise(2 * 3000, 11, 20000), second = Noise(2 * 5000, 12, 20000);
    WriteWave(dir.File("side-b1.wav"), 2, 44100, first);
    WriteWave(dir.File("side-b2.wav"), 2, 44100, second);
    std::string out;
    // A title among the common tags would give every track the same one: each keeps its own.
    ASSERT_EQ(RunBatch("export --tracks " + dir.File("album") + " " + dir.File("side-b1.wav") + " " +
                           dir.File("side-b2.wav") + " --tag album=Live --tag artist=Quartet --tag title=Same",
                       dir.Path(), out),
              0)
        << out;
    // Tracks are named with a two-digit number and the stem of their source.
    const std::string one = dir.File("album/01 side-b1.flac"), two = dir.File("album/02 side-b2.flac");
    // TITLE comes from the file name and not from --tag title=Same, while album and artist are
    // shared.
    EXPECT_EQ((std::vector<std::string>{"ALBUM=Live", "ARTIST=Quartet", "TITLE=side-b2", "TRACKNUMBER=2"}),
              FlacTags(two));
    Make("flac -s -d -o " + ShellQuote(dir.File("back.wav")) + " " + ShellQuote(one));
    EXPECT_EQ(ParseWave(dir.File("back.wav")).samples, first);

    // From a play list (in its order), the album named after the list, as Ogg.
    ASSERT_EQ(RunBatch("playlist create " + dir.File("Evening.wls") + " " + dir.File("side-b2.wav") + " " +
                           dir.File("side-b1.wav"),
                       dir.Path(), out),
              0)
        << out;
    // One export command is run three times: as Ogg, as FLAC, and again to meet the files already
    // there.
    const std::string list = "export --playlist " + dir.File("Evening.wls") + " " + dir.File("album");
    ASSERT_EQ(RunBatch(list + " --format ogg", dir.Path(), out), 0) << out;
    ASSERT_EQ(RunBatch(list, dir.Path(), out), 0) << out;
    // The track numbers follow the list's order, side-b2 then side-b1, and ALBUM is the list's
    // stem; no artist was given, so none is written.
    EXPECT_EQ((std::vector<std::string>{"ALBUM=Evening", "TITLE=side-b2", "TRACKNUMBER=1"}),
              FlacTags(dir.File("album/01 side-b2.flac")));
    EXPECT_EQ((std::vector<std::string>{"ALBUM=Evening", "TITLE=side-b1", "TRACKNUMBER=2"}),
              FlacTags(dir.File("album/02 side-b1.flac")));
    // The Ogg files from the first run stay next to the FLAC ones.
    EXPECT_TRUE(fs::exists(dir.File("album/02 side-b1.ogg")));
    // Names already taken are replaced only when the user says so.
    EXPECT_EQ(RunBatch(list, dir.Path(), out), 5) << out;

    struct Case {
        std::string args;
        int status;
    } cases[] = {
        {"export --tracks " + dir.File("no/such/folder") + " " + dir.File("side-b1.wav"), 4},
        {"export --playlist " + dir.File("side-b1.wav") + " " + dir.File("album"), 3},
        {"export --tracks " + dir.File("album") + " " + dir.File("side-b1.wav") + " " + dir.File("missing.wav"), 3},
        {"export --tracks " + dir.File("album") + " " + dir.File("side-b1.wav") + " --format xyz", 2},
        {"export --tracks " + dir.File("album"), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(RunBatch(c.args, dir.Path(), out), c.status) << out;
    }
    // The case with the missing folder created none of its path.
    EXPECT_FALSE(fs::exists(dir.File("no")));
}

// mm:ss.ff as cuebreakpoints prints it, in CD frames.
int64_t BreakPointFrames(const std::string& text) {
    int mm = 0, ss = 0, ff = 0;
    EXPECT_EQ(std::sscanf(text.c_str(), "%d:%d.%d", &mm, &ss, &ff), 3) << text;
    // There are 75 CD frames to a second; for example "2:10.18" gives (2 * 60 + 10) * 75 + 18 =
    // 9768.
    return (static_cast<int64_t>(mm) * 60 + ss) * 75 + ff;
}

TEST(BatchCue, CuebreakpointsSeesTheMarkersAtCdFrames) {
    TempDir dir;
    // 8,820,000 frames make 200 seconds.
    const uint32_t frames = 44100 * 200;  // over three minutes, so minutes show
    WriteWave(dir.File("side a.wav"), 2, 44100, std::vector<int16_t>(2 * frames, 0));
    // Frames and seconds and bytes, one past a CD frame boundary and one on it.
    const std::string markers = "5000f,61.5s,176400,2:10.25,588f";
    // 5000f is 20000 bytes; 61.5 s * 44100 = 2712150 frames; 176400 is taken as bytes; 130.25 s *
    // 44100 = 5744025 frames; 588f is exactly one CD frame. At 4 bytes per stereo 16-bit frame,
    // frames * 4 gives bytes.
    const uint64_t expectBytes[] = {5000 * 4, 2712150 * 4 /* 61.5 s */, 176400, 5744025 * 4 /* 130.25 s */, 588 * 4};
    std::string sheet;
    ASSERT_EQ(RunBatch("cue " + ShellQuote(dir.File("side a.wav")) + " --markers " + markers,
                       BatchSetting{dir.Path(), {}, {}, {}, true}, &sheet),
              0)
        << sheet;
    WriteAll(dir.File("side a.cue"), std::vector<uint8_t>(sheet.begin(), sheet.end()));
    EXPECT_NE(sheet.find("FILE \"side a.wav\" WAVE"), std::string::npos) << sheet;

    std::string breaks;
    ASSERT_EQ(RunCommand("cuebreakpoints " + ShellQuote(dir.File("side a.cue")), &breaks), 0) << sheet;
    std::vector<int64_t> got;
    std::istringstream in(breaks);
    for (std::string line; std::getline(in, line);) got.push_back(BreakPointFrames(line));
    // Every marker at the CD frame it falls in: sample frame / 588, rounded down.
    std::vector<int64_t> want;
    // 44100 / 75 = 588 sample frames to a CD frame; for example 20000 bytes / 4 = 5000 frames, and
    // 5000 / 588 = 8.
    for (uint64_t b : expectBytes) want.push_back(static_cast<int64_t>(b / 4 / 588));
    // The markers were given out of order, and cuebreakpoints prints them ascending.
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << breaks;

    // Read back, the track starts are the markers quantized to 2352-byte blocks.
    std::string back;
    ASSERT_EQ(RunBatch("cue " + ShellQuote(dir.File("side a.wav")) + " --read " + ShellQuote(dir.File("side a.cue")),
                       BatchSetting{dir.Path(), {}, {}, {}, true}, &back),
              0)
        << back;
    std::string expectBack;
    std::vector<uint64_t> quantized;
    // 2352 bytes is one CD frame of 588 stereo 16-bit frames; for example 20000 - 20000 % 2352 =
    // 18816.
    for (uint64_t b : expectBytes) quantized.push_back(b - b % 2352);
    std::sort(quantized.begin(), quantized.end());
    for (uint64_t q : quantized) expectBack += std::to_string(q) + "\n";
    EXPECT_EQ(back, expectBack);

    // A marker list as apply mark-silence prints it, one position per line.
    WriteAll(dir.File("list.txt"), {'8', '8', '2', '0', '0', '\n', '3', 's', '\n'});
    // list.txt holds "88200" as bytes and "3s" as seconds.
    ASSERT_EQ(RunBatch("cue " + ShellQuote(dir.File("side a.wav")) + " --markers-file " + dir.File("list.txt"),
                       BatchSetting{dir.Path(), {}, {}, {}, true}, &sheet),
              0);
    // 88200 / 4 = 22050 frames, and 22050 / 588 = 37.5, so the index lands on CD frame 37.
    EXPECT_NE(sheet.find("INDEX 01 00:00:37"), std::string::npos) << sheet;  // 88200 bytes = 22050 frames
    EXPECT_NE(sheet.find("INDEX 01 00:03:00"), std::string::npos) << sheet;

    std::string out;
    // 999 s lies past the end of the 200 s file, so the batch rejects it as a usage error.
    EXPECT_EQ(RunBatch("cue " + ShellQuote(dir.File("side a.wav")) + " --markers 999s", dir.Path(), out), 2) << out;
}

TEST(CueSheet, RatesOtherThanCdAndSheetsThatCannotBeRead) {
    // 48 kHz mono: a CD frame is 640 sample frames, 1280 bytes.
    EXPECT_EQ(formats::CdFrameOf(1279, 2, 48000), 0);
    // At 2 bytes per frame, 1280 bytes is 640 frames, which is 48000 / 75.
    EXPECT_EQ(formats::CdFrameOf(1280, 2, 48000), 1);
    // CD frame 75 * 61 + 3 is 61 s plus 3 CD frames, that is 61 * 48000 + 3 * 640 sample frames at
    // 2 bytes each.
    EXPECT_EQ(formats::CdFrameStart(75 * 61 + 3, 2, 48000), (61 * 48000 + 3 * 640) * 2u);
    std::vector<uint64_t> markers;
    std::string why;
    // These sheets have an INDEX with no TRACK, a seconds field of 61, a frame field of 75 (frames
    // run 0 to 74), and no track at all.
    for (const char* bad : {"FILE \"a.wav\" WAVE\n  INDEX 01 00:00:00\n", "TRACK 01 AUDIO\n INDEX 01 00:61:00\n",
                            "TRACK 01 AUDIO\n INDEX 01 00:01:75\n", "REM nothing\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(formats::ReadCueSheet(bad, 4, 44100, markers, why));
        EXPECT_FALSE(why.empty());
    }
    std::string sheet;
    // A double quote in the file name cannot go inside the quoted FILE line.
    EXPECT_FALSE(formats::MakeCueSheet("a\"b.wav", {}, 4, 44100, sheet, why));
    std::vector<uint64_t> many;
    // Here 99 markers on CD-frame boundaries are refused and 98 are accepted.
    for (int i = 1; i <= 99; ++i) many.push_back(static_cast<uint64_t>(i) * 2352);
    EXPECT_FALSE(formats::MakeCueSheet("a.wav", many, 4, 44100, sheet, why));
    many.pop_back();
    EXPECT_TRUE(formats::MakeCueSheet("a.wav", many, 4, 44100, sheet, why)) << why;
}

}  // namespace
}  // namespace korvi::test
