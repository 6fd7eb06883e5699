#!/usr/bin/env bash
# What crash safety costs the in-place edits: korvi-batch built from this tree
# against one built without it (OLD_BATCH), on the same stereo input of
# MINUTES minutes (60 by default). Best wall time of three runs each; the
# page cache is flushed (sync) before every run, and the runs end with their
# own flushes included.
#   bench/crash_safety.sh OLD_BATCH [MINUTES]
# NEW_BATCH names the new binary instead of building one.
. "$(dirname "$0")/common.sh"
old="${1:?usage: crash_safety.sh OLD_BATCH [MINUTES]}"
minutes="${2:-60}"
command -v bc >/dev/null && command -v sox >/dev/null || { echo "needs bc and sox"; exit 1; }
if [ -n "${NEW_BATCH:-}" ]; then KORVI_BATCH="$NEW_BATCH"; export KORVI_CONFIG_DIR="$BENCH_DIR/config"; else bench_build; fi
new="$KORVI_BATCH"
export XDG_CACHE_HOME="$BENCH_DIR/cache"
mkdir -p "$XDG_CACHE_HOME"

in="$BENCH_DIR/in.wav"
bench_make_input "$in" "$minutes"
one="$BENCH_DIR/one.wav"
bench_make_input "$one" 1
work="$BENCH_DIR/work.wav"
bytes=$(($(stat -c %s "$in") - 44))
minute=10584000
echo "input: $minutes minutes of 44.1 kHz stereo ($bytes data bytes)"

# Two figures per edit: until the command returns, and until its data is on
# disk too (a sync after it, timed): the old edits leave their writes in the
# page cache, the new ones flush what the power-cut promise needs, so the
# second figure compares like with like. Edits that keep the bytes they
# overwrite (gain, sync runs) write them to disk as well; on a machine whose
# disk is busy with other work both figures move by tens of percent.
synced() { "$@"; sync; }
row() {
    local name="$1" limit="$2"; shift 2
    local t_old t_new s_old s_new
    t_old=$(bench_time --prepare "cp '$in' '$work'" "$old" "$@")
    t_new=$(bench_time --prepare "cp '$in' '$work'" "$new" "$@")
    s_old=$(bench_time --prepare "cp '$in' '$work'" synced "$old" "$@")
    s_new=$(bench_time --prepare "cp '$in' '$work'" synced "$new" "$@")
    printf '%-34s returns: old %6s s new %6s s ratio %s | on disk: old %6s s new %6s s ratio %s (limit %s)\n' \
        "$name" "$t_old" "$t_new" "$(bench_ratio "$t_new" "$t_old")" "$s_old" "$s_new" \
        "$(bench_ratio "$s_new" "$s_old")" "$limit"
}
row "cut of the first minute" 1.10 edit cut "$work" 0 "$minute"
row "cut of one frame in the middle" 1.10 edit cut "$work" $((bytes / 2 - bytes / 2 % 4)) $((bytes / 2 - bytes / 2 % 4 + 4))
row "insert of one minute at the start" 1.10 edit insert "$work" 0 "$one"
row "gain of the whole file" 1.5 edit gain "$work" 0 0 0.5 0.5 1
row "mix of one minute at the start" 1.5 edit mix "$one" "$work" 0 50 50
row "sync run over the whole file" 1.5 apply lowpass --bypass --sync "$in" "$work"
rm -f "$work"
