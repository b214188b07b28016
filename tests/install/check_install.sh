#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks that a Linux desktop finds everything there.
set -euo pipefail
build=$1
prefix=$2
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

status=0
for f in \
    bin/mirevo \
    bin/mirevo-page \
    share/applications/example.zelmora.Mirevo.desktop \
    share/metainfo/example.zelmora.Mirevo.metainfo.xml \
    share/icons/hicolor/scalable/apps/example.zelmora.Mirevo.svg \
    share/mirevo/license.txt \
    share/man/man1/mirevo.1 \
    share/man/man1/mirevo-page.1; do
    if [[ ! -f "$prefix/$f" ]]; then
        echo "missing: $f"
        status=1
    fi
done
# The About window finds the licence relative to the program.
if [[ ! -f "$prefix/bin/../share/mirevo/license.txt" ]]; then
    echo "licence not found relative to the program"
    status=1
fi
if [[ ! -f "$build/bin/license.txt" ]]; then
    echo "licence missing beside the program in the build tree"
    status=1
fi
grep -q 'example.zelmora.Mirevo.desktop' "$prefix/share/metainfo/example.zelmora.Mirevo.metainfo.xml" || {
    echo "metainfo does not launch the installed desktop file"
    status=1
}
# Manual pages that man reads without a warning.
for page in mirevo mirevo-page; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$prefix/share/man/man1/$page.1" 2>&1 >/dev/null)
    if [[ -n $warnings ]]; then
        echo "$page.1: $warnings"
        status=1
    fi
    lexgrog "$prefix/share/man/man1/$page.1" >/dev/null || { echo "$page.1 has no NAME section"; status=1; }
done
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$prefix/share/applications/example.zelmora.Mirevo.desktop" || status=1
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/example.zelmora.Mirevo.metainfo.xml" || status=1
fi
exit $status
