#!/usr/bin/env bash
# Checking many images in one call of tarnwick-cli against one call for each
# image: the same images, the same work, so the difference is what starting
# the program a thousand times costs. Each figure is the median of RUNS.
# Usage: bench/check_many.sh BUILD_DIR [RUNS] [IMAGES]
set -euo pipefail

build=${1:?usage: check_many.sh BUILD_DIR [RUNS] [IMAGES]}
runs=${2:-5}
count=${3:-1000}
cli=$build/src/cli/tarnwick-cli
[ -x "$cli" ] || { echo "check_many.sh: $cli is missing; build the bench first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_STATE_HOME=$work/state

# One image of ten entries, as a save writes it, then copies of it.
header() { # <size> <type> <title>
    local size=$1 type=$2 title=$3
    printf "\\x$(printf %02x $((size & 255)))\\x$(printf %02x $((size >> 8)))"
    printf "\\x$(printf %02x "$type")\\x00"
    head -c 12 /dev/zero
    printf '%s' "$title"
    head -c $((32 - ${#title})) /dev/zero
}
blocks=()
for i in 0 1 2 3 4 5 6 7 8 9; do
    { header 1048 $((i % 2)) "Save $i" && head -c 1000 /dev/urandom; } >"$work/$i.blk"
    blocks+=("$work/$i.blk")
done
"$cli" import --no-backup "$work/model.sav" "${blocks[@]}" >/dev/null
mkdir "$work/images"
for ((i = 0; i < count; i++)); do
    cp "$work/model.sav" "$work/images/$i.sav"
done
"$cli" check "$work/images/"*.sav >/dev/null

median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
now() { date +%s%N; }

one_call=()
each=()
for ((r = 0; r < runs; r++)); do
    start=$(now)
    "$cli" check "$work/images/"*.sav >/dev/null
    one_call+=($((($(now) - start) / 1000)))
    start=$(now)
    for f in "$work/images/"*.sav; do
        "$cli" check "$f" >/dev/null
    done
    each+=($((($(now) - start) / 1000)))
done
one=$(printf '%s\n' "${one_call[@]}" | median)
floor=$(printf '%s\n' "${each[@]}" | median)
awk -v one="$one" -v floor="$floor" -v n="$count" 'BEGIN {
    ratio = one / floor
    printf "Check  %d images in one call %.1f ms  floor: %d calls of one image %.1f ms  ratio %.3f  (goal <= 0.10)  %s\n",
        n, one / 1000, n, floor / 1000, ratio, ratio <= 0.10 ? "met" : "MISSED"
}'
