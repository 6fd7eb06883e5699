#!/usr/bin/env bash
# From a dialog's slider move during a looping preview to the first changed
# sample reaching the device, beside its bound (the queued buffers plus one block).
. "$(dirname "$0")/common.sh"
bench_build
ninja -C "$BENCH_BUILD" korvi_commands korvi_operations >/dev/null
prog="$BENCH_DIR/dialog_preview_latency"
libs=()
for l in commands operations restoration effects edits document view audio engine presets wavefile graphs platform; do
    libs+=("$BENCH_BUILD/libkorvi_$l.a")
done
# shellcheck disable=SC2046
g++ -std=c++20 -O2 -ffp-contract=off -I"$KORVI_ROOT/src" $(wx-config --cxxflags base) \
    "$KORVI_ROOT/bench/dialog_preview_latency.cpp" -o "$prog" \
    -Wl,--start-group "${libs[@]}" -Wl,--end-group \
    $(wx-config --libs base) $(pkg-config --libs portaudio-2.0) -pthread
"$prog" "${1:-10}"
