#!/usr/bin/env bash
# The real window under Wine, on the windows platform under Xvfb, against the
# Linux window on the same screen: each starts with two images named on its
# command line, and once with none. The Windows window must come up, be the
# Linux one's size, and show the images' entries where the Linux one does
# (screen_layout.py). The loaded windows are kept as pictures in OUT.
#
#   window_starts.sh <linux tarnwick> <tarnwick.exe> <folder of images> <OUT>
#
# Needs WINEPREFIX.
set -euo pipefail

linux=$(realpath "$1")
windows=$(realpath "$2")
images=$(realpath "$3")
out=$4
here=$(cd "$(dirname "$0")" && pwd)
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
title="Save State/SRAM Manager for Marlix 8."
source_image=forty-entries
dest_image=mixed

rm -rf "$out"
mkdir -p "$out/screen" "$out/home"
out=$(cd "$out" && pwd)
cp "$images/$source_image" "$out/source.sav"
cp "$images/$dest_image" "$out/dest.sav"

# Started from cmd in a terminal (which script gives it), the window, which
# has no console of its own, answers --version there.
exe_name="Z:$(echo "$windows" | tr / '\\')"
timeout 120 script -qec "$wine cmd /c '$exe_name --version'" /dev/null 2>&1 |
    sed 's/\x1b\[[?0-9;]*[a-zA-Z]//g' > "$out/console.out" || true
if ! grep -qaE '^tarnwick ?[0-9]' "$out/console.out"; then
    echo "tarnwick.exe --version shows nothing in the console it was started from:"
    cat -v "$out/console.out"
    exit 1
fi

exec 3> "$out/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -fbdir "$out/screen" -nolisten tcp \
    > "$out/xvfb.log" 2>&1 &
xvfb=$!
exec 3>&-
program=
cleanup() {
    [ -n "$program" ] && kill "$program" 2> /dev/null || true
    kill "$xvfb" 2> /dev/null || true
}
trap cleanup EXIT
for _ in $(seq 50); do
    [ -s "$out/display" ] && break
    sleep 0.1
done
DISPLAY=:$(cat "$out/display")
export DISPLAY

# place <window id>: its x,y,width,height on the screen.
place() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
        /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x "," y "," w "," h }'
}

# shot <name> <command...>: starts the program, waits until its window is
# up and drawn, keeps the frame buffer and the window's place in it. Status 2
# when the program ended before any window came up, 1 for any other failure.
shot() {
    local name=$1 geometry="" id
    shift
    "$@" > "$out/$name.log" 2>&1 &
    program=$!
    for _ in $(seq 300); do
        if id=$(xwininfo -root -tree 2> /dev/null | grep -F "\"$title\"" | awk 'NR == 1 { print $1 }') &&
            [ -n "$id" ] && xwininfo -id "$id" | grep -q 'Map State: IsViewable'; then
            # Wine may still move the window after mapping it: it is taken
            # once it has kept its place for a second, and had time to draw.
            local last="" same=0 now
            for _ in $(seq 40); do
                now=$(place "$id")
                if [ "$now" = "$last" ]; then same=$((same + 1)); else same=0; fi
                last=$now
                [ "$same" -ge 4 ] && break
                sleep 0.25
            done
            geometry=$last
            break
        fi
        if ! kill -0 "$program" 2> /dev/null; then
            local status=0
            wait "$program" || status=$?
            program=
            cat "$out/$name.log"
            echo "$name: the program ended before its window came up (exit status $status)"
            return 2
        fi
        sleep 0.1
    done
    if [ -z "$geometry" ]; then
        echo "$name: no window \"$title\" within 30 s"
        return 1
    fi
    cp "$out/screen/Xvfb_screen0" "$out/$name.xwd"
    echo "$out/$name.xwd:$geometry" > "$out/$name.where"
    kill "$program"
    wait "$program" 2> /dev/null || true
    program=
    # The next window must not be taken for this one.
    for _ in $(seq 100); do
        xwininfo -root -tree | grep -qF "\"$title\"" || return 0
        sleep 0.1
    done
    echo "$name: the window stayed after its program was ended"
    return 1
}

# Under load a Wine process now and then ends at its start, in no time and
# without a word (the tests under Wine meet it too): a Windows window that
# ended before it came up is started again, three tries in all, each said.
# Any other failure, or three such ends, fails the check.
shot_windows() {
    local name=$1 try status
    for try in 1 2 3; do
        status=0
        shot "$@" || status=$?
        [ "$status" -eq 0 ] && return 0
        [ "$status" -eq 2 ] || return "$status"
        echo "$name: try $try of 3 ended before its window came up"
        # Let a Wine server that was on its way out end before the next try.
        timeout 30 "$wineserver" -w 2> /dev/null || true
    done
    return 1
}

# Each runs in the background as the program itself (exec), so that kill
# ends the program.
run_linux() {
    exec env XDG_CONFIG_HOME="$out/home/config" XDG_STATE_HOME="$out/home/state" QT_QPA_PLATFORM=xcb \
        "$linux" "$@"
}
# Wine's DirectWrite draws no text in a line edit, so the path boxes would
# stay blank: Qt's own FreeType engine draws the text instead for the
# comparison with Linux. The engine users get is tried as well: it must
# bring up the same window.
run_windows() {
    exec "$wine" "$windows" -platform windows:fontengine=freetype "$@"
}
run_windows_default() {
    exec "$wine" "$windows" "$@"
}

shot linux-empty run_linux
shot linux-loaded run_linux --source "$out/source.sav" --dest "$out/dest.sav"
shot_windows windows-empty run_windows
# The Windows program is given its images as a Windows user names them.
shot_windows windows-loaded run_windows --source "Z:${out//\//\\}\\source.sav" --dest "Z:${out//\//\\}\\dest.sav"

shot_windows windows-default run_windows_default --source "Z:${out//\//\\}\\source.sav" \
    --dest "Z:${out//\//\\}\\dest.sav"
size() { cut -d, -f3,4 "$out/$1.where"; }
if [ "$(size windows-default)" != "$(size windows-loaded)" ]; then
    echo "with the default font engine the window is $(size windows-default), not $(size windows-loaded)"
    exit 1
fi

python3 "$here/screen_layout.py" "$out" "$(cat "$out/linux-empty.where")" \
    "$(cat "$out/linux-loaded.where")" "$(cat "$out/windows-empty.where")" \
    "$(cat "$out/windows-loaded.where")"
rm -f "$out"/*.xwd
echo "the window starts under Wine and shows its two images as on Linux"
