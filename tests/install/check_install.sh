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
    share/mirevo/license.txt; do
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
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$prefix/share/applications/example.zelmora.Mirevo.desktop" || status=1
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/example.zelmora.Mirevo.metainfo.xml" || status=1
fi
exit $status
