#!/usr/bin/env bash
# Installs what is missing, builds in Release and starts Korvi (optionally on a file).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
. scripts/common.sh

korvi_install $KORVI_BUILD_PACKAGES pulseaudio libasound2-plugins
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVI_BUILD_TESTS=OFF >/dev/null
ninja -C build/release korvi korvi-batch
# korvi-batch, its manual page and the presets that come with Korvi where a
# shell and man find them (the prefix is CMake's default, /usr/local).
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo cmake --install build/release >/dev/null
exec "$here/build/release/korvi" "$@"
