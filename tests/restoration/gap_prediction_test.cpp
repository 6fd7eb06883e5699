/*
 * Checks PredictGap, which fills a gap in 16-bit samples from the audio on both sides, against a
 * reference written out here. RefBurg fits prediction coefficients to a run of samples, and
 * RefExtrapolate continues the run with them. RefPredict predicts forwards from the samples before
 * the gap and backwards from the reversed samples after it, crossfades the two, truncates and
 * clamps. The cases pin down how context and order follow the gap length, and cover constant
 * sides, silence, overshoot, interleaved stereo, refused requests and gaps at the window start.
 */
#include "restoration/gap_prediction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "support/test_support.h"

namespace korvi::restoration {
namespace {

// Textbook Burg: forward and backward errors indexed by time, prediction
// x[t] ~ sum a[k] x[t-1-k].
std::vector<double> RefBurg(const std::vector<double>& x, int m) {
    const int n = static_cast<int>(x.size());
    // Each stage k below derives one reflection coefficient r from the current forward and
    // backward errors, grows a by one entry and updates the errors, so m stages return m
    // coefficients and m = 0 returns an empty vector.
    std::vector<double> f = x, b = x, a;
    for (int k = 1; k <= m; ++k) {
        double num = 0, den = 0;
        for (int t = k; t < n; ++t) {
            num += f[t] * b[t - 1];
            den += b[t - 1] * b[t - 1] + f[t] * f[t];
        }
        // A zero den means every error term is zero, so num is zero too and r becomes 0 rather
        // than NaN; the stage then adds a zero coefficient.
        if (den == 0) den = 0.0001;
        double r = 2 * num / den;
        std::vector<double> next(static_cast<size_t>(k));
        // Each old coefficient is corrected by r times its mirror entry and r becomes the new last
        // one: with k = 2 and a = {a0}, next = {a0 - r*a0, r}.
        for (int i = 0; i < k - 1; ++i) next[i] = a[i] - r * a[k - 2 - i];
        next[k - 1] = r;
        a = next;
        // Runs downwards because the new f[t] and b[t] both need the old b[t-1]; counting upwards
        // would read b[t-1] after this stage had overwritten it.
        for (int t = n - 1; t >= k; --t) {
            double ft = f[t], bt = b[t - 1];
            f[t] = ft - r * bt;
            b[t] = bt - r * ft;
        }
    }
    return a;
}

// Each prediction joins the history, so later steps build on earlier ones, and history before the
// start counts as 0: a = {1}, x = {5}, steps 2 gives {5, 5}, and an empty x gives all zeros.
std::vector<double> RefExtrapolate(const std::vector<double>& x, const std::vector<double>& a, int steps) {
    std::vector<double> hist = x, out;
    for (int s = 0; s < steps; ++s) {
        double sum = 0;
        for (size_t k = 0; k < a.size(); ++k) {
            long idx = static_cast<long>(hist.size()) - 1 - static_cast<long>(k);
            sum += a[k] * (idx >= 0 ? hist[static_cast<size_t>(idx)] : 0.0);
        }
        hist.push_back(sum);
        out.push_back(sum);
    }
    return out;
}

// The gap [gs, gs+g) of one channel's samples, predicted with the given context and order.
std::vector<int32_t> RefPredict(const std::vector<int32_t>& ch, int gs, int g, int context, int order) {
    // Context is capped by the requested length and by how many samples exist: a gap starting at
    // sample 2 gets nb = 2 whatever the context.
    int nb = std::min(gs, context);
    int na = std::min(static_cast<int>(ch.size()) - gs - g, context);
    std::vector<double> fw, bw;
    for (int t = gs - nb; t < gs; ++t) fw.push_back(ch[t] + 0.01);
    // The samples after the gap are taken nearest first, so extrapolating them predicts the gap
    // from its right end leftwards, and B[g-1-c] belongs to gap position c.
    for (int t = gs + g + na - 1; t >= gs + g; --t) bw.push_back(ch[t] + 0.01);
    auto F = RefExtrapolate(fw, RefBurg(fw, order), g);
    auto B = RefExtrapolate(bw, RefBurg(bw, order), g);
    std::vector<int32_t> out;
    for (int c = 0; c < g; ++c) {
        // The weight runs from 0 at the first gap sample to (g-1)/g at the last; for g = 4 it is
        // 0, 0.25, 0.5, 0.75.
        double w = static_cast<double>(c) / g;
        double v = std::trunc((1 - w) * F[c] + w * B[g - 1 - c]);
        out.push_back(static_cast<int32_t>(std::clamp(v, -32768.0, 32767.0)));
    }
    return out;
}

std::vector<int32_t> Signal(size_t n, uint32_t seed) {
    // A decaying resonance plus noise: something a low-order model can follow.
    auto noise = test::Noise(n, seed, 2000);
    std::vector<int32_t> out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<int32_t>(9000 * std::sin(0.05 * static_cast<double>(i)) +
                                      4000 * std::sin(0.31 * static_cast<double>(i))) + noise[i];
    return out;
}

// Works on a copy and returns only the filled span; the last argument is 0 for one channel, while
// the stereo test passes 1 with interleaved data.
std::vector<int32_t> RunMono(std::vector<int32_t> w, int gs, int g) {
    EXPECT_EQ(1, PredictGap(w.data(), w.data() + w.size(), w.data() + gs, w.data() + gs + g, w.data() + gs,
                            kPredictBurg, 0));
    return std::vector<int32_t>(w.begin() + gs, w.begin() + gs + g);
}

TEST(PredictGap, ContextAndOrderFollowTheGapLength) {
    auto w = Signal(4096, 7);
    struct Case { int g, context, order, wrongContext; };
    // The expected pairs follow context = min(20g, 1023) and order = min(g, 40): g = 52 would give
    // 1040, capped to 1023.
    for (Case c : {Case{1, 20, 1, 21}, Case{7, 140, 7, 139}, Case{51, 1020, 40, 1023}, Case{52, 1023, 40, 1020}}) {
        SCOPED_TRACE(c.g);
        auto got = RunMono(w, 2048, c.g);
        EXPECT_EQ(RefPredict(w, 2048, c.g, c.context, c.order), got);
        // The case discriminates: one sample more or less context changes the result.
        EXPECT_NE(RefPredict(w, 2048, c.g, c.wrongContext, c.order), got);
    }
}

TEST(PredictGap, ConstantSidesCrossfadeLinearly) {
    // Constant sides give a first-order model of exactly 1 (later stages see
    // zero errors and the guard), so F = 1000.01 and B = -999.99 throughout:
    // values 1000.01, 0.75F+0.25B = 500.01, 0.01, 0.25F+0.75B = -499.99.
    std::vector<int32_t> w(200, 1000);
    // The gap 96..99 overwrites the last four samples of 1000, leaving 1000 on the left and -1000
    // on the right.
    std::fill(w.begin() + 100, w.end(), -1000);
    // Truncation toward zero turns 500.01 into 500, 0.01 into 0 and -499.99 into -499.
    EXPECT_EQ((std::vector<int32_t>{1000, 500, 0, -499}), RunMono(w, 96, 4));
}

TEST(PredictGap, SilenceStaysSilent) {
    std::vector<int32_t> w(4096, 0);
    // Both nonzero samples lie inside the gap, so each side is zero plus the 0.01 offset and every
    // prediction truncates to 0.
    w[2048] = 1234;
    w[2049] = -77;
    EXPECT_EQ(std::vector<int32_t>(30, 0), RunMono(w, 2048, 30));
}

TEST(PredictGap, OvershootIsLimitedTo16Bits) {
    // Steep lines rising towards the gap from both sides extrapolate far beyond full scale.
    for (int sign : {1, -1}) {
        std::vector<int32_t> w(600);
        // Values rise by 100 per sample towards t = 300 from both sides (32700 at t = 294 and t =
        // 305); the gap is the zeroed span 295..304.
        for (int t = 0; t < 600; ++t) w[t] = (t >= 295 && t < 305) ? 0 : sign * (33300 - 100 * std::abs(t - 300));
        auto got = RunMono(w, 295, 10);
        EXPECT_EQ(RefPredict(w, 295, 10, 200, 10), got);
        // got[5] is sample 300, where both extrapolated lines pass full scale.
        EXPECT_EQ(sign > 0 ? 32767 : -32768, got[5]);
    }
}

TEST(PredictGap, StereoChannelsArePredictedIndependently) {
    auto left = Signal(2048, 1), right = Signal(2048, 2);
    std::vector<int32_t> w(4096);
    for (int i = 0; i < 2048; ++i) {
        w[2 * i] = left[i];
        w[2 * i + 1] = right[i];
    }
    // Positions are in frames, so element pointers are doubled; each call, with last argument 1,
    // may touch only its own channel's elements.
    const int gs = 1024, g = 12;  // frames
    std::vector<int32_t> afterLeft = w;
    ASSERT_EQ(1, PredictGap(afterLeft.data(), afterLeft.data() + 4096, afterLeft.data() + 2 * gs,
                            afterLeft.data() + 2 * (gs + g), afterLeft.data() + 2 * gs, kPredictBurg, 1));
    auto refLeft = RefPredict(left, gs, g, 240, 12);
    for (int i = 0; i < 2048; ++i) {
        EXPECT_EQ(w[2 * i + 1], afterLeft[2 * i + 1]) << "right element " << i << " touched by the left call";
        int32_t want = (i >= gs && i < gs + g) ? refLeft[i - gs] : left[i];
        ASSERT_EQ(want, afterLeft[2 * i]) << i;
    }
    std::vector<int32_t> afterRight = afterLeft;
    ASSERT_EQ(1, PredictGap(afterRight.data() + 1, afterRight.data() + 4096, afterRight.data() + 2 * gs + 1,
                            afterRight.data() + 2 * (gs + g) + 1, afterRight.data() + 2 * gs + 1, kPredictBurg, 1));
    auto refRight = RefPredict(right, gs, g, 240, 12);
    for (int i = 0; i < g; ++i) EXPECT_EQ(refRight[i], afterRight[2 * (gs + i) + 1]);
    for (int i = 0; i < 2048; ++i) EXPECT_EQ(afterLeft[2 * i], afterRight[2 * i]);
}

TEST(PredictGap, RefusesWhatItCannotDo) {
    std::vector<int32_t> w(8192, 5);
    auto before = w;
    int32_t* p = w.data();
    // Gaps up to 2048 samples are accepted, and refused calls leave the buffer unchanged.
    EXPECT_EQ(0, PredictGap(p, p + 8192, p + 100, p + 100 + 2049, p + 100, kPredictBurg, 0));  // too long
    EXPECT_EQ(0, PredictGap(p, p + 8192, p + 100, p + 110, p + 100, 4, 0));                     // other mode
    EXPECT_EQ(0, PredictGap(p, p + 50, p + 40, p + 60, p + 40, kPredictBurg, 0));               // past the window
    EXPECT_EQ(before, w);
    EXPECT_EQ(1, PredictGap(p, p + 8192, p + 100, p + 100 + 2048, p + 100, kPredictBurg, 0));
}

TEST(PredictGap, ShortContextNearTheWindowEdges) {
    // A gap two samples from the start: only two samples of forward data.
    auto w = Signal(300, 9);
    // Two forward samples give the reference's Burg one usable stage; stages 2 to 5 see no error
    // energy and add zero coefficients.
    auto got = RunMono(w, 2, 5);
    EXPECT_EQ(RefPredict(w, 2, 5, 100, 5), got);
    // A gap at the very start has no forward data at all.
    auto got0 = RunMono(w, 0, 3);
    EXPECT_EQ(RefPredict(w, 0, 3, 60, 3), got0);
}

}  // namespace
}  // namespace korvi::restoration
