#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what a desktop needs:
# the programs, a valid menu entry that opens wave files, its icon, a valid
# AppStream description, the tips and the user guide where the program looks.
set -eu
build="$1"
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
fail=0
need() {
    if [ ! -e "$prefix/$1" ]; then
        echo "not installed: $1"
        fail=1
    fi
}
need bin/korvi
need share/applications/io.korvi.Korvi.desktop
need share/icons/hicolor/scalable/apps/io.korvi.Korvi.svg
need share/metainfo/io.korvi.Korvi.metainfo.xml
need share/korvi/Korvitips.txt
need share/korvi/help/korvi.hhp
desktop-file-validate "$prefix/share/applications/io.korvi.Korvi.desktop" || fail=1
appstreamcli validate --no-net "$prefix/share/metainfo/io.korvi.Korvi.metainfo.xml" >/dev/null || {
    appstreamcli validate --no-net "$prefix/share/metainfo/io.korvi.Korvi.metainfo.xml"
    fail=1
}
grep -q '^MimeType=.*audio/x-wav;' "$prefix/share/applications/io.korvi.Korvi.desktop" || {
    echo "the menu entry does not open audio/x-wav"
    fail=1
}
grep -q '^Exec=korvi %f$' "$prefix/share/applications/io.korvi.Korvi.desktop" || {
    echo "the menu entry does not hand the file to korvi"
    fail=1
}
# Every page the guide lists is installed, and every page its contents, index
# and links name is one of them.
guide="$prefix/share/korvi/help"
listed=$(sed -n '/^\[FILES\]/,$p' "$guide/korvi.hhp" | grep '\.html$' || true)
for page in $listed; do need "share/korvi/help/$page"; done
for named in $(grep -oh 'value="[^"]*\.html"\|href="[^"#:]*\.html' "$guide"/*.hhc "$guide"/*.hhk "$guide"/*.html |
               sed 's/.*="//; s/"$//' | sort -u); do
    echo "$listed" | grep -qx "$named" || {
        echo "the guide names $named, which korvi.hhp does not list"
        fail=1
    }
done
[ "$fail" -eq 0 ] && echo "installed into a scratch prefix: menu entry, icon, AppStream, tips and guide in place"
exit "$fail"
