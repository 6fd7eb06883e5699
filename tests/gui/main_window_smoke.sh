#!/usr/bin/env bash
# Starts the desktop program under the test X server, checks that its main
# window appears with its title, saves a screenshot, and checks that it closes
# cleanly. Exit 77 (skipped) without a display.
set -u
korvi="$1"
shots="$2"
if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
    echo "no X display: skipped"
    exit 77
fi
mkdir -p "$shots"
export KORVI_CONFIG_DIR
KORVI_CONFIG_DIR=$(mktemp -d)
trap 'rm -rf "$KORVI_CONFIG_DIR"' EXIT

"$korvi" --quit-after-ms 10000 &
pid=$!
found=""
# A loaded machine (sanitizers, two cores) can take seconds to show the window.
for _ in $(seq 1 100); do
    if xwininfo -name Korvi >/dev/null 2>&1; then
        found=1
        break
    fi
    sleep 0.1
done
if [ -z "$found" ]; then
    echo "the main window titled Korvi did not appear"
    kill "$pid" 2>/dev/null
    exit 1
fi
sleep 0.5
import -window root "$shots/main_window.png" || echo "screenshot failed (not fatal)"
wait "$pid"
rc=$?
if [ "$rc" -ne 0 ]; then
    echo "korvi exited with $rc"
    exit 1
fi
# The placement is kept on close and used at the next start.
if ! grep -Eq '^WindowPos=([-0-9]+,){9}[-0-9]+$' "$KORVI_CONFIG_DIR/korvi.ini"; then
    echo "no WindowPos of ten numbers was saved"
    exit 1
fi
sed -i 's/^WindowPos=.*/WindowPos=0,1,-1,-1,-1,-1,40,30,840,630/' "$KORVI_CONFIG_DIR/korvi.ini"
"$korvi" --quit-after-ms 10000 &
pid=$!
size=""
for _ in $(seq 1 100); do
    size=$(xwininfo -name Korvi 2>/dev/null | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {if (w) print w "x" h}')
    [ -n "$size" ] && break
    sleep 0.1
done
wait "$pid"
if [ "$size" != "800x600" ]; then
    echo "the stored placement was not used: window is $size, expected 800x600"
    exit 1
fi
echo "main window shown and closed cleanly, placement kept; screenshot in $shots/main_window.png"
