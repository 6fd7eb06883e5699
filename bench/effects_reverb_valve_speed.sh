#!/usr/bin/env bash
# Reverb, change speed and the valve amplifier on a 10-minute 44.1 kHz stereo
# file, side by side with the nearest sox effect (and the valve with the
# graphic equalizer, another per-sample filter chain of this program).
. "$(dirname "$0")/common.sh"
bench_setup


line() {  # name korvi-seconds peer-name peer-seconds target peak-kB
    printf '%-28s %8s s   %-22s %8s s   ratio %s %s   peak %s kB\n' "$1" "$2" "$3" "$4" \
        "$(bench_ratio "$2" "$4")" "$5" "$6"
}

# Large room, Bright, Decay 55, Early Level 50, Output Mix 50.
t_rev=$(bench_time bench_apply reverb --values 50,55,2,0,50)
t_sox_rev=$(bench_time sox "$in" "$BENCH_DIR/sox.wav" reverb)
p_rev=$(bench_apply_peak reverb --values 50,55,2,0,50)
line "korvi reverb (Large)" "$t_rev" "sox reverb" "$t_sox_rev" "(target <= 0.5)" "$p_rev"

# 10 % faster, constant.
t_spd=$(bench_time bench_apply change-speed --values 1000,1000,0,250,0,750,0,2)
t_sox_spd=$(bench_time sox "$in" "$BENCH_DIR/sox.wav" speed 1.1)
p_spd=$(bench_apply_peak change-speed --values 1000,1000,0,250,0,750,0,2)
line "korvi change-speed +10%" "$t_spd" "sox speed 1.1" "$t_sox_spd" "(target <= 0.5)" "$p_spd"

# Opening values of the valve with Advanced Controls on.
t_vlv=$(bench_time bench_apply valve --values 75,25,50,50,0,0)
p_vlv=$(bench_apply_peak valve --values 75,25,50,50,0,0)
usage=$("$KORVI_BATCH" 2>&1 || true)
if [[ " $usage " == *" graphic-eq "* ]]; then
    t_geq=$(bench_time bench_apply graphic-eq)
    line "korvi valve" "$t_vlv" "korvi graphic-eq" "$t_geq" "" "$p_vlv"
else
    printf '%-28s %8s s   peak %s kB\n' "korvi valve" "$t_vlv" "$p_vlv"
fi
echo "peak memory target: < 16384 kB each"
