#!/usr/bin/env bash
# File-level edits on a 600 MB stereo file against cp (and sox for reverse):
# copy of the whole file, cut of the first minute, reverse; peak memory of each.
. "$(dirname "$0")/common.sh"
command -v bc >/dev/null && [ -x /usr/bin/time ] || { echo "needs bc and time (apt-get install bc time)"; exit 1; }
bench_build
export XDG_CACHE_HOME="$BENCH_DIR/cache"
in="$BENCH_DIR/in.wav"
# 57 minutes of 44.1 kHz stereo: about 603 MB.
bench_make_input "$in" 57
size=$(stat -c %s "$in")
minute=10584000
echo "input: $in ($size bytes)"


out="$BENCH_DIR/out.wav"
work="$BENCH_DIR/work.wav"
rest="$BENCH_DIR/rest.bin"
head -c $((size - minute)) "$in" >"$rest"

t_cp=$(bench_time --prepare "rm -f '$out'" cp "$in" "$out")
t_copy=$(bench_time --prepare "rm -f '$out'" "$KORVI_BATCH" edit copy "$in" 0 0 "$out")
cmp "$in" "$out" || { echo "copy differs"; exit 1; }
m_copy=$(rm -f "$out"; bench_peak_kb "$KORVI_BATCH" edit copy "$in" 0 0 "$out")

t_cp_rest=$(bench_time --prepare "rm -f '$out'" cp "$rest" "$out")
t_cut=$(bench_time --prepare "cp '$in' '$work'" "$KORVI_BATCH" edit cut "$work" 0 "$minute")
[ "$(stat -c %s "$work")" = $((size - minute)) ] || { echo "cut has the wrong length"; exit 1; }
m_cut=$(cp "$in" "$work"; bench_peak_kb "$KORVI_BATCH" edit cut "$work" 0 "$minute")
rm -f "$work" "$rest"

t_rev=$(bench_time --prepare "rm -f '$out'" "$KORVI_BATCH" edit reverse "$in" 0 0 "$out")
m_rev=$(rm -f "$out"; bench_peak_kb "$KORVI_BATCH" edit reverse "$in" 0 0 "$out")
t_sox=$(bench_time --prepare "rm -f '$BENCH_DIR/sox.wav'" sox "$in" "$BENCH_DIR/sox.wav" reverse)
rm -f "$BENCH_DIR/sox.wav" "$out"

echo "cp whole file:          ${t_cp} s"
echo "edit copy whole file:   ${t_copy} s  ratio $(bench_ratio "$t_copy" "$t_cp") (target <= 2)   peak ${m_copy} kB"
echo "cp of the remaining data: ${t_cp_rest} s"
echo "edit cut first minute:  ${t_cut} s  ratio $(bench_ratio "$t_cut" "$t_cp_rest") (target <= 2.5) peak ${m_cut} kB"
echo "edit reverse:           ${t_rev} s  ratio to cp $(bench_ratio "$t_rev" "$t_cp") (target <= 2.5), to sox reverse ${t_sox} s $(bench_ratio "$t_rev" "$t_sox") (target <= 0.5)   peak ${m_rev} kB"
echo "peak memory target: < 16384 kB each"
