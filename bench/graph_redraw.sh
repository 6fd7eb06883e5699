#!/usr/bin/env bash
# The drawn graphs: a paragraphic node drag step and one analyzer frame at
# 4096 bands, each recomputed and drawn into a bitmap; mean and max per step.
# Needs the desktop build and a display (an Xvfb of its own when none is set).
. "$(dirname "$0")/common.sh"
GUI_BUILD="${BENCH_GUI_BUILD:-$KORVI_ROOT/build/bench-gui}"
cmake -S "$KORVI_ROOT" -B "$GUI_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVI_BUILD_GUI=ON \
    -DKORVI_BUILD_TESTS=OFF >/dev/null
ninja -C "$GUI_BUILD" korvi_gui >/dev/null
prog="$BENCH_DIR/graph_redraw"
libs=("$GUI_BUILD/libkorvi_gui.a")
for l in commands operations restoration effects formats edits document view audio engine presets wavefile graphs dsp platform; do
    if [ -f "$GUI_BUILD/libkorvi_$l.a" ]; then libs+=("$GUI_BUILD/libkorvi_$l.a"); fi
done
# shellcheck disable=SC2046
g++ -std=c++20 -O2 -ffp-contract=off -I"$KORVI_ROOT/src" $(wx-config --cxxflags core,base) \
    "$KORVI_ROOT/bench/graph_redraw.cpp" -o "$prog" \
    -Wl,--start-group "${libs[@]}" -Wl,--end-group \
    $(wx-config --libs core,base) $(pkg-config --libs portaudio-2.0 sndfile soxr) -pthread
if [ -n "${DISPLAY:-}" ]; then
    "$prog" "${1:-500}"
else
    xvfb-run -a "$prog" "${1:-500}"
fi
