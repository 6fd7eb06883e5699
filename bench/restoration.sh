#!/usr/bin/env bash
# The restoration filters on a 10-minute 44.1 kHz stereo file, side by side
# with the comparable sox effects, and the real FFT against FFTW.
. "$(dirname "$0")/common.sh"
pkg-config --exists fftw3 || { echo "needs FFTW for the transform comparison (apt-get install libfftw3-dev)"; exit 1; }
bench_setup
cmake -S "$KORVI_ROOT" -B "$BENCH_BUILD" -DKORVI_BUILD_BENCH=ON >/dev/null
ninja -C "$BENCH_BUILD" fft_bench >/dev/null

line() {  # name korvi-seconds peer-name peer-seconds target peak-kB
    printf '%-34s %8s s   %-26s %8s s   ratio %s %s   peak %s kB\n' "$1" "$2" "$3" "$4" \
        "$(bench_ratio "$2" "$4")" "$5" "$6"
}

# Second-order low pass at 1 kHz (slope index 1); sox's lowpass is two-pole by default.
t_lp=$(bench_time bench_apply lowpass --values 1000,0,1)
t_sox_lp=$(bench_time sox "$in" "$BENCH_DIR/sox.wav" lowpass 1000)
line "korvi lowpass 1 kHz, order 2" "$t_lp" "sox lowpass 1000" "$t_sox_lp" "(target <= 0.5)" "$(bench_apply_peak lowpass --values 1000,0,1)"

# 60 Hz hum, odd harmonics up to 200, 40 dB: 2048-point frames, against a
# 2047-tap band-reject FIR around 60 Hz.
t_hr=$(bench_time bench_apply harmonic-reject --values 60,40,200,0)
t_sox_hr=$(bench_time sox "$in" "$BENCH_DIR/sox.wav" sinc -n 2047 63-57)
line "korvi harmonic-reject 60 Hz x200" "$t_hr" "sox sinc -n 2047 63-57" "$t_sox_hr" "(target <= 1)" \
    "$(bench_apply_peak harmonic-reject --values 60,40,200,0)"

echo
echo "RealFftForward against FFTW r2r (target: within 3x at 2048 points)"
"$BENCH_BUILD/bench/fft_bench" --benchmark_min_time=0.5 2>/dev/null | grep -E '^(Korvi|Fftw)'
