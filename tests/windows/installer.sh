#!/usr/bin/env bash
# The installer under Wine: a silent install with "Open with" for .sav, the
# files, Start menu entry and registry keys it makes, the installed programs
# starting, an install over it, and an uninstall that leaves only the
# user's settings and backups. Run twice, once without "Open with", which
# must then leave no .sav key.
#
#   installer.sh <setup.exe> <version> <folder of images>
#
# Needs WINEPREFIX.
set -euo pipefail

setup=$(realpath "$1")
version=$2
images=$(realpath "$3")
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
user_dir=$(echo "$WINEPREFIX"/drive_c/users/*/AppData | head -n 1)
installed=$user_dir/Local/Programs/Tarnwick
shortcut="$user_dir/Roaming/Microsoft/Windows/Start Menu/Programs/Tarnwick.lnk"
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarnwick'
failures=0

fail() {
    echo "installer: $*"
    failures=$((failures + 1))
}

key() { "$wine" reg query "$@" > /dev/null 2>&1; }

# Under load a Wine process now and then ends at its start, in no time and
# without a word (the tests and the window's start check meet it too): an
# installed program that fails without any output is started again, three
# tries in all, each said. Its standard output is passed on.
run_installed() {
    local try status out="$WINEPREFIX/drive_c/run-installed"
    for try in 1 2 3; do
        status=0
        "$wine" "$@" > "$out.stdout" 2> "$out.stderr" || status=$?
        if [ "$status" -eq 0 ] || [ -s "$out.stdout" ] || [ -s "$out.stderr" ]; then
            cat "$out.stdout"
            cat "$out.stderr" >&2
            rm -f "$out.stdout" "$out.stderr"
            return "$status"
        fi
        echo "installer: try $try of 3 of $(basename "$1") ended at once with status $status and no output" >&2
        timeout 30 "$wineserver" -w 2> /dev/null || true
    done
    rm -f "$out.stdout" "$out.stderr"
    return "$status"
}

# The value of a key's entry as reg query prints it.
value() {
    "$wine" reg query "$1" /v "$2" 2> /dev/null | tr -d '\r' | awk -v name="$2" '$1 == name { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'
}

install() {
    "$wine" "$setup" /S "$@" || fail "setup.exe $* ended with $?"
}

check_installed() {
    local f
    for f in tarnwick.exe tarnwick-cli.exe uninstall.exe README.txt LICENSE.txt \
        licenses/third-party-notices.txt licenses/Qt-LGPL-3.0.txt; do
        [ -f "$installed/$f" ] || fail "$f was not installed"
    done
    [ -f "$shortcut" ] || fail "no Start menu entry"
    [ "$(value "$uninstall_key" DisplayVersion)" = "$version" ] ||
        fail "the Apps entry does not say version $version"
    [ -n "$(value "$uninstall_key" QuietUninstallString)" ] || fail "no QuietUninstallString"
    # The installed programs start and answer.
    run_installed "$installed/tarnwick-cli.exe" --version | grep -q '^tarnwick-cli ' ||
        fail "the installed tarnwick-cli.exe does not start"
    run_installed "$installed/tarnwick.exe" --version | grep -q '^tarnwick ' ||
        fail "the installed tarnwick.exe does not start"
}

uninstall() {
    # _? runs the uninstaller in place, so that it ends before this goes on.
    cp "$installed/uninstall.exe" "$WINEPREFIX/drive_c/uninstall.exe"
    "$wine" 'C:\uninstall.exe' /S "_?=$(winepath_of "$installed")" || fail "uninstall ended with $?"
    rm -f "$WINEPREFIX/drive_c/uninstall.exe"
    [ ! -e "$installed" ] || fail "the uninstall left $(ls -A "$installed")"
    [ ! -e "$shortcut" ] || fail "the uninstall left the Start menu entry"
    ! key "$uninstall_key" || fail "the uninstall left its Apps entry"
    ! key 'HKCU\Software\Classes\Tarnwick.sav' || fail "the uninstall left Tarnwick.sav"
    ! key 'HKCU\Software\Classes\Applications\tarnwick.exe' || fail "the uninstall left Applications"
}

winepath_of() {
    echo "C:${1#"$WINEPREFIX"/drive_c}" | tr / '\\'
}

# With "Open with": listed for .sav, never the default.
install /OPENWITH
check_installed
key 'HKCU\Software\Classes\Tarnwick.sav\shell\open\command' || fail "no Tarnwick.sav open command"
[ "$(value 'HKCU\Software\Classes\.sav\OpenWithProgids' Tarnwick.sav)" = "" ] &&
    key 'HKCU\Software\Classes\.sav\OpenWithProgids' || fail ".sav does not list Tarnwick.sav"
"$wine" reg query 'HKCU\Software\Classes\.sav' /ve 2> /dev/null | grep -q 'Tarnwick' &&
    fail "the install made Tarnwick the default for .sav"

# The user's settings and a backup, made by the installed program.
mkdir -p "$WINEPREFIX/drive_c/saves"
cp "$images/mixed" "$WINEPREFIX/drive_c/saves/source.sav"
cp "$images/empty-destination" "$WINEPREFIX/drive_c/saves/dest.sav"
run_installed "$installed/tarnwick-cli.exe" copy 'C:\saves\source.sav' 1 --to 'C:\saves\dest.sav' > /dev/null ||
    fail "the installed tarnwick-cli.exe could not copy"
printf '[sram8]\r\nsrc=C:\\saves\\source.sav\r\n' > "$WINEPREFIX/drive_c/windows/MRLXTOOL.ini"

# Again over itself.
install /OPENWITH
check_installed
uninstall
[ -n "$(find "$user_dir/Local/Tarnwick/backups" -name '*.sav' 2> /dev/null)" ] ||
    fail "the uninstall took the backups"
[ -f "$WINEPREFIX/drive_c/windows/MRLXTOOL.ini" ] || fail "the uninstall took the settings"
key 'HKCU\Software\Classes\.sav\OpenWithProgids' && fail "the uninstall left an empty OpenWithProgids"

# Without "Open with": no .sav key at all.
install
check_installed
key 'HKCU\Software\Classes\.sav' && fail "an install without Open with made a .sav key"
uninstall

if [ "$failures" -ne 0 ]; then
    echo "the installer failed $failures checks"
    exit 1
fi
echo "the installer installs, starts, installs again and uninstalls under Wine"
