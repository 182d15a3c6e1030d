#!/usr/bin/env bash
# Runs the emulator stand-in beside Tarnwick's writers on each road a save
# takes, and prints a table of what was lost.
# Usage: run.sh [--short] [--seconds N] [--roads "R ..."] [--modes "M ..."]
#               [--writers "N ..."] STRESS_PROGRAM
#   --short: a second each on the roads that must lose nothing even by a
#   microsecond's chance, for every test run.
#   --roads, --modes, --writers: the runs to make of the long form (by
#   default every road, in-place, rename and held, with 1, 4 and 16 writers).
set -uo pipefail
short=0
seconds=60
roads="default copied no-exchange no-links"
modes="in-place rename held"
writer_counts="1 4 16"
while [ $# -gt 1 ]; do
    case "$1" in
    --short) short=1 ;;
    --seconds) seconds="$2"; shift ;;
    --roads) roads="$2"; shift ;;
    --modes) modes="$2"; shift ;;
    --writers) writer_counts="$2"; shift ;;
    *) break ;;
    esac
    shift
done
program="$1"
work=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-stress.XXXXXX")
trap 'rm -rf "$work"' EXIT

if [ "$short" = 1 ]; then
    runs=("default in-place 2 1" "default rename 2 1" "copied rename 2 1" "default held 2 1"
        "copied held 2 1")
else
    runs=()
    for road in $roads; do
        for mode in $modes; do
            for writers in $writer_counts; do
                runs+=("$road $mode $writers $seconds")
            done
        done
    done
fi

status=0
printf '| road | emulator | writers | seconds | emulator saves | replaced by a writer | lost | torn images | torn backups | changed backups | writer runs | written |\n'
printf '|---|---|---|---|---|---|---|---|---|---|---|---|\n'
n=0
for run in "${runs[@]}"; do
    n=$((n + 1))
    # shellcheck disable=SC2086
    line=$("$program" $run "$work/$n") || status=1
    eval "$(echo "$line" | tr ' ' '\n' | sed -n 's/^\([a-z_]*\)=\(.*\)$/\1="\2"/p')"
    printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' "$road" "$mode" \
        "$writers" "$seconds" "$emulator_saves" "$replaced" "$lost" "$torn_images" "$torn_backups" \
        "$changed_backups" "$writer_runs" "$written"
    rm -rf "${work:?}/$n"
done
exit $status
