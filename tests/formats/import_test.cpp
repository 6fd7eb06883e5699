// Importing other formats: the working copy against SoX's own conversion, the
// dither's statistics, the resampler's passband and aliasing, and the
// failures a user meets.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "formats/import.h"
#include "formats_fixture.h"

namespace korvi::test {
namespace {

namespace fs = std::filesystem;
using formats::ImportFile;
using formats::ImportReport;

void Make(const std::string& command) {
    std::string out;
    ASSERT_EQ(RunCommand(command + " 2>&1", &out), 0) << command << "\n" << out;
}

// Two seconds of a tone pair with some noise, 24-bit at 96 kHz, from SoX.
void MakeBase(const std::string& path, int channels = 2) {
    Make("sox -D -n -r 96000 -b 24 -c " + std::to_string(channels) + " " + path +
         " synth 2 sine 997 sine 3001 synth 2 whitenoise amod 0.05 vol 0.7");
}

std::vector<int16_t> Samples(const std::string& path) {
    ParsedWave w = ParseWave(path);
    EXPECT_TRUE(w.ok) << path;
    EXPECT_EQ(w.bits, 16) << path;
    return w.samples;
}

void ExpectWithinOneLsb(const std::vector<int16_t>& got, const std::vector<int16_t>& want, bool exact) {
    ASSERT_EQ(got.size(), want.size());
    int worst = 0;
    for (size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::abs(got[i] - want[i]));
    EXPECT_LE(worst, exact ? 0 : 1);
}

TEST(Import, EveryContainerMatchesSoxOwnConversion) {
    TempDir dir;
    const std::string base = dir.File("base.wav");
    MakeBase(base);
    // SoX's conversion to 16 bits without dither is the reference; every
    // container holds the same 24-bit samples, so each copy must be within the
    // dither's one LSB of it.
    Make("sox -D " + base + " -b 16 " + dir.File("ref16.wav"));
    const auto reference = Samples(dir.File("ref16.wav"));
    struct Case {
        const char* name;
        std::string make;
        bool exact;  // 16-bit sources are copied, not dithered
    } cases[] = {
        {"24bit.wav", "cp " + base + " 24bit.wav", false},
        {"float.wav", "sox -D " + base + " -e float -b 32 float.wav", false},
        {"take.flac", "sox -D " + base + " take.flac", false},
        {"take.aiff", "sox -D " + base + " take.aiff", false},
        {"ext24.wav", "ffmpeg -loglevel error -i " + base + " -c:a pcm_s24le ext24.wav", false},
        {"rf64.wav", "ffmpeg -loglevel error -i " + base + " -c:a pcm_s24le -rf64 always rf64.wav", false},
        {"ext16.wav", "ffmpeg -loglevel error -i " + dir.File("ref16.wav") + " -c:a pcm_s16le ext16.wav",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Make("cd " + dir.Path() + " && " + c.make);
        const std::string out = dir.File(std::string(c.name) + ".16.wav");
        ImportReport report = ImportFile(dir.File(c.name), out);
        ASSERT_EQ(report.status, formats::kImportOk) << report.error;
        EXPECT_EQ(report.dithered, !c.exact);
        EXPECT_EQ(report.rate, 96000u);
        EXPECT_EQ(report.channels, 2);
        EXPECT_EQ(ParseWave(out).rate, 96000u);
        ExpectWithinOneLsb(Samples(out), reference, c.exact);
        EXPECT_NE(report.Summary().find(out), std::string::npos);
    }
    // The extensible header made by ffmpeg is really what this case is about.
    EXPECT_EQ(ParseWave(dir.File("ext24.wav")).formatTag, 0xFFFE);
    EXPECT_EQ(ParseWave(dir.File("ext16.wav")).formatTag, 0xFFFE);
}

// Probability that round(k + f + d) = k + j, d triangular on (-1, 1).
double TriangularRoundingProbability(double f, int j) {
    auto cdf = [](double x) {  // of the triangular dither
        if (x <= -1) return 0.0;
        if (x >= 1) return 1.0;
        return x < 0 ? 0.5 * (1 + x) * (1 + x) : 1 - 0.5 * (1 - x) * (1 - x);
    };
    // k + f + d rounds to k + j when it lies in [j - 0.5, j + 0.5).
    return cdf(j + 0.5 - f) - cdf(j - 0.5 - f);
}

TEST(Import, DitherIsTriangularZeroMeanAndRepeatable) {
    TempDir dir;
    // 24-bit values at a fixed fraction of an LSB of the 16-bit result: the
    // share rounded one step down, not at all and one step up tells a
    // triangular dither from a rectangular one or none.
    const double fractions[] = {0.0, 0.25, 0.5};
    const size_t n = 200000;
    std::vector<double> values;
    for (double f : fractions)
        for (size_t i = 0; i < n; ++i) values.push_back((static_cast<double>(i % 2000) - 1000 + f) / 32768.0);
    WriteFormatWave(dir.File("steps.wav"), 1, 24, 1, 44100, values);
    ASSERT_EQ(ImportFile(dir.File("steps.wav"), dir.File("a.wav")).status, formats::kImportOk);
    const auto got = Samples(dir.File("a.wav"));
    ASSERT_EQ(got.size(), values.size());
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(fractions[k]);
        int counts[3] = {0, 0, 0};
        double errorSum = 0;
        for (size_t i = 0; i < n; ++i) {
            const size_t at = k * n + i;
            const double exact = values[at] * 32768.0;
            const int step = got[at] - static_cast<int>(std::floor(exact));
            ASSERT_GE(step, -1);
            ASSERT_LE(step, 2);
            if (step <= 1) ++counts[step + 1];
            errorSum += got[at] - exact;
        }
        for (int j = -1; j <= 1; ++j)
            EXPECT_NEAR(counts[j + 1] / static_cast<double>(n), TriangularRoundingProbability(fractions[k], j), 0.005)
                << "step " << j;
        EXPECT_NEAR(errorSum / n, 0.0, 0.01);
    }
    // Same seed, same copy; another seed, another dither.
    ASSERT_EQ(ImportFile(dir.File("steps.wav"), dir.File("b.wav")).status, formats::kImportOk);
    EXPECT_EQ(ReadAll(dir.File("a.wav")), ReadAll(dir.File("b.wav")));
    formats::ImportOptions other;
    other.ditherSeed = 12345;
    ASSERT_EQ(ImportFile(dir.File("steps.wav"), dir.File("c.wav"), other).status, formats::kImportOk);
    EXPECT_NE(ReadAll(dir.File("a.wav")), ReadAll(dir.File("c.wav")));
}

TEST(Import, ResamplingKeepsThePassbandAndRejectsAliases) {
    TempDir dir;
    // Tones in the passband at 0.05 each, and above the new Nyquist frequency
    // at 0.1 each, whose aliases would land on whole-Hz bins of their own.
    const double pass[] = {1000, 5000, 10000, 15000, 18000, 20000};
    const double above[] = {25000, 30000, 40000};  // alias to 19100, 14100, 4100
    const uint32_t inRate = 96000;
    const size_t frames = inRate * 3;
    std::vector<double> values(frames);
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / inRate;
        double v = 0;
        for (double f : pass) v += 0.05 * std::sin(2 * M_PI * f * t);
        for (double f : above) v += 0.1 * std::sin(2 * M_PI * f * t);
        values[i] = v;
    }
    WriteFormatWave(dir.File("tones.wav"), 3, 32, 1, inRate, values);
    formats::ImportOptions options;
    options.rate = 44100;
    ImportReport report = ImportFile(dir.File("tones.wav"), dir.File("cd.wav"), options);
    ASSERT_EQ(report.status, formats::kImportOk) << report.error;
    EXPECT_TRUE(report.resampled);
    ParsedWave w = ParseWave(dir.File("cd.wav"));
    EXPECT_EQ(w.rate, 44100u);
    EXPECT_NEAR(static_cast<double>(w.samples.size()), frames * 44100.0 / inRate, 2);
    // One second from the middle: whole cycles of every tone and alias.
    const size_t first = 44100, n = 44100;
    for (double f : pass) {
        const double db = 20 * std::log10(ToneAmplitude(w.samples, 1, 0, first, n, f, 44100) / (0.05 * 32768));
        EXPECT_NEAR(db, 0.0, 0.1) << f << " Hz";
    }
    for (double f : above) {
        const double alias = 44100 - f > 0 ? 44100 - f : f - 44100;
        const double db = 20 * std::log10(ToneAmplitude(w.samples, 1, 0, first, n, alias, 44100) / (0.1 * 32768));
        EXPECT_LT(db, -100.0) << f << " Hz aliased to " << alias << " Hz";
    }
    EXPECT_NE(report.Summary().find("Resampled from 96000 Hz to 44100 Hz"), std::string::npos);
}

TEST(Import, ChannelsAboveTwoAndFloatAboveFullScale) {
    TempDir dir;
    Make("sox -D -n -r 44100 -b 16 -c 4 " + dir.File("quad.wav") + " synth 0.5 sine 300 sine 500 sine 700 sine 900");
    Make("sox -D " + dir.File("quad.wav") + " " + dir.File("front.wav") + " remix 1 2");
    ImportReport quad = ImportFile(dir.File("quad.wav"), dir.File("quad16.wav"));
    ASSERT_EQ(quad.status, formats::kImportOk) << quad.error;
    EXPECT_EQ(quad.channels, 2);
    ExpectWithinOneLsb(Samples(dir.File("quad16.wav")), Samples(dir.File("front.wav")), true);
    EXPECT_NE(quad.Summary().find("Only the first two of its 4 channels were kept."), std::string::npos);

    // 1.5 and -2 are past full scale, 0.99 is not.
    WriteFormatWave(dir.File("hot.wav"), 3, 32, 1, 44100, {0.5, 1.5, 0.99, -2.0, 1.5, 0.0});
    ImportReport hot = ImportFile(dir.File("hot.wav"), dir.File("hot16.wav"));
    ASSERT_EQ(hot.status, formats::kImportOk) << hot.error;
    EXPECT_EQ(hot.limited, 3);
    const auto s = Samples(dir.File("hot16.wav"));
    ASSERT_EQ(s.size(), 6u);
    EXPECT_EQ(s[1], 32767);
    EXPECT_EQ(s[3], -32768);
    EXPECT_NE(hot.Summary().find("3 samples above full scale were limited."), std::string::npos);
}

TEST(Import, UnreadableFileIsNamedWithTheReasonAndLeavesNothing) {
    TempDir dir;
    WriteAll(dir.File("notes.wav"), {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'});
    struct Case {
        std::string path;
    } cases[] = {{dir.File("notes.wav")}, {dir.File("missing.flac")}, {dir.File("pipe.flac")}};
    // A pipe nobody writes to would block a reader for ever.
    ASSERT_EQ(::mkfifo(dir.File("pipe.flac").c_str(), 0600), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ImportReport report = ImportFile(c.path, dir.File("out.wav"));
        EXPECT_EQ(report.status, formats::kImportUnreadable);
        EXPECT_NE(report.error.find(c.path), std::string::npos) << report.error;
        // The reason follows the name, in libsndfile's words.
        const auto colon = report.error.find(": ", report.error.find(c.path));
        ASSERT_NE(colon, std::string::npos) << report.error;
        EXPECT_GT(report.error.size(), colon + 5) << report.error;
        std::string why;
        EXPECT_FALSE(formats::CanImport(c.path, &why));
        EXPECT_NE(report.error.find(why), std::string::npos);
    }
    // Nothing was left behind: no copy, no part file.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.Path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"notes.wav", "pipe.flac"}));
}

TEST(Import, WorkingCopiesNeverOverwrite) {
    TempDir dir;
    fs::create_directory(dir.File("tmp"));
    WriteFormatWave(dir.File("take.wav"), 1, 24, 2, 48000, std::vector<double>(960, 0.25));
    // Something of the user's already has the first name.
    WriteAll(dir.File("tmp/take.wav"), {'k', 'e', 'e', 'p'});
    ImportReport first = formats::ImportToWorkingCopy(dir.File("take.wav"), {}, dir.File("tmp"));
    ImportReport second = formats::ImportToWorkingCopy(dir.File("take.wav"), {}, dir.File("tmp"));
    ASSERT_EQ(first.status, formats::kImportOk) << first.error;
    ASSERT_EQ(second.status, formats::kImportOk) << second.error;
    EXPECT_EQ(first.copy, dir.File("tmp/take-1.wav"));
    EXPECT_EQ(second.copy, dir.File("tmp/take-2.wav"));
    EXPECT_EQ(ReadAll(dir.File("tmp/take.wav")), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
    EXPECT_EQ(ParseWave(first.copy).samples.size(), 960u);
    // A failed import gives its reserved name back.
    ImportReport failed = formats::ImportToWorkingCopy(dir.File("tmp/take.wav"), {}, dir.File("tmp"));
    EXPECT_EQ(failed.status, formats::kImportUnreadable);
    EXPECT_FALSE(fs::exists(dir.File("tmp/take-3.wav")));
}

}  // namespace
}  // namespace korvi::test
