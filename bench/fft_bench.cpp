// Our real transform against FFTW's real-to-half-complex plan, same sizes,
// same in-place layout (FFTW orders the half-complex output differently, which
// costs it nothing here).
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <random>
#include <vector>

#include "restoration/fft.h"

namespace {

// The fixed seed makes every benchmark and size transform the same pseudo-random values, spread
// over the 16-bit sample range.
std::vector<double> Input(int n) {
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> d(-32768, 32767);
    std::vector<double> x(static_cast<size_t>(n));
    for (auto& v : x) v = d(gen);
    return x;
}

void KorviForward(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    // The work array is sized by RealFftWorkLength and filled by RealFftInit outside the timed
    // loop, so setup cost is not measured.
    std::vector<double> work(korvi::restoration::RealFftWorkLength(n));
    korvi::restoration::RealFftInit(n, work.data());
    const auto input = Input(n);
    std::vector<double> frame(input);
    for (auto _ : state) {
        // Refresh the frame so every pass transforms the same data.
        std::copy(input.begin(), input.end(), frame.begin());
        korvi::restoration::RealFftForward(n, frame.data(), work.data());
        benchmark::DoNotOptimize(frame.data());
    }
    // Each iteration is one transform, so the reported rate is transforms per second.
    state.SetItemsProcessed(state.iterations());
}

void FftwR2HC(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    double* frame = fftw_alloc_real(static_cast<size_t>(n));
    // The plan is made before any input goes in, because FFTW_MEASURE planning runs trial
    // transforms that overwrite the array. Planning time stays out of the timed loop.
    fftw_plan plan = fftw_plan_r2r_1d(n, frame, frame, FFTW_R2HC, FFTW_MEASURE);
    const auto input = Input(n);
    for (auto _ : state) {
        // This is the same per-pass refresh as in KorviForward, so both timings include the copy.
        std::copy(input.begin(), input.end(), frame);
        fftw_execute(plan);
        benchmark::DoNotOptimize(frame);
    }
    state.SetItemsProcessed(state.iterations());
    fftw_destroy_plan(plan);
    fftw_free(frame);
}

void KorviRoundTrip(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<double> work(korvi::restoration::RealFftWorkLength(n));
    korvi::restoration::RealFftInit(n, work.data());
    std::vector<double> frame = Input(n);
    for (auto _ : state) {
        korvi::restoration::RealFftForward(n, frame.data(), work.data());
        korvi::restoration::RealFftBackward(n, frame.data(), work.data());
        // Scaling by 1/n after the forward and backward passes returns the frame to its input
        // scale. Without it, the values would grow n-fold on each pass, so no refresh copy is
        // needed here.
        for (auto& v : frame) v *= 1.0 / n;
        benchmark::DoNotOptimize(frame.data());
    }
}

}  // namespace

BENCHMARK(KorviForward)->Arg(2048)->Arg(1024)->Arg(4096);
BENCHMARK(FftwR2HC)->Arg(2048)->Arg(1024)->Arg(4096);
BENCHMARK(KorviRoundTrip)->Arg(2048);
BENCHMARK_MAIN();
