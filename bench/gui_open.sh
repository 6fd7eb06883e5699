#!/bin/sh
# Opens a 60-minute stereo 44.1 kHz file in the desktop program under a
# private X server (1920 pixels wide) and prints how long the open took until
# the waveform was painted, and what a repaint after a zoom costs.
# Usage: bench/gui_open.sh [build directory]   (default build/dev)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/dev}
korvi=$build/korvi
[ -x "$korvi" ] || { echo "build korvi first: ninja -C $build korvi" >&2; exit 1; }
work=$(mktemp -d)
xvfb_pid=
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

echo "making a 60-minute stereo file..."
sox -n -r 44100 -c 2 -b 16 "$work/hour.wav" synth 3600 pinknoise vol 0.3
ls -l "$work/hour.wav" | awk '{print "  " $5 " bytes"}'

Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(tr -d '\n' <"$work/display")"
mkdir -p "$work/config" "$work/cache"
export KORVI_CONFIG_DIR="$work/config" XDG_CACHE_HOME="$work/cache"

# The file system cache is warm after sox wrote the file; a cold open is
# dominated by the disk, which this does not try to measure.
for run in 1 2 3; do
    echo "run $run:"
    "$korvi" --bench-open "$work/hour.wav" 2>/dev/null | sed 's/^/  /'
done
