# Helpers for the benchmark scripts: a Release build, a test file, timing.
set -euo pipefail
KORVI_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BENCH_BUILD="${BENCH_BUILD:-$KORVI_ROOT/build/bench}"
BENCH_DIR="${BENCH_DIR:-$(mktemp -d /var/tmp/korvi-bench-XXXXXX)}"
trap 'rm -rf "$BENCH_DIR"' EXIT

bench_build() {
    cmake -S "$KORVI_ROOT" -B "$BENCH_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVI_BUILD_GUI=OFF \
        -DKORVI_BUILD_TESTS=OFF >/dev/null
    ninja -C "$BENCH_BUILD" korvi-batch >/dev/null
    KORVI_BATCH="$BENCH_BUILD/korvi-batch"
    export KORVI_CONFIG_DIR="$BENCH_DIR/config"
}

# A stereo 44.1 kHz file of the given minutes of pink noise at -12 dB.
bench_make_input() {
    local out="$1" minutes="${2:-10}"
    sox -n -r 44100 -c 2 -b 16 "$out" synth "$((minutes * 60))" pinknoise vol 0.25 2>/dev/null
}

# Best wall time of three runs of a command, in seconds. With a first
# argument --prepare "SHELL TEXT", that text runs (untimed) before each run.
bench_time() {
    local prepare=""
    if [ "$1" = "--prepare" ]; then prepare="$2"; shift 2; fi
    local best=""
    for _ in 1 2 3; do
        [ -n "$prepare" ] && { eval "$prepare"; sync; }
        local t0 t1 t
        t0=$(date +%s.%N)
        "$@" >/dev/null 2>&1
        t1=$(date +%s.%N)
        t=$(echo "$t1 - $t0" | bc -l)
        if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
    done
    printf '%.3f' "$best"
}

# The effect scripts' shorthands: an apply run over $in, its peak memory, and a result line.
bench_apply() { "$KORVI_BATCH" apply "$@" --yes "$in" "$BENCH_DIR/out.wav"; }
bench_apply_peak() { bench_peak_kb "$KORVI_BATCH" apply "$@" --yes "$in" "$BENCH_DIR/out.wav"; }

# Peak resident memory of one run, in kB.
bench_peak_kb() {
    /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -n 1
}

# The usual start: tools checked, a Release build, and a 10-minute input in $in.
bench_setup() {
    command -v bc >/dev/null && [ -x /usr/bin/time ] || { echo "needs bc and time (apt-get install bc time)"; exit 1; }
    command -v sox >/dev/null || { echo "needs sox"; exit 1; }
    bench_build
    in="$BENCH_DIR/in.wav"
    bench_make_input "$in" 10
    echo "input: $in ($(stat -c %s "$in") bytes, 10 min 44.1 kHz stereo)"
    sync
}

bench_ratio() { printf '%.2f' "$(echo "$1 / $2" | bc -l)"; }
