/*
 * Checks the mixed-radix real FFT: the factor table RealFftInit writes into the work area, forward
 * output against a direct long-double transform in half-complex layout, the unscaled backward
 * transform, reuse of one work area across frames, and the length-one case. Each test sizes the
 * work area with RealFftWorkLength, initialises it once for a length, and passes it to every
 * transform of that length.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "restoration/fft.h"

using namespace korvi::restoration;

namespace {

// Uniform values in -1..1, seeded so each length gets a repeatable frame.
std::vector<double> RandomFrame(int n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    std::vector<double> x(static_cast<size_t>(n));
    for (auto& v : x) v = d(gen);
    return x;
}

// Direct evaluation of the half-complex layout in long double.
std::vector<double> NaiveForward(const std::vector<double>& x) {
    const int n = static_cast<int>(x.size());
    const long double twoPi = 6.283185307179586476925286766559L;
    std::vector<double> out(x.size());
    // Only bins 0..n/2 are needed for real input. Bin 0 goes to index 0, bin k to 2k-1 (real) and
    // 2k (imaginary), and for even n the real part of bin n/2 goes to n-1; with n = 6, bins 1 and
    // 2 fill indices 1..4 and bin 3 goes to 5.
    for (int k = 0; k <= n / 2; ++k) {
        long double re = 0, im = 0;
        for (int j = 0; j < n; ++j) {
            // Reduces j*k modulo n in 64 bits before scaling, so the angle stays below a full turn
            // and keeps its precision for large n.
            const long double a = twoPi * static_cast<long double>((static_cast<int64_t>(j) * k) % n) / n;
            re += x[static_cast<size_t>(j)] * std::cos(a);
            im -= x[static_cast<size_t>(j)] * std::sin(a);
        }
        if (k == 0) {
            out[0] = static_cast<double>(re);
        } else if (2 * k == n) {
            out[static_cast<size_t>(n - 1)] = static_cast<double>(re);
        } else {
            out[static_cast<size_t>(2 * k - 1)] = static_cast<double>(re);
            out[static_cast<size_t>(2 * k)] = static_cast<double>(im);
        }
    }
    return out;
}

// Reads the 32-bit integers RealFftInit stores after the first 2n doubles of the work area: the
// length, the factor count, then the factors. memcpy reads them without aliasing the double
// storage.
std::vector<int32_t> FactorTable(const std::vector<double>& work, int n) {
    const unsigned char* base = reinterpret_cast<const unsigned char*>(work.data() + 2 * n);
    int32_t count, nf;
    std::memcpy(&count, base, 4);
    std::memcpy(&nf, base + 4, 4);
    std::vector<int32_t> t{count, nf};
    for (int i = 0; i < nf; ++i) {
        int32_t f;
        std::memcpy(&f, base + 8 + 4 * i, 4);
        t.push_back(f);
    }
    return t;
}

double MaxAbs(const std::vector<double>& v) {
    double m = 0;
    for (double x : v) m = std::max(m, std::fabs(x));
    return m;
}

}  // namespace

TEST(RealFft, FactorTableOrder) {
    struct Case {
        int n;
        std::vector<int32_t> table;  // n, count, factors in pass order
    };
    const Case cases[] = {
        {2048, {2048, 6, 2, 4, 4, 4, 4, 4}},  // 4,4,4,4,4 then 2 moved to the front
        {64, {64, 3, 4, 4, 4}},
        {14, {14, 2, 2, 7}},
        {90, {90, 4, 2, 3, 3, 5}},  // 2 found after nothing else: stays first
        {1001, {1001, 3, 7, 11, 13}},
        {97, {97, 1, 97}},
    };
    for (const auto& c : cases) {
        std::vector<double> work(RealFftWorkLength(c.n));
        RealFftInit(c.n, work.data());
        EXPECT_EQ(FactorTable(work, c.n), c.table) << "n=" << c.n;
    }
}

TEST(RealFft, MatchesDirectTransform) {
    const int lengths[] = {2, 3, 4, 5, 6, 7, 8, 12, 14, 15, 22, 45, 49, 60, 64, 97, 105, 210, 243, 625, 1001, 2048};
    for (int n : lengths) {
        auto x = RandomFrame(n, static_cast<unsigned>(n));
        auto expected = NaiveForward(x);
        std::vector<double> work(RealFftWorkLength(n));
        RealFftInit(n, work.data());
        RealFftForward(n, x.data(), work.data());
        // The tolerance scales with the largest expected magnitude, not a fixed absolute error.
        const double scale = MaxAbs(expected);
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR(x[static_cast<size_t>(i)], expected[static_cast<size_t>(i)], 1e-9 * scale)
                << "n=" << n << " element " << i;
    }
}

TEST(RealFft, BackwardAfterForwardGivesNTimesInput) {
    std::vector<int> lengths;
    for (int n = 64; n <= 4096; n *= 2) lengths.push_back(n);
    for (int n : {3, 5, 7, 9, 14, 30, 77, 101, 105, 1000, 1001, 2310}) lengths.push_back(n);
    for (int n : lengths) {
        const auto input = RandomFrame(n, 1000u + static_cast<unsigned>(n));
        auto x = input;
        std::vector<double> work(RealFftWorkLength(n));
        RealFftInit(n, work.data());
        RealFftForward(n, x.data(), work.data());
        RealFftBackward(n, x.data(), work.data());
        // Backward is unnormalised: a round trip multiplies every sample by n, and the tolerance
        // grows with n.
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR(x[static_cast<size_t>(i)], n * input[static_cast<size_t>(i)], 1e-12 * n)
                << "n=" << n << " element " << i;
    }
}

TEST(RealFft, WorkAreaIsReusedAcrossFrames) {
    // The second frame through the same area must not see the first one's scratch.
    const int n = 2048;
    std::vector<double> work(RealFftWorkLength(n));
    RealFftInit(n, work.data());
    auto a = RandomFrame(n, 1), b = RandomFrame(n, 2);
    auto bAlone = b;
    RealFftForward(n, a.data(), work.data());
    RealFftForward(n, b.data(), work.data());
    std::vector<double> work2(RealFftWorkLength(n));
    RealFftInit(n, work2.data());
    RealFftForward(n, bAlone.data(), work2.data());
    // Exact equality: the reused area must give the same result as a freshly initialised one.
    EXPECT_EQ(b, bAlone);
}

TEST(RealFft, LengthOneLeavesFrameUnchanged) {
    double x = 3.25;
    // Five sentinel values; after init and both transforms at length 1, none may change.
    double work[5] = {7, 7, 7, 7, 7};
    RealFftInit(1, work);
    RealFftForward(1, &x, work);
    RealFftBackward(1, &x, work);
    EXPECT_EQ(x, 3.25);
    for (double w : work) EXPECT_EQ(w, 7);
}
