#!/usr/bin/env bash
# Every apply operation and file edit of korvi-batch at two revisions, on the
# same input in the same run: instructions executed (callgrind, repeatable
# whatever else the machine does) and the best wall time of three runs.
#   bench/compare_revisions.sh OLD_REVISION [SECONDS_OF_INPUT]
# The new side is the working tree.
. "$(dirname "$0")/common.sh"
old_rev="${1:?usage: compare_revisions.sh OLD_REVISION [SECONDS]}"
seconds="${2:-20}"
command -v valgrind >/dev/null || { echo "needs valgrind"; exit 1; }
command -v bc >/dev/null || { echo "needs bc"; exit 1; }

bench_build
new_batch="$KORVI_BATCH"
old_tree="$BENCH_DIR/old-tree"
git -C "$KORVI_ROOT" worktree add -q --detach "$old_tree" "$old_rev"
trap 'git -C "$KORVI_ROOT" worktree remove --force "$old_tree"; rm -rf "$BENCH_DIR"' EXIT
cmake -S "$old_tree" -B "$old_tree/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVI_BUILD_GUI=OFF \
    -DKORVI_BUILD_TESTS=OFF >/dev/null
ninja -C "$old_tree/build" korvi-batch >/dev/null
old_batch="$old_tree/build/korvi-batch"

in="$BENCH_DIR/in.wav"
sox -n -r 44100 -c 2 -b 16 "$in" synth "$seconds" pinknoise vol 0.25 2>/dev/null
work="$BENCH_DIR/work.wav"
out="$BENCH_DIR/out.wav"
bytes=$(($(stat -c %s "$in") - 44))
half=$((bytes / 2 - bytes / 2 % 4))
echo "input: $seconds s of 44.1 kHz stereo pink noise; old $old_rev, new $(git -C "$KORVI_ROOT" rev-parse --short HEAD)+tree"

# Instructions of one command.
instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

# One case: NAME PREPARE-TEXT then the command with @BATCH@ for the binary.
compare() {
    local name="$1" prepare="$2"
    shift 2
    local line="" side
    for side in old new; do
        local batch
        [ "$side" = old ] && batch="$old_batch" || batch="$new_batch"
        local cmd=()
        for a in "$@"; do cmd+=("${a//@BATCH@/$batch}"); done
        eval "$prepare"
        local n
        n=$(instructions "${cmd[@]}")
        local t
        t=$(bench_time --prepare "$prepare" "${cmd[@]}")
        line+=$(printf ' %14s %7s s' "$n" "$t")
        eval "n_$side=$n"
    done
    printf '%-16s%s  %+.2f%%\n' "$name" "$line" "$(echo "($n_new - $n_old) * 100 / $n_old" | bc -l)"
}

printf '%-16s %14s %9s %14s %9s  %s\n' case "old instr" "old time" "new instr" "new time" "instr change"
for op in passthrough graphic-eq dynamics paragraphic-eq lowpass highpass bandpass notch averaging median \
    mmsqerr harmonic-reject change-speed reverb valve; do
    compare "$op" "rm -f '$out'" @BATCH@ apply "$op" --yes "$in" "$out"
done
compare convert "rm -f '$out'" @BATCH@ apply convert --yes "$in" "$out"
compare mark-silence ":" @BATCH@ apply mark-silence --values 0,100 "$in"
compare "edit copy" "rm -f '$out'" @BATCH@ edit copy "$in" 0 0 "$out"
compare "edit cut" "cp '$in' '$work'" @BATCH@ edit cut "$work" 0 "$half"
compare "edit insert" "cp '$in' '$work'" @BATCH@ edit insert "$work" "$half" "$in"
compare "edit mix" "cp '$in' '$work'" @BATCH@ edit mix "$in" "$work" 0 50 50
compare "edit reverse" "rm -f '$out'" @BATCH@ edit reverse "$in" 0 0 "$out"
compare "edit gain" "cp '$in' '$work'" @BATCH@ edit gain "$work" 0 "$bytes" 1 0.5 1
compare "edit normalize" "cp '$in' '$work'" @BATCH@ edit --yes normalize "$work"
