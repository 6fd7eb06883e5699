#!/usr/bin/env bash
# Importing a long 24-bit 96 kHz stereo FLAC to a 44.1 kHz 16-bit working copy
# with korvi-batch import, beside SoX doing the same conversion (with dither)
# in the same run. The length is 60 minutes unless given: bench/import.sh 5.
. "$(dirname "$0")/common.sh"
minutes="${1:-60}"
command -v bc >/dev/null && [ -x /usr/bin/time ] || { echo "needs bc and time (apt-get install bc time)"; exit 1; }
command -v sox >/dev/null || { echo "needs sox"; exit 1; }
bench_build
in="$BENCH_DIR/in.flac"
# A transfer's kind of content: tones and noise at a modest level.
sox -D -n -r 96000 -b 24 -c 2 "$in" synth "$((minutes * 60))" sine 997 sine 3001 \
    synth "$((minutes * 60))" pinknoise amod 0.3 vol 0.3 2>/dev/null
echo "input: $minutes min 24-bit 96 kHz stereo FLAC, $(stat -c %s "$in") bytes"
sync

t_korvi=$(bench_time "$KORVI_BATCH" import --yes "$in" "$BENCH_DIR/korvi.wav" --rate 44100)
t_sox=$(bench_time sox "$in" -b 16 -r 44100 "$BENCH_DIR/sox.wav" dither)
peak=$(bench_peak_kb "$KORVI_BATCH" import --yes "$in" "$BENCH_DIR/korvi.wav" --rate 44100)
"$KORVI_BATCH" info "$BENCH_DIR/korvi.wav"
printf 'korvi-batch import --rate 44100   %8s s   peak %s kB\n' "$t_korvi" "$peak"
printf 'sox -b 16 -r 44100 ... dither     %8s s\n' "$t_sox"
printf 'ratio korvi / sox: %s (target <= 1)\n' "$(bench_ratio "$t_korvi" "$t_sox")"
