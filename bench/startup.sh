#!/usr/bin/env bash
# Start-up of the window against the smallest Qt Widgets program: runs each
# RUNS times, alternating, on the offscreen platform, and prints the medians
# of wall time and peak memory and their ratios.
# Usage: bench/startup.sh BUILD_DIR [RUNS]
set -euo pipefail

build=${1:?usage: startup.sh BUILD_DIR [RUNS]}
runs=${2:-21}
minimal=$build/bench/startup/minimal_startup
window=$build/bench/startup/window_startup
for p in "$minimal" "$window"; do
    [ -x "$p" ] || { echo "startup.sh: $p is missing; build the bench first" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The window reads its settings from the configuration folder: keep it apart.
export QT_QPA_PLATFORM=offscreen HOME=$work
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_CONFIG_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# One run: wall time in microseconds (taken around the process) and peak RSS in KiB.
measure() {
    local start end
    start=$(date +%s%N)
    /usr/bin/time -f '%e %M' -o "$work/time" "$1" >/dev/null 2>&1
    end=$(date +%s%N)
    echo "$(((end - start) / 1000)) $(cut -d' ' -f2 "$work/time")"
}

median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# Warm the page cache, then alternate so that drift hits both alike.
measure "$minimal" >/dev/null
measure "$window" >/dev/null
: >"$work/minimal"
: >"$work/window"
for _ in $(seq "$runs"); do
    measure "$minimal" >>"$work/minimal"
    measure "$window" >>"$work/window"
done

min_us=$(cut -d' ' -f1 "$work/minimal" | median)
win_us=$(cut -d' ' -f1 "$work/window" | median)
min_kb=$(cut -d' ' -f2 "$work/minimal" | median)
win_kb=$(cut -d' ' -f2 "$work/window" | median)
awk -v mu="$min_us" -v wu="$win_us" -v mk="$min_kb" -v wk="$win_kb" -v n="$runs" 'BEGIN {
    tr = wu / mu; mr = wk / mk
    printf "Start-up over %d runs each (medians)\n", n
    printf "  wall  FrmSS8 %7.1f ms  minimal %7.1f ms  ratio %.2f (goal <= 1.15) %s\n",
        wu / 1000, mu / 1000, tr, tr <= 1.15 ? "met" : "MISSED"
    printf "  peak  FrmSS8 %7d KiB minimal %7d KiB ratio %.2f (goal <= 1.10) %s\n",
        wk, mk, mr, mr <= 1.10 ? "met" : "MISSED"
}'
