#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks korvi-batch there: the
# program, its manual page where man finds it, and the presets that come with
# Korvi found by the installed program.
set -eu
build="$1"
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
fail=0
for f in bin/korvi-batch share/man/man1/korvi-batch.1 share/korvi/factory-presets.ini; do
    [ -e "$prefix/$f" ] || { echo "not installed: $f"; fail=1; }
done
MANPATH="$prefix/share/man" MANWIDTH=80 man korvi-batch 2>/dev/null | grep -q "EXIT STATUS" || {
    echo "man korvi-batch does not show the installed page"
    fail=1
}
config=$(mktemp -d)
trap 'rm -rf "$prefix" "$config"' EXIT
KORVI_CONFIG_DIR="$config" "$prefix/bin/korvi-batch" presets list highpass | grep -q "^Rumble	(comes with Korvi)$" || {
    echo "the installed korvi-batch does not find its presets"
    fail=1
}
[ "$fail" -eq 0 ] && echo "korvi-batch, its manual page and its presets installed and found"
exit "$fail"
