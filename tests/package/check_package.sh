#!/usr/bin/env bash
# The Debian package as a user gets it: built and checked by lintian (scripts/package), its files as expected,
# its dependencies covering the Qt libraries the programs link, installed into a scratch root, both programs run
# from there, and removed again without a trace.
#   check_package.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source_dir=$(cd "$1" && pwd)
work=$2
here=$(cd "$(dirname "$0")" && pwd)
fail() {
    echo "check_package: $*" >&2
    exit 1
}

"$source_dir/scripts/package"
out=$source_dir/build/package
version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)
arch=$(dpkg --print-architecture)
deb=$out/mirevo_${version}_${arch}.deb
[[ -f $deb ]] || fail "no $deb"
[[ -f $out/mirevo-dbgsym_${version}_${arch}.deb ]] || fail "no -dbgsym package beside $deb"

# The files, and nothing of the test tree or the build.
diff -u "$here/expected-files.txt" <(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./|/|; s|/$||' | grep -Ev '^/?$' | LC_ALL=C sort) ||
    fail "the package holds other files than expected"

rm -rf "$work"
mkdir -p "$work/root/var/lib/dpkg/info" "$work/root/var/lib/dpkg/updates" "$work/root/var/log"
touch "$work/root/var/lib/dpkg/status"
root=$work/root
dpkg-deb -x "$deb" "$work/unpacked"

# Every Qt library the programs link is a dependency (shlibs), and so is what they load as plugins.
depends=$(dpkg-deb -f "$deb" Depends)
for program in mirevo mirevo-page; do
    for library in $(readelf -d "$work/unpacked/usr/bin/$program" | sed -n 's/.*Shared library: \[\(libQt6[^]]*\)\].*/\1/p'); do
        owner=$(dpkg -S "*/$library" | head -n1 | cut -d: -f1)
        [[ -n $owner ]] || fail "no package holds $library"
        grep -Eq "(^|, )$owner( |,|$)" <<<"$depends" || fail "$program links $library of $owner, which Depends lacks: $depends"
    done
done
grep -Eq "(^|, )qt6-image-formats-plugins(,|$| )" <<<"$depends" || fail "Depends lacks the image format plugins: $depends"

# Stripped, with no path of the build machine inside.
for program in mirevo mirevo-page; do
    file=$work/unpacked/usr/bin/$program
    if readelf -S "$file" | grep -q '\.debug_info'; then fail "$program is not stripped"; fi
    if strings -a "$file" | grep -F -e "$source_dir" -e "$out"; then fail "$program holds a build path"; fi
done

# Installed into the scratch root; the dependencies are this machine's own.
in_root() {
    dpkg --root="$root" --force-not-root --force-depends --log=/dev/null "$@" >"$work/dpkg.log" 2>&1 ||
        { cat "$work/dpkg.log" >&2; fail "dpkg $* failed"; }
}
in_root -i "$deb"
installed=$(dpkg --root="$root" -s mirevo | sed -n 's/^Version: //p')
[[ $installed == "$version" ]] || fail "installed version '$installed', not $version"

export QT_QPA_PLATFORM=offscreen
# The program's version block and the package agree (2.0.0.0 is 2.0).
program_version=$("$root/usr/bin/mirevo-page" --version)
upstream=${version%-*}
[[ $program_version =~ ^mirevo-page\ \(Mirevo\)\ ${upstream//./\\.}(\.0)*$ ]] ||
    fail "mirevo-page --version says '$program_version' for package $version"
mkdir -p "$work/photos/b"
# A 1x1 PNG and a 2x1 GIF, written byte by byte.
printf '\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1f\x15\xc4\x89\0\0\0\rIDATx\x9cc\xf8\xff\xff?\0\x05\xfe\x02\xfe\xa7\x35\x81\x84\0\0\0\0IEND\xaeB`\x82' >"$work/photos/a.png"
printf 'GIF89a\x02\0\x01\0\x80\0\0\0\0\0\xff\xff\xff,\0\0\0\0\x02\0\x01\0\0\x02\x02\x04\x0a\0;' >"$work/photos/b/c.gif"
printf 'not an image' >"$work/photos/notes.txt"
listed=$("$root/usr/bin/mirevo-page" --list "$work/photos")
expected=$(printf '%s\t%s\t%s\n' "$work/photos/a.png" 1 1 "$work/photos/b/c.gif" 2 1)
[[ $listed == "$expected" ]] || fail "mirevo-page --list gave:
$listed"
"$root/usr/bin/mirevo-page" --output "$work/gallery.html" "$work/photos" || fail "mirevo-page cannot write a page"
grep -q 'a.png' "$work/gallery.html" || fail "the page lacks a.png"

# Removed without a trace: nothing but dpkg's own records is left in the root.
in_root --purge mirevo
left=$(cd "$root" && find . -mindepth 1 -not -path './var' -not -path './var/lib' -not -path './var/log' \
    -not -path './var/lib/dpkg' -not -path './var/lib/dpkg/*')
[[ -z $left ]] || fail "left behind after purge:
$left"
echo "check_package: $deb is good"
