#!/usr/bin/env bash
# Reverb, change speed and the valve amplifier on a 10-minute 44.1 kHz stereo
# file, side by side with the nearest sox effect (and the valve with the
# graphic equalizer, another per-sample filter chain of this program).
. "$(dirname "$0")/common.sh"
command -v bc >/dev/null && [ -x /usr/bin/time ] || { echo "needs bc and time (apt-get install bc time)"; exit 1; }
command -v sox >/dev/null || { echo "needs sox"; exit 1; }
bench_build
in="$BENCH_DIR/in.wav"
bench_make_input "$in" 10
echo "input: $in ($(stat -c %s "$in") bytes, 10 min 44.1 kHz stereo)"
sync

run() { "$KORVI_BATCH" apply "$@" --yes "$in" "$BENCH_DIR/out.wav"; }
# /usr/bin/time needs the program itself, not the shell function.
peak() { bench_peak_kb "$KORVI_BATCH" apply "$@" --yes "$in" "$BENCH_DIR/out.wav"; }

line() {  # name korvi-seconds peer-name peer-seconds target peak-kB
    printf '%-28s %8s s   %-22s %8s s   ratio %s %s   peak %s kB\n' "$1" "$2" "$3" "$4" \
        "$(bench_ratio "$2" "$4")" "$5" "$6"
}

# Large room, Bright, Decay 55, Early Level 50, Output Mix 50.
t_rev=$(bench_time run reverb --values 50,55,2,0,50)
t_sox_rev=$(bench_time sox "$in" "$BENCH_DIR/sox.wav" reverb)
p_rev=$(peak reverb --values 50,55,2,0,50)
line "korvi reverb (Large)" "$t_rev" "sox reverb" "$t_sox_rev" "(target <= 0.5)" "$p_rev"

# 10 % faster, constant.
t_spd=$(bench_time run change-speed --values 1000,1000)
t_sox_spd=$(bench_time sox "$in" "$BENCH_DIR/sox.wav" speed 1.1)
p_spd=$(peak change-speed --values 1000,1000)
line "korvi change-speed +10%" "$t_spd" "sox speed 1.1" "$t_sox_spd" "(target <= 0.5)" "$p_spd"

# Opening values of the valve with Advanced Controls on.
t_vlv=$(bench_time run valve --values 75,25,50,50,0,0)
p_vlv=$(peak valve --values 75,25,50,50,0,0)
usage=$("$KORVI_BATCH" 2>&1 || true)
if [[ " $usage " == *" graphic-eq "* ]]; then
    t_geq=$(bench_time run graphic-eq)
    line "korvi valve" "$t_vlv" "korvi graphic-eq" "$t_geq" "" "$p_vlv"
else
    printf '%-28s %8s s   peak %s kB\n' "korvi valve" "$t_vlv" "$p_vlv"
fi
echo "peak memory target: < 16384 kB each"
