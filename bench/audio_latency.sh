#!/usr/bin/env bash
# Preview latency with "PreRollBuffs" 7 through the virtual device at real-time
# pace, and underruns counted by the PortAudio backend while korvi-batch plays a
# long file (10 minutes unless given) with the other core kept busy.
. "$(dirname "$0")/common.sh"
. "$KORVI_ROOT/scripts/common.sh"
minutes="${1:-10}"
bench_build
ninja -C "$BENCH_BUILD" korvi_audio >/dev/null
libs=()
for l in audio engine presets wavefile platform; do libs+=("$BENCH_BUILD/libkorvi_$l.a"); done
latency="$BENCH_DIR/audio_latency"
# shellcheck disable=SC2046
g++ -std=c++20 -O2 -ffp-contract=off -I"$KORVI_ROOT/src" $(wx-config --cxxflags base) \
    "$KORVI_ROOT/bench/audio_latency.cpp" -o "$latency" \
    -Wl,--start-group "${libs[@]}" -Wl,--end-group \
    $(wx-config --libs base) $(pkg-config --libs portaudio-2.0) -pthread
"$latency" 8

trap 'korvi_stop_services; [ -n "${busy:-}" ] && kill "$busy" 2>/dev/null; rm -rf "$BENCH_DIR"' EXIT
korvi_start_pulse
in="$BENCH_DIR/long.wav"
sox -n -r 44100 -c 2 -b 16 "$in" synth "$((minutes * 60))" sine 1000 vol 0.25 2>/dev/null
(while :; do :; done) &
busy=$!
echo "playing $minutes min of 44.1 kHz stereo through PortAudio, one core busy"
"$KORVI_BATCH" play "$in" 2>&1 | grep -E '^played=' || true
kill "$busy"
busy=""
