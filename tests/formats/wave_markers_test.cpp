// Markers kept inside the WAV file as cue points with labels: read by
// libsndfile as other editors read them, read back by Korvi, and an edit that
// shortens the file keeps it whole.
#include <gtest/gtest.h>
#include <sndfile.h>

#include "formats/wave_markers.h"
#include "formats_fixture.h"

namespace korvi::test {
namespace {

TEST(WaveMarkers, CuePointsOtherProgramsSeeAndKorviReadsBack) {
    TempDir dir;
    const std::string file = dir.File("side.wav");
    const auto samples = Noise(2 * 44100, 5, 8000);
    WriteWave(file, 2, 44100, samples);
    // A chunk of someone else's after the samples must stay.
    auto bytes = ReadAll(file);
    const std::vector<uint8_t> info = {'L', 'I', 'S', 'T', 12, 0, 0, 0, 'I', 'N', 'F', 'O',
                                       'I', 'C', 'M', 'T', 0, 0, 0, 0};
    bytes.insert(bytes.end(), info.begin(), info.end());
    bytes[4] = static_cast<uint8_t>(bytes.size() - 8);
    bytes[5] = static_cast<uint8_t>((bytes.size() - 8) >> 8);
    bytes[6] = static_cast<uint8_t>((bytes.size() - 8) >> 16);
    WriteAll(file, bytes);

    std::string why;
    const std::vector<formats::WaveMarker> markers = {{4 * 1000, "Intro"}, {4 * 22050, "Verse one"}, {4 * 40000, ""}};
    ASSERT_TRUE(formats::WriteWaveMarkers(file, markers, 4, why)) << why;
    // Written twice: the second set replaces the first, nothing piles up.
    ASSERT_TRUE(formats::WriteWaveMarkers(file, markers, 4, why)) << why;

    SF_INFO sfinfo{};
    SNDFILE* sf = sf_open(file.c_str(), SFM_READ, &sfinfo);
    ASSERT_NE(sf, nullptr) << sf_strerror(nullptr);
    SF_CUES cues{};
    ASSERT_EQ(sf_command(sf, SFC_GET_CUE, &cues, sizeof cues), SF_TRUE);
    ASSERT_EQ(cues.cue_count, 3u);
    const uint32_t frames[] = {1000, 22050, 40000};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(cues.cue_points[i].sample_offset, frames[i]) << i;
    std::vector<short> pcm(samples.size());
    EXPECT_EQ(sf_readf_short(sf, pcm.data(), 44100), 44100);
    sf_close(sf);
    EXPECT_EQ(std::vector<int16_t>(pcm.begin(), pcm.end()), samples);
    // SoX still reads it, and the other chunk is there.
    std::string out;
    EXPECT_EQ(RunCommand("sox " + file + " -n stat 2>&1", &out), 0) << out;
    const auto after = ReadAll(file);
    EXPECT_NE(std::search(after.begin(), after.end(), info.begin(), info.end()), after.end());
    EXPECT_EQ(ParseWave(file).riffSize, after.size() - 8);

    std::vector<formats::WaveMarker> back;
    ASSERT_TRUE(formats::ReadWaveMarkers(file, 4, back, why)) << why;
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].position, 4000u);
    EXPECT_EQ(back[0].label, "Intro");
    EXPECT_EQ(back[1].label, "Verse one");
    EXPECT_EQ(back[2].position, 160000u);

    // A cut in place moves the chunks after the samples down with them.
    ASSERT_EQ(RunBatch("edit cut " + file + " 0 4000", dir.Path(), out), 0) << out;
    ASSERT_TRUE(formats::ReadWaveMarkers(file, 4, back, why)) << why;
    EXPECT_EQ(back.size(), 3u);
    EXPECT_EQ(ParseWave(file).samples.size(), samples.size() - 2000);

    // No markers: the chunks go.
    ASSERT_TRUE(formats::WriteWaveMarkers(file, {}, 4, why)) << why;
    ASSERT_TRUE(formats::ReadWaveMarkers(file, 4, back, why)) << why;
    EXPECT_TRUE(back.empty());
    EXPECT_EQ(ParseWave(file).riffSize, ReadAll(file).size() - 8);

    EXPECT_FALSE(formats::WriteWaveMarkers(dir.File("none.wav"), markers, 4, why));
    EXPECT_FALSE(why.empty());
}

}  // namespace
}  // namespace korvi::test
