#include "restoration/gap_prediction.h"

#include <algorithm>
#include <vector>

namespace korvi::restoration {
namespace {

constexpr int kMaxContext = 1023;
constexpr int kMaxOrder = 40;
// Keeps an all-zero context finite alongside the offset below.
constexpr double kZeroGuard = 0.0001;
// Added to every context sample so silence still gives a usable model.
constexpr double kContextOffset = 0.01;

// Runs the model over the data's end for count steps; a register slot with no
// data behind it (a context shorter than the order) starts at zero.
void Extrapolate(const std::vector<double>& data, const std::vector<double>& d, int count, std::vector<double>& out) {
    const int m = static_cast<int>(d.size());
    const int n = static_cast<int>(data.size());
    std::vector<double> reg(static_cast<size_t>(m), 0.0);
    for (int k = 0; k < m && n - 1 - k >= 0; ++k) reg[static_cast<size_t>(k)] = data[static_cast<size_t>(n - 1 - k)];
    out.assign(static_cast<size_t>(count), 0.0);
    for (int j = 0; j < count; ++j) {
        double sum = 0.0;
        for (int k = 0; k < m; ++k) sum += d[static_cast<size_t>(k)] * reg[static_cast<size_t>(k)];
        for (int k = m - 1; k >= 1; --k) reg[static_cast<size_t>(k)] = reg[static_cast<size_t>(k - 1)];
        if (m > 0) reg[0] = sum;
        out[static_cast<size_t>(j)] = sum;
    }
}

}  // namespace

void BurgCoefficients(const double* data, int n, int order, double* d) {
    const size_t work = static_cast<size_t>(std::max(n - 1, 1));
    std::vector<double> f(work, 0.0), b(work, 0.0), prev(static_cast<size_t>(std::max(order, 1)), 0.0);
    for (int j = 0; j + 1 < n; ++j) {
        f[static_cast<size_t>(j)] = data[j];
        b[static_cast<size_t>(j)] = data[j + 1];
    }
    for (int k = 1; k <= order; ++k) {
        double num = 0.0, denom = 0.0;
        for (int j = 0; j < n - k; ++j) {
            const double fj = f[static_cast<size_t>(j)], bj = b[static_cast<size_t>(j)];
            num += fj * bj;
            denom += fj * fj + bj * bj;
        }
        if (denom == 0.0) denom = kZeroGuard;
        d[k - 1] = 2.0 * num / denom;
        for (int i = 1; i <= k - 1; ++i) d[i - 1] = prev[static_cast<size_t>(i - 1)] - d[k - 1] * prev[static_cast<size_t>(k - i - 1)];
        if (k == order) break;
        for (int i = 0; i < k; ++i) prev[static_cast<size_t>(i)] = d[i];
        const double r = prev[static_cast<size_t>(k - 1)];
        for (int j = 0; j < n - k - 1; ++j) {
            f[static_cast<size_t>(j)] -= r * b[static_cast<size_t>(j)];
            b[static_cast<size_t>(j)] = b[static_cast<size_t>(j + 1)] - r * f[static_cast<size_t>(j + 1)];
        }
    }
}

int PredictGap(int32_t* windowStart, int32_t* windowEnd, int32_t* gapStart, int32_t* gapEnd, int32_t* output,
               int mode, int strideFlag) {
    if (mode != kPredictBurg) return 0;
    if (!windowStart || !windowEnd || !gapStart || !gapEnd || !output) return 0;
    if (gapStart < windowStart || gapEnd < gapStart || windowEnd < gapEnd) return 0;
    if (gapEnd - gapStart > kMaxGapElements) return 0;
    const long stride = strideFlag ? 2 : 1;
    const int g = static_cast<int>((gapEnd - gapStart + stride - 1) / stride);
    if (g == 0) return 1;
    // The output run must stay inside the window as well.
    if (output < windowStart || (output - windowStart) + static_cast<long>(g - 1) * stride >= windowEnd - windowStart)
        return 0;

    const int context = std::min(20 * g, kMaxContext);
    const int order = std::min(g, kMaxOrder);
    const int before = static_cast<int>((gapStart - windowStart) / stride);
    const int after = static_cast<int>((windowEnd - gapEnd + stride - 1) / stride);
    const int nb = std::min(before, context);
    const int na = std::min(after, context);

    // Forward data in time order, ending just before the gap.
    std::vector<double> fwd(static_cast<size_t>(nb));
    for (int i = 0; i < nb; ++i) fwd[static_cast<size_t>(i)] = gapStart[-(nb - i) * stride] + kContextOffset;
    // Backward data in reverse time order, ending with the sample just after the gap.
    std::vector<double> bwd(static_cast<size_t>(na));
    for (int i = 0; i < na; ++i) bwd[static_cast<size_t>(i)] = gapEnd[(na - 1 - i) * stride] + kContextOffset;

    std::vector<double> d(static_cast<size_t>(order));
    std::vector<double> forward, backward;
    BurgCoefficients(fwd.data(), nb, order, d.data());
    Extrapolate(fwd, d, g, forward);
    BurgCoefficients(bwd.data(), na, order, d.data());
    Extrapolate(bwd, d, g, backward);

    for (int c = 0; c < g; ++c) {
        const double w = static_cast<double>(c) / g;
        double v = (1.0 - w) * forward[static_cast<size_t>(c)] + w * backward[static_cast<size_t>(g - 1 - c)];
        // Limit before converting: the conversion of an out-of-range double is undefined.
        v = std::clamp(v, -32768.0, 32767.0);
        output[static_cast<long>(c) * stride] = static_cast<int32_t>(v);
    }
    return 1;
}

}  // namespace korvi::restoration
