#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer,
# starts a private X server and a PulseAudio null sink, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh

korvi_install $KORVI_BUILD_PACKAGES $KORVI_TEST_PACKAGES $KORVI_FUZZ_PACKAGES

jobs=$(nproc)
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVI_SANITIZE=ON >/dev/null
ninja -C build/test -j"$jobs"
# Data races between the program and its threads (the audio devices', and the
# one that keeps what an in-place edit overwrites), built with ThreadSanitizer.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVI_TSAN=ON -DKORVI_BUILD_GUI=OFF >/dev/null
ninja -C build/tsan -j"$jobs" test_audio test_wavefile
# The audio tests leave this behind when they really reached the sound server.
rm -f build/test/audio_real_device.ran build/tsan/audio_real_device.ran
# And the GUI tests this one when they really reached the X server.
rm -f build/test/gui_display.ran

trap korvi_stop_services EXIT
korvi_start_xvfb
korvi_start_pulse

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
echo "Audio and edit-record tests under ThreadSanitizer"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/audio/tsan.supp" \
    build/tsan/tests/test_audio --gtest_brief=1
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" build/tsan/tests/test_wavefile --gtest_brief=1 --gtest_filter='EditIntent.*'

# A few seconds of fuzzing per reader of outside bytes; any finding fails the run.
echo "Fuzz targets under libFuzzer"
fuzz/run.sh "${KORVI_FUZZ_SECONDS:-5}"

# Everything, with the sanitizers (its summary closes the run).
ctest --test-dir build/test --output-on-failure -j"$jobs" --timeout 600

# A minute of random edits, undos, runs, cancels and kills, every file checked after each step.
scripts/soak.sh 1

if [ "${CI:-}" = true ]; then
    for dir in build/test build/tsan; do
        if [ ! -f "$dir/audio_real_device.ran" ]; then
            echo "No audio test reached the sound server in $dir: they all skipped" >&2
            exit 1
        fi
    done
    if [ ! -f build/test/gui_display.ran ]; then
        echo "No GUI test reached an X display: they all skipped" >&2
        exit 1
    fi
fi
