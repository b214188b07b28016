#!/usr/bin/env bash
# Makes the Windows installer with scripts/windows-installer and runs it under Wine, in a Wine prefix of its own,
# silently: per-user and all-users installs, uninstalls, an update on top of an older version, then a second
# install of the same one. What it checks is read from the prefix's files and registry.
#   tests/windows/installer_test.sh [FOLDER [VERSION]]
# FOLDER is a ready-to-run Windows program folder; without one, the test builds a small stand-in with MinGW-w64.
# A folder without mirevo-page.exe gets the stand-in's, so that the installed copy can be started. VERSION
# defaults to the project's. Exit status: 0 passed, 1 a check failed, 2 wrong use or a tool missing, 77 every check
# that ran passed but one was skipped (without a display, the installed program is not started).
# Needs wine (wine and wine64; wine32:i386 too for a 32-bit setup program, NSIS_TARGET=x86-unicode),
# x86_64-w64-mingw32-gcc for the stand-in, and nsis, which scripts/windows-installer installs.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
folder=${1:-}
version=${2:-$(sed -n 's/^project(Mirevo VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")}
target=${NSIS_TARGET:-amd64-unicode}

die() {
    echo "installer_test: $*" >&2
    exit 2
}
fail() {
    echo "not ok - $*" >&2
    if [[ -s ${log:-} ]]; then tail -n 20 "$log" >&2; fi
    exit 1
}

[[ -z $folder || -d $folder ]] || die "no folder $folder"
[[ -n $version ]] || die "no version given and none found in CMakeLists.txt"
for tool in wine wineserver winepath; do
    command -v "$tool" >/dev/null || die "$tool is missing: apt-get install wine wine64"
done
if [[ $target == x86-unicode ]] &&
    ! dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q '^install ok installed$'; then
    die "the 32-bit setup program needs wine32:i386 (dpkg --add-architecture i386; apt-get install wine32:i386)"
fi

tmp=$(mktemp -d)
export WINEPREFIX=$tmp/prefix WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko prompts, and no menu entries written to the desktop of the machine.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Wine links the prefix's user folders to those of $HOME: a home of its own keeps the real one untouched.
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/home/.config XDG_DATA_HOME=$tmp/home/.local/share
# With a display (an X server of the test's own), the installed program is started and shows its window; Wine
# gives every process of a prefix the display that its first one had.
display=${DISPLAY:-}
skipped=0
unset WAYLAND_DISPLAY
# Wine hands the environment to Windows programs: the installed one starts as on a Windows desktop, without the
# Qt settings of the test run here (its offscreen platform, for one, is not in a Windows folder).
unset QT_QPA_PLATFORM QT_PLUGIN_PATH QT_QPA_PLATFORM_PLUGIN_PATH
mkdir -p "$HOME"
log=$tmp/wine.log
cleanup() {
    if [[ -d $WINEPREFIX ]]; then wineserver -k >/dev/null 2>&1 || true; fi
    rm -rf "$tmp"
}
trap cleanup EXIT

# Every Wine process is bounded in time; output goes to the log, shown when a check fails.
w() { timeout 300 wine "$@" 2>>"$log"; }
settle() { timeout 300 wineserver -w || fail "Wine processes still running after 300 s"; }
elapsed() { awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f s", b - a }'; }

build_standin() { # DIR [page]: a console folder shaped like the real one, or only a page tool and the DLL it needs
    local dir=$1 only=${2:-} src=$tmp/src cc=x86_64-w64-mingw32-gcc
    command -v "$cc" >/dev/null || die "$cc is missing: apt-get install gcc-mingw-w64-x86-64-posix"
    mkdir -p "$src"
    cat >"$src/core.c" <<'EOF'
__declspec(dllexport) int standin_core_version(void) { return 6; }
EOF
    cat >"$src/page.c" <<'EOF'
#include <stdio.h>
#include <string.h>
__declspec(dllimport) int standin_core_version(void);
int main(int argc, char **argv) {
    if (argc > 1 && strcmp(argv[1], "--help") == 0) {
        printf("Usage: mirevo-page [options] FOLDER\ncore %d\n", standin_core_version());
        return 0;
    }
    fputs("mirevo-page: no folder given\n", stderr);
    return 2;
}
EOF
    # The page tool starts only if the installer put the DLL beside it.
    "$cc" -O2 -shared -o "$dir/standin-core.dll" "$src/core.c" -Wl,--out-implib,"$src/libcore.a"
    "$cc" -O2 -o "$dir/mirevo-page.exe" "$src/page.c" "$src/libcore.a"
    [[ $only != page ]] || return 0
    cat >"$src/app.c" <<'EOF'
#include <stdio.h>
int main(void) { puts("Mirevo stand-in"); return 0; }
EOF
    echo 'int plugin_entry(void) { return 1; }' >"$src/plugin.c"
    mkdir -p "$dir/platforms" "$dir/imageformats" "$dir/styles/nested folder"
    "$cc" -O2 -o "$dir/mirevo.exe" "$src/app.c"
    "$cc" -O2 -shared -o "$dir/platforms/qwindows.dll" "$src/plugin.c"
    "$cc" -O2 -shared -o "$dir/imageformats/qjpeg.dll" "$src/plugin.c"
    # Spaces and a dollar sign in names that the uninstaller has to spell out.
    printf 'stand-in\n' >"$dir/styles/nested folder/read \$me.txt"
    cp "$root/resources/license.txt" "$dir/license.txt"
}

if [[ -z $folder ]]; then
    folder=$tmp/folder
    mkdir -p "$folder"
    build_standin "$folder"
    echo "# stand-in folder built with MinGW-w64"
elif [[ ! -f $folder/mirevo-page.exe ]]; then
    cp -r "$folder" "$tmp/folder"
    folder=$tmp/folder
    build_standin "$folder" page
    echo "# $1 has no mirevo-page.exe: the stand-in's is installed with it"
fi
folder=$(realpath "$folder")

# An older version with a file that the new one no longer has, for the update.
old=$tmp/old
mkdir -p "$old/platforms"
cp "$folder/mirevo.exe" "$folder/license.txt" "$old/"
printf 'old\n' >"$old/platforms/retired.dll"
printf 'old\n' >"$old/old-only.txt"

NSIS_TARGET=$target "$root/scripts/windows-installer" "$folder" "$version" "$tmp/out" >/dev/null ||
    fail "scripts/windows-installer failed"
NSIS_TARGET=$target "$root/scripts/windows-installer" "$old" 1.9 "$tmp/out" >/dev/null ||
    fail "scripts/windows-installer failed on the older folder"
setup=$tmp/out/Mirevo-$version-setup.exe
old_setup=$tmp/out/Mirevo-1.9-setup.exe
[[ -f $setup ]] || fail "no $setup"

start=$EPOCHREALTIME
w wineboot -i >/dev/null || fail "wineboot could not make a prefix"
settle
echo "# fresh Wine prefix: $(elapsed "$start")"

unix() { winepath -u "$1" 2>>"$log"; }
env_dir() { w cmd /c echo "%$1%" | tr -d '\r'; }
per_user_win=$(env_dir LOCALAPPDATA)'\Programs\Mirevo'
all_users_win=$(env_dir ProgramW6432)'\Mirevo'
per_user=$(unix "$per_user_win")
all_users=$(unix "$all_users_win")
user_menu=$(unix "$(env_dir APPDATA)")/Microsoft/Windows/Start\ Menu/Programs/Mirevo.lnk
common_menu=$(unix "$(env_dir ProgramData)")/Microsoft/Windows/Start\ Menu/Programs/Mirevo.lnk
custom_win='C:\Apps with space\Mirevo'
custom=$(unix "$custom_win")
moved_win='C:\Other place\Mirevo'
moved=$(unix "$moved_win")
key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Mirevo'
settings='HKCU\Software\ZELMORA\Mirevo'
program_settings='HKCU\Software\Microsoft\VS\ServiceModules'

# /reg:64: "wine reg" may be the 32-bit reg.exe, which would see the 32-bit view of HKLM\Software.
has_key() { w reg query "$1" /reg:64 >/dev/null 2>&1; }
reg_value() { # KEY NAME: prints the data, fails when there is none
    local out
    out=$(w reg query "$1" /v "$2" /reg:64 2>/dev/null | tr -d '\r') || return 1
    sed -n "s/^ *$2  *REG_[A-Z_]*  *//p" <<<"$out" | grep .
}

check_tree() { # DIR: the folder, byte for byte, and the uninstaller beside it
    local dir=$1 expected actual f
    [[ -d $dir ]] || fail "nothing installed in $dir"
    expected=$(cd "$folder" && find -L . -type f | LC_ALL=C sort)
    actual=$(cd "$dir" && find . -type f ! -path ./uninstall.exe | LC_ALL=C sort)
    [[ $expected == "$actual" ]] || fail "files in $dir differ from the folder: $(diff <(echo "$expected") <(echo "$actual") | grep '^[<>]' | head -5 | tr '\n' ' ')"
    while IFS= read -r f; do
        cmp -s "$folder/$f" "$dir/$f" || fail "$dir/$f differs from the folder's"
    done <<<"$expected"
    [[ -f $dir/uninstall.exe ]] || fail "no uninstaller in $dir"
}

check_entry() { # ROOT DIR MENU VERSION: the Add/Remove Programs entry and the Start-menu shortcut
    local root_key=$1 dir=$2 menu=$3 want=$4 got uninstall quiet location exe size value
    got=$(reg_value "$root_key\\$key" DisplayVersion) || fail "no DisplayVersion under $root_key\\$key"
    [[ $got == "$want" ]] || fail "DisplayVersion is $got, not $want"
    [[ $(reg_value "$root_key\\$key" DisplayName) == Mirevo ]] || fail "DisplayName is not Mirevo"
    [[ $(reg_value "$root_key\\$key" Publisher) == ZELMORA ]] || fail "Publisher is not ZELMORA"
    for value in NoModify NoRepair; do
        [[ $(reg_value "$root_key\\$key" "$value") == 0x1 ]] || fail "$value is not 1"
    done
    size=$(reg_value "$root_key\\$key" EstimatedSize) || fail "no EstimatedSize"
    ((size > 0)) || fail "EstimatedSize is $size"
    location=$(unix "$(reg_value "$root_key\\$key" InstallLocation)")
    [[ $location -ef $dir ]] || fail "InstallLocation $location is not $dir"
    uninstall=$(reg_value "$root_key\\$key" UninstallString)
    [[ $uninstall =~ ^\"([^\"]+)\"$ ]] || fail "UninstallString $uninstall is not one quoted path"
    exe=$(unix "${BASH_REMATCH[1]}")
    [[ -f $exe && $exe -ef $dir/uninstall.exe ]] || fail "UninstallString $uninstall is not the installed uninstaller"
    quiet=$(reg_value "$root_key\\$key" QuietUninstallString)
    [[ $quiet == "$uninstall /S" ]] || fail "QuietUninstallString is $quiet"
    [[ $(unix "$(reg_value "$root_key\\$key" DisplayIcon | sed 's/,0$//')") -ef $dir/mirevo.exe ]] ||
        fail "DisplayIcon is not the installed mirevo.exe"
    [[ -f $menu ]] || fail "no Start-menu shortcut $menu"
    tr -d '\0' <"$menu" | grep -aqi 'mirevo\.exe' || fail "the shortcut $menu does not point at mirevo.exe"
}

check_starts() { # DIR: the installed page tool runs, with the DLLs it was installed with
    local out status=0
    out=$(w "$1/mirevo-page.exe" --help | tr -d '\r') || status=$?
    ((status == 0)) || fail "installed mirevo-page.exe --help exited with $status"
    grep -q 'mirevo-page' <<<"$out" || fail "installed mirevo-page.exe --help printed no usage: $out"
}

check_window() { # MENU: the Start-menu entry starts the installed program, with its caption in its window
    if [[ -z $display ]]; then
        echo "ok - # SKIP no display: the program was not started from its Start-menu entry"
        skipped=1
        return
    fi
    w start "$(winepath -w "$1" 2>>"$log")" || fail "the Start-menu entry $1 did not start"
    local window=
    for _ in $(seq 600); do
        window=$(xdotool search --onlyvisible --name '^ZELMORA - Mirevo$' 2>/dev/null | head -n 1) || true
        [[ -n $window ]] && break
        sleep 0.1
    done
    [[ -n $window ]] || fail "no window \"ZELMORA - Mirevo\" within 60 s of starting $1"
    # Its update check, a second after the start, leaves the user's own values in the registry.
    for _ in $(seq 600); do
        has_key "$program_settings" && break
        sleep 0.1
    done
    has_key "$program_settings" || fail "the started program wrote nothing under $program_settings"
    # Closed as a user closes it; the program ends with its last window.
    xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4
    settle
}

run_setup() { # EXE ARGUMENTS: as typed in a console, since /D= is read unquoted and wine would quote it
    printf '@"%s" %s\r\n@exit /b %%errorlevel%%\r\n' "$(winepath -w "$1" 2>>"$log")" "$2" >"$tmp/setup.bat"
    w cmd /c "$(winepath -w "$tmp/setup.bat" 2>>"$log")"
}

check_gone() { # DIR MENU ROOT: nothing of the install is left
    [[ ! -e $1 ]] || fail "$1 is left after the uninstall: $(cd "$1" && find . | head -5 | tr '\n' ' ')"
    [[ ! -e $2 ]] || fail "the shortcut $2 is left after the uninstall"
    ! has_key "$3\\$key" || fail "$3\\$key is left after the uninstall"
}

uninstall() { # ROOT: runs the uninstall command that Add/Remove Programs would run, and waits for its copy
    local quiet exe
    quiet=$(reg_value "$1\\$key" QuietUninstallString) || fail "no QuietUninstallString under $1"
    [[ $quiet =~ ^\"([^\"]+)\"\ /S$ ]] || fail "QuietUninstallString $quiet"
    exe=$(unix "${BASH_REMATCH[1]}")
    w "$exe" /S || fail "the uninstaller exited with $?"
    settle
}

# A silent install of one kind, then the checks of what it wrote, and of what it left to the other kind.
#   install_kind KIND ROOT DIR MENU OTHER_ROOT OTHER_DIR OTHER_MENU [SETUP_ARGUMENTS...]
install_kind() {
    local kind=$1 root_key=$2 dir=$3 menu=$4 other_key=$5 other_dir=$6 other_menu=$7
    shift 7
    start=$EPOCHREALTIME
    w "$setup" /S "$@" || fail "the silent $kind install exited with $?"
    settle
    took=$(elapsed "$start")
    check_tree "$dir"
    check_entry "$root_key" "$dir" "$menu" "$version"
    ! has_key "$other_key\\$key" || fail "a $kind install wrote $other_key\\$key"
    [[ ! -e $other_dir && ! -e $other_menu ]] || fail "a $kind install wrote into the other kind's places"
    check_starts "$dir"
}

# 1. silent per-user install, with a setting of the user's already there
w reg add "$settings" /v LastUpdateCheck /t REG_SZ /d '2024-05-01 10:00' /f /reg:64 >/dev/null
install_kind per-user HKCU "$per_user" "$user_menu" HKLM "$all_users" "$common_menu"
[[ ! -f $folder/Qt6Core.dll ]] || check_window "$user_menu"
echo "ok - silent per-user install into $per_user_win, entry in HKCU, shortcut, program starts ($took)"

# 2. silent uninstall keeps the user's settings
start=$EPOCHREALTIME
uninstall HKCU
took=$(elapsed "$start")
check_gone "$per_user" "$user_menu" HKCU
[[ $(reg_value "$settings" LastUpdateCheck) == '2024-05-01 10:00' ]] ||
    fail "$settings lost its value in the uninstall"
if [[ -n $display && -f $folder/Qt6Core.dll ]]; then
    has_key "$program_settings" || fail "the program's own settings under $program_settings are gone with it"
fi
echo "ok - silent uninstall removes folder, shortcut and entry, keeps $settings ($took)"

# 3. all users
install_kind all-users HKLM "$all_users" "$common_menu" HKCU "$per_user" "$user_menu" /AllUsers
# Moved elsewhere by a later install, it leaves nothing behind in the first folder.
run_setup "$setup" "/S /AllUsers /D=$moved_win" || fail "the all-users install into $moved_win exited with $?"
settle
[[ ! -e $all_users ]] || fail "$all_users is left after the install moved to $moved_win"
check_tree "$moved"
check_entry HKLM "$moved" "$common_menu" "$version"
start=$EPOCHREALTIME
uninstall HKLM
check_gone "$moved" "$common_menu" HKLM
echo "ok - silent /AllUsers install into $all_users_win with HKLM entry ($took), moved by a second one to $moved_win, uninstalled ($(elapsed "$start"))"

# 4. an older version in a folder of the user's choice, updated twice in place, then one uninstall
run_setup "$old_setup" "/S /D=$custom_win" || fail "the older version's install exited with $?"
settle
[[ -f $custom/old-only.txt ]] || fail "/D=$custom_win was not followed"
start=$EPOCHREALTIME
for round in 1 2; do
    w "$setup" /S /CurrentUser || fail "update $round exited with $?"
    settle
    check_tree "$custom"
    check_entry HKCU "$custom" "$user_menu" "$version"
done
took=$(elapsed "$start")
[[ ! -e $per_user ]] || fail "the update went to $per_user instead of the earlier folder"
uninstall HKCU
check_gone "$custom" "$user_menu" HKCU
[[ ! -e $per_user && ! -e $all_users ]] || fail "an install folder is left"
[[ $(reg_value "$settings" LastUpdateCheck) == '2024-05-01 10:00' ]] || fail "$settings lost its value"
echo "ok - update of 1.9 in $custom_win, installed twice in place ($took), one uninstall leaves nothing"
# Passed only if nothing was left out.
((skipped == 0)) || exit 77
