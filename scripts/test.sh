#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer,
# starts a private X server and a PulseAudio null sink, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh

korvi_install $KORVI_BUILD_PACKAGES $KORVI_TEST_PACKAGES

jobs=$(nproc)
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVI_SANITIZE=ON >/dev/null
ninja -C build/test -j"$jobs"

trap korvi_stop_services EXIT
korvi_start_xvfb
korvi_start_pulse

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
ctest --test-dir build/test --output-on-failure -j"$jobs" --timeout 600
