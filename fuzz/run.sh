#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer and runs each for a bounded time.
# Not part of the default test run. Usage: fuzz/run.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
korvi_install clang libclang-rt-14-dev $KORVI_BUILD_PACKAGES
secs="${1:-60}"
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVI_FUZZ=ON \
    -DKORVI_BUILD_GUI=OFF -DKORVI_BUILD_TESTS=OFF >/dev/null
ninja -C build/fuzz wave_open_fuzz
mkdir -p build/fuzz/corpus
# Seed with a few real files.
sox -n -r 8000 -c 1 -b 16 build/fuzz/corpus/mono.wav synth 0.01 sine 440 2>/dev/null || true
sox -n -r 8000 -c 2 -b 16 build/fuzz/corpus/stereo.wav synth 0.01 sine 440 2>/dev/null || true
build/fuzz/wave_open_fuzz build/fuzz/corpus -max_total_time="$secs" -timeout=5 -rss_limit_mb=2048 -max_len=70000
