// 16-bit PCM under the extensible header other programs write above 48 kHz
// opens as it is, and an edit in place keeps that header.
#include <gtest/gtest.h>

#include "formats_fixture.h"
#include "wavefile/wave_file.h"

namespace korvi::test {
namespace {

TEST(Extensible, SixteenBitPcmOpensDirectlyAndKeepsItsHeaderThroughAnEdit) {
    TempDir dir;
    const std::string file = dir.File("hi.wav");
    std::string out;
    ASSERT_EQ(RunCommand("sox -D -n -r 96000 -b 16 -c 2 " + dir.File("plain.wav") +
                             " synth 0.5 sine 440 vol 0.5 && ffmpeg -loglevel error -i " + dir.File("plain.wav") +
                             " -c:a pcm_s16le " + file + " 2>&1",
                         &out),
              0)
        << out;
    const auto before = ReadAll(file);
    ParsedWave parsed = ParseWave(file);
    ASSERT_EQ(parsed.formatTag, 0xFFFE);
    const auto samples = parsed.samples;

    wavefile::WaveFile wave;
    ASSERT_EQ(wavefile::OpenWaveFile(file, wave, wavefile::WaveAccess::Read), wavefile::kWaveOk);
    EXPECT_EQ(wave.format.nChannels, 2);
    EXPECT_EQ(wave.format.nSamplesPerSec, 96000u);
    EXPECT_EQ(wave.data.dwDataOffset, parsed.dataOffset);
    EXPECT_EQ(wave.data.cksize, samples.size() * 2);
    (void)wave.Close();

    // Half the gain over the whole file, in place.
    ASSERT_EQ(RunBatch("edit gain " + file + " 0 0 0.5 0.5 1", dir.Path(), out), 0) << out;
    const auto after = ReadAll(file);
    ASSERT_EQ(after.size(), before.size());
    // The header, extensible format and all, is as it was.
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + static_cast<long>(parsed.dataOffset), after.begin()));
    ParsedWave edited = ParseWave(file);
    ASSERT_EQ(edited.samples.size(), samples.size());
    for (size_t i = 0; i < samples.size(); i += 97) EXPECT_NEAR(edited.samples[i], samples[i] / 2.0, 1.0) << i;
    // And other programs still read it.
    ASSERT_EQ(RunCommand("sox " + file + " -n stat 2>&1", &out), 0) << out;

    // Extensible 24-bit and float stay for the importer.
    ASSERT_EQ(RunCommand("ffmpeg -loglevel error -i " + dir.File("plain.wav") + " -c:a pcm_s24le " +
                             dir.File("deep.wav") + " 2>&1",
                         &out),
              0);
    EXPECT_EQ(wavefile::OpenWaveFile(dir.File("deep.wav"), wave, wavefile::WaveAccess::Read),
              wavefile::kWaveUnsupportedFormat);
}

}  // namespace
}  // namespace korvi::test
