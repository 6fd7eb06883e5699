#!/usr/bin/env bash
# Builds every fuzz target with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, seeds each from the generated corpus and the saved
# findings, and runs each for SECONDS (default 60). Fails when any target finds
# a fault; the input that shows it is left in build/fuzz/findings/.
# Usage: fuzz/run.sh [seconds] [target...]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
korvi_install $KORVI_BUILD_PACKAGES $KORVI_FUZZ_PACKAGES
secs="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(wave_open peak_file playlist settings values)

CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVI_FUZZ=ON \
    -DKORVI_BUILD_GUI=OFF -DKORVI_BUILD_TESTS=OFF >/dev/null
ninja -C build/fuzz -j"$(nproc)" "${targets[@]/%/_fuzz}"
clang++ -std=c++20 -O1 fuzz/make_corpus.cpp -o build/fuzz/make_corpus
rm -rf build/fuzz/seeds
build/fuzz/make_corpus build/fuzz/seeds
mkdir -p build/fuzz/findings

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
failed=()
for t in "${targets[@]}"; do
    # New inputs go to the first directory, kept between runs; the seeds and
    # the findings saved in the source tree are only read.
    mkdir -p "build/fuzz/corpus/$t"
    echo "Fuzzing $t for ${secs} s"
    dirs=("build/fuzz/corpus/$t" "build/fuzz/seeds/$t")
    [ -d "fuzz/regressions/$t" ] && dirs+=("fuzz/regressions/$t")
    if ! "build/fuzz/${t}_fuzz" "${dirs[@]}" \
        -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -max_len=70000 -print_final_stats=1 \
        -artifact_prefix="build/fuzz/findings/${t}-" >"build/fuzz/$t.log" 2>&1; then
        tail -n 60 "build/fuzz/$t.log" >&2
        failed+=("$t")
    else
        grep -E "stat::number_of_executed_units|Done" "build/fuzz/$t.log" | tail -n 2
    fi
done
if [ ${#failed[@]} -ne 0 ]; then
    echo "Fuzzing found faults in: ${failed[*]} (inputs in build/fuzz/findings/)" >&2
    exit 1
fi
