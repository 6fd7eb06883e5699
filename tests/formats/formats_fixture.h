// Inputs in other formats, made by the test itself or by SoX and ffmpeg, and
// a reader of 16-bit WAV files that does not go through the program.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstring>
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace korvi::test {

// A WAV file with a plain 16-byte fmt chunk: tag 1 (integer PCM of 8..32
// bits) or 3 (32-bit float). values are normalised to full scale 1.0; integer
// encodings take round(value * 2^(bits-1)), clamped.
inline void WriteFormatWave(const std::string& path, int tag, int bits, int channels, uint32_t rate,
                            const std::vector<double>& values) {
    const uint32_t bytes = static_cast<uint32_t>(values.size() * (bits / 8));
    std::vector<uint8_t> b;
    PutTag(b, "RIFF");
    PutU32(b, 36 + bytes);
    PutTag(b, "WAVE");
    PutTag(b, "fmt ");
    PutU32(b, 16);
    PutU16(b, static_cast<uint16_t>(tag));
    PutU16(b, static_cast<uint16_t>(channels));
    PutU32(b, rate);
    PutU32(b, rate * channels * (bits / 8));
    PutU16(b, static_cast<uint16_t>(channels * (bits / 8)));
    PutU16(b, static_cast<uint16_t>(bits));
    PutTag(b, "data");
    PutU32(b, bytes);
    for (double v : values) {
        uint32_t word;
        if (tag == 3) {
            float f = static_cast<float>(v);
            std::memcpy(&word, &f, 4);
        } else {
            const double scale = std::ldexp(1.0, bits - 1);
            const double q = std::clamp(std::round(v * scale), -scale, scale - 1);
            word = static_cast<uint32_t>(static_cast<int64_t>(q));
        }
        for (int i = 0; i < bits / 8; ++i) b.push_back(static_cast<uint8_t>(word >> (8 * i)));
    }
    WriteAll(path, b);
}

// Amplitude of an integer-Hz component over n samples from first: with a
// whole number of cycles in the window a single DFT bin measures it exactly.
inline double ToneAmplitude(const std::vector<int16_t>& samples, int channels, int channel, size_t first, size_t n,
                            double freq, double rate) {
    std::complex<double> sum = 0;
    for (size_t i = 0; i < n; ++i) {
        const double x = samples[(first + i) * channels + channel];
        const double phase = -2.0 * M_PI * freq * static_cast<double>(i) / rate;
        sum += x * std::complex<double>(std::cos(phase), std::sin(phase));
    }
    return 2.0 * std::abs(sum) / static_cast<double>(n);
}

}  // namespace korvi::test
