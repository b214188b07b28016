#!/usr/bin/env bash
# The source entries that scripts/windows-sdk adds follow the machine's own deb entries, whatever archive or
# proxy they name, and leave other repositories and disabled entries out.
set -euo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

check() { # NAME EXPECTED-FILE
    local got
    got=$("$script" "$work/$1" bookworm)
    if [[ $got != "$(cat "$2")" ]]; then
        echo "FAIL $1"
        diff <(echo "$got") "$2" || true
        failures=$((failures + 1))
    else
        echo "PASS $1"
    fi
}

# deb822 entries through a proxy, with an inline comment, a disabled stanza and a vendor's repository.
mkdir -p "$work/deb822/sources.list.d"
cat >"$work/deb822/sources.list.d/debian.sources" <<'SOURCES'
Types: deb
# a note about the snapshot
URIs: http://127.0.0.1:3142/debian
Suites: bookworm bookworm-updates
Components: main contrib
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://127.0.0.1:3142/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: file:/srv/old-copy/debian
Suites: bookworm
Components: main
Enabled: no
SOURCES
cat >"$work/deb822/sources.list.d/vendor.sources" <<'SOURCES'
Types: deb
URIs: file:/srv/vendor/apt
Suites: nodistro cloud-sdk-bookworm
Components: main
SOURCES
cat >"$work/deb822.expected" <<'EXPECTED'
Types: deb-src
URIs: http://127.0.0.1:3142/debian
Suites: bookworm bookworm-updates
Components: main contrib
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://127.0.0.1:3142/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EXPECTED
check deb822 "$work/deb822.expected"

# One-line entries with options, a commented-out line and a repeated entry.
mkdir -p "$work/oneline/sources.list.d"
cat >"$work/oneline/sources.list" <<'LIST'
# deb file:/srv/commented/debian bookworm main
deb [arch=amd64 signed-by=/etc/apt/keyrings/local.gpg] file:/srv/mirror/debian bookworm main non-free-firmware
deb file:/srv/mirror/debian-security bookworm-security main # the security updates
deb-src file:/srv/ignored/debian sid main
deb file:/srv/mirror/debian bookworm main non-free-firmware
LIST
cat >"$work/oneline/sources.list.d/other.list" <<'LIST'
deb file:/srv/vendor/apt stable main
LIST
cat >"$work/oneline.expected" <<'EXPECTED'
Types: deb-src
URIs: file:/srv/mirror/debian
Suites: bookworm
Components: main non-free-firmware
Architectures: amd64
Signed-By: /etc/apt/keyrings/local.gpg

Types: deb-src
URIs: file:/srv/mirror/debian-security
Suites: bookworm-security
Components: main
EXPECTED
check oneline "$work/oneline.expected"

# Nothing of this release configured: nothing to add.
mkdir -p "$work/none/sources.list.d"
echo 'deb file:/srv/mirror/debian trixie main' >"$work/none/sources.list"
: >"$work/none.expected"
check none "$work/none.expected"

echo "$((3 - failures)) passed, $failures failed"
((failures == 0))
