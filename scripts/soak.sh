#!/usr/bin/env bash
# Random edits, undos, sync and non-sync runs, cancels and kills on random
# small files for MINUTES minutes, checking every file after every step
# (tests/reliability/soak_test.cpp). Uses the test build scripts/test.sh made
# (KORVI_SOAK_BUILD names another). Prints the seed; KORVI_SOAK_SEED=N repeats it.
#   scripts/soak.sh MINUTES
set -euo pipefail
cd "$(dirname "$0")/.."
minutes="${1:?usage: scripts/soak.sh MINUTES}"
build="${KORVI_SOAK_BUILD:-build/test}"
bin="$build/tests/test_reliability"
[ -x "$bin" ] || { echo "no $bin: build the tests first (scripts/test.sh)" >&2; exit 1; }
KORVI_SOAK_SECONDS=$((minutes * 60)) "$bin" --gtest_filter='Soak.*' --gtest_brief=1 2>&1 | grep -v '^An interrupted'
