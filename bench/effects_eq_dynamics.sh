#!/usr/bin/env bash
# The graphic equalizer, the dynamics processor and a stereo-to-mono conversion
# on a 10-minute 44.1 kHz stereo file, side by side with the comparable sox
# effects, with the peak memory of each korvi-batch run.
. "$(dirname "$0")/common.sh"
bench_setup


line() {  # name korvi-seconds peer-name peer-seconds peak-kB
    printf '%-30s %8s s   %-30s %8s s   ratio %s (target <= 0.5)   peak %s kB\n' "$1" "$2" "$3" "$4" \
        "$(bench_ratio "$2" "$4")" "$5"
}

# Every band moved off neutral, so all ten filters work; sox gets ten one-octave
# peaking bands at the same centres with comparable gains.
eq_values=30,70,35,65,40,60,45,55,30,70,50
sox_eq=()
gains=(4.8 -3.8 3.6 -2.9 2.4 -1.9 1.2 -1.0 4.8 -3.8)
fc=31.25
for g in "${gains[@]}"; do
    sox_eq+=(equalizer "$fc" 1o "$g")
    fc=$(echo "$fc * 2" | bc -l)
done
t_geq=$(bench_time bench_apply graphic-eq --values "$eq_values")
t_sox_geq=$(bench_time sox "$in" "$BENCH_DIR/sox.wav" "${sox_eq[@]}")
p_geq=$(bench_apply_peak graphic-eq --values "$eq_values")
line "korvi graphic-eq (10 bands)" "$t_geq" "sox equalizer x10 (1 octave)" "$t_sox_geq" "$p_geq"

# Threshold -10 dB, 3:1, attack 1 ms, release 3 s (the dialog's opening values).
t_dyn=$(bench_time bench_apply dynamics --values -100,300,30,10,0,0,0,-20,30,0)
t_sox_dyn=$(bench_time sox "$in" "$BENCH_DIR/sox.wav" compand 0.001,3 -90,-90,-10,-10,0,-6.67)
p_dyn=$(bench_apply_peak dynamics --values -100,300,30,10,0,0,0,-20,30,0)
line "korvi dynamics (3:1 at -10 dB)" "$t_dyn" "sox compand (3:1 at -10 dB)" "$t_sox_dyn" "$p_dyn"

# Mono (L+R) at 0.0 dB per channel.
t_cnv=$(bench_time bench_apply convert --values 0,0,2)
t_sox_cnv=$(bench_time sox "$in" "$BENCH_DIR/sox.wav" remix 1,2)
p_cnv=$(bench_apply_peak convert --values 0,0,2)
line "korvi convert (L+R)" "$t_cnv" "sox remix 1,2" "$t_sox_cnv" "$p_cnv"
echo "peak memory target: < 16384 kB each"
