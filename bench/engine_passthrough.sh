#!/usr/bin/env bash
# The engine's own cost: a run that writes back what it reads, against cp of
# the same file on the same disk.
. "$(dirname "$0")/common.sh"
bench_setup
t_cp=$(bench_time cp "$in" "$BENCH_DIR/cp.wav")
# cp copies inside the kernel (copy_file_range); dd is a plain 8192-byte read/write loop.
t_dd=$(bench_time dd if="$in" of="$BENCH_DIR/dd.wav" bs=8192)
t_run=$(bench_time "$KORVI_BATCH" apply passthrough --yes "$in" "$BENCH_DIR/out.wav")
cmp <(tail -c +45 "$in") <(tail -c +45 "$BENCH_DIR/out.wav") || { echo "output differs from input"; exit 1; }
peak=$(bench_peak_kb "$KORVI_BATCH" apply passthrough --yes "$in" "$BENCH_DIR/out.wav")
echo "cp:                    ${t_cp} s"
echo "dd bs=8192:            ${t_dd} s"
echo "korvi-batch passthrough: ${t_run} s  ratio $(bench_ratio "$t_run" "$t_cp") to cp (target <= 3), $(bench_ratio "$t_run" "$t_dd") to dd"
echo "peak memory:           ${peak} kB (target < 16384)"
