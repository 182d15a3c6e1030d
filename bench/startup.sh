#!/usr/bin/env bash
# Start-up of the window against the smallest Qt Widgets program, each run
# RUNS times, alternating so that drift hits both alike, in two ways:
#  - offscreen: FrmSS8 created, shown and painted once, timed around the
#    process, peak memory at its end;
#  - X server: the real program under Xvfb on the xcb platform, from exec
#    until its window is mapped, peak memory at that moment.
# Prints the medians of wall time and peak memory and their ratios.
# Usage: bench/startup.sh BUILD_DIR [RUNS]
set -euo pipefail

build=${1:?usage: startup.sh BUILD_DIR [RUNS]}
runs=${2:-21}
minimal=$build/bench/startup/minimal_startup
window=$build/bench/startup/window_startup
program=$build/src/window/tarnwick
watch=$build/bench/startup/map_watch
for p in "$minimal" "$window" "$program" "$watch"; do
    [ -x "$p" ] || { echo "startup.sh: $p is missing; build the bench first" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb=
cleanup() {
    if [ -n "$xvfb" ]; then
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
# The window reads its settings from the configuration folder: keep it apart.
export HOME=$work
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_CONFIG_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# One offscreen run: wall time in microseconds (taken around the process) and
# peak RSS in KiB.
offscreen() {
    local start end
    start=$(date +%s%N)
    QT_QPA_PLATFORM=offscreen /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    echo "$(((end - start) / 1000)) $(cut -d' ' -f2 "$work/time")"
}

# One X run: the watcher prints the same two figures.
on_x() {
    QT_QPA_PLATFORM=xcb "$watch" 20 "$@" 2>"$work/watch.log" || {
        cat "$work/watch.log" >&2
        return 1
    }
}

median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# compare TITLE HOW TIME_GOAL MEMORY_GOAL -- MINIMAL... -- WINDOW...
compare() {
    local title=$1 how=$2 time_goal=$3 memory_goal=$4
    shift 5
    local -a floor=() own=()
    while [ "$1" != -- ]; do floor+=("$1"); shift; done
    shift
    own=("$@")
    # Warm the page cache first.
    "$how" "${floor[@]}" >/dev/null
    "$how" "${own[@]}" >/dev/null
    : >"$work/minimal"
    : >"$work/window"
    for _ in $(seq "$runs"); do
        "$how" "${floor[@]}" >>"$work/minimal"
        "$how" "${own[@]}" >>"$work/window"
    done
    awk -v title="$title" -v n="$runs" -v tg="$time_goal" -v mg="$memory_goal" \
        -v mu="$(cut -d' ' -f1 "$work/minimal" | median)" \
        -v wu="$(cut -d' ' -f1 "$work/window" | median)" \
        -v mk="$(cut -d' ' -f2 "$work/minimal" | median)" \
        -v wk="$(cut -d' ' -f2 "$work/window" | median)" 'BEGIN {
        tr = wu / mu; mr = wk / mk
        printf "%s, %d runs each (medians)\n", title, n
        printf "  wall  window %7.1f ms  minimal %7.1f ms  ratio %.2f (goal <= %.2f) %s\n",
            wu / 1000, mu / 1000, tr, tg, tr <= tg ? "met" : "MISSED"
        printf "  peak  window %7d KiB minimal %7d KiB ratio %.2f (goal <= %.2f) %s\n",
            wk, mk, mr, mg, mr <= mg ? "met" : "MISSED"
    }'
}

compare "Start-up offscreen: create, show and paint FrmSS8 once" offscreen 1.15 1.10 \
    -- "$minimal" -- "$window"

# A private X server; it writes its display number once it accepts clients.
command -v Xvfb >/dev/null || { echo "startup.sh: Xvfb is missing (package xvfb)" >&2; exit 1; }
exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 1280x1024x24 -nolisten tcp -noreset \
    >"$work/xvfb.log" 2>&1 &
xvfb=$!
read -r -t 10 -u "$display_fd" display || {
    cat "$work/xvfb.log" >&2
    echo "startup.sh: Xvfb did not start" >&2
    exit 1
}
export DISPLAY=:$display
compare "Start-up on an X server (Xvfb, xcb): exec until the window is mapped" on_x 1.10 1.05 \
    -- "$minimal" --stay -- "$program"
