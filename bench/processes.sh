#!/usr/bin/env bash
# The command line and the window as a user runs them, whole processes, each
# against a floor measured in the same run: floor and subject take turns run
# by run (which goes first alternates too), each run timed by bench_time from
# its start to its end (the window: to its first painted frame), with its
# CPU time and peak memory from the kernel. For each figure it prints the
# medians, the median of the run-by-run ratios with their middle half and
# range, and at the end the goals table in the README's format.
# Usage: bench/processes.sh BUILD_DIR [RUNS]
# Backquotes in the titles are the table's Markdown; the escapes are built on purpose.
# shellcheck disable=SC2016,SC2059
set -euo pipefail

build=${1:?usage: processes.sh BUILD_DIR [RUNS]}
runs=${2:-21}
cli=$build/src/cli/tarnwick-cli
program=$build/src/window/tarnwick
bench_time=$build/bench/bench_time
save_floor=$build/bench/save_floor
min_reader=$build/bench/min_reader
evict=$build/bench/evict
label_window=$build/bench/startup/label_window
for p in "$cli" "$program" "$bench_time" "$save_floor" "$min_reader" "$evict" "$label_window"; do
    [ -x "$p" ] || { echo "processes.sh: $p is missing; build the bench first" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-bench.XXXXXX")
xvfb=
cleanup() {
    if [ -n "$xvfb" ]; then
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/res"
: >"$work/table"
# Settings and backups in scratch folders on the images' file system.
export HOME=$work/home
export XDG_CONFIG_HOME=$work/home/config XDG_RUNTIME_DIR=$work/home/runtime
export XDG_STATE_HOME=$work/state/plain
mkdir -p "$XDG_CONFIG_HOME" "$work/state"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# The flushes are the saves' main cost: on a file system that keeps files in
# memory they cost nothing, and the save figures say little.
echo "Whole processes: $(nproc) cores, 1-minute load $(cut -d' ' -f1 /proc/loadavg) at the start;" \
    "$runs runs of each floor and each subject, taking turns; files on $(stat -f -c %T "$work")"

# --- Measuring -------------------------------------------------------------

# timed OUT PROGRAM [ARGUMENT...]: one run, its figures appended to OUT; with
# frame set, timed to the window's first painted frame.
frame=
timed() {
    local out=$1
    shift
    "$bench_time" ${frame:+--frame} "$@" >>"$out" 2>"$work/stderr" || {
        cat "$work/stderr" >&2
        echo "processes.sh: this run failed: $*" >&2
        exit 1
    }
}

# measure KEY FLOOR SUBJECT: FLOOR and SUBJECT are functions that take the
# file to append to and the run's number; one warm-up run of each first.
measure() {
    local key=$1 floor=$2 subject=$3 r
    local fo=$work/res/$key.floor so=$work/res/$key.subject
    : >"$fo"
    : >"$so"
    "$floor" /dev/null -1
    "$subject" /dev/null -1
    for ((r = 0; r < runs; r++)); do
        if ((r % 2 == 0)); then
            "$floor" "$fo" "$r"
            "$subject" "$so" "$r"
        else
            "$subject" "$so" "$r"
            "$floor" "$fo" "$r"
        fi
    done
}

# report KEY COLUMN GOAL TITLE FLOOR_TITLE: prints one figure and adds its
# row to the table. COLUMN: 1 wall time, 2 CPU time, 3 peak memory. GOAL: the
# highest ratio that meets it, or - for none.
report() {
    local key=$1 column=$2 goal=$3 title=$4 floor_title=$5
    paste -d' ' "$work/res/$key.floor" "$work/res/$key.subject" |
        awk -v c="$column" -v goal="$goal" -v title="$title" -v ft="$floor_title" \
            -v table="$work/table" '
        function sort(a, n,   i, j, t) {
            for (i = 2; i <= n; i++) {
                t = a[i]
                for (j = i - 1; j >= 1 && a[j] > t; j--) a[j + 1] = a[j]
                a[j + 1] = t
            }
        }
        # The value at fraction p of the sorted a[1..n], between neighbours.
        function at(a, n, p,   x, i) {
            x = 1 + p * (n - 1); i = int(x)
            return i >= n ? a[n] : a[i] + (x - i) * (a[i + 1] - a[i])
        }
        function shown(v) {
            if (c == 3) return sprintf("%.1f MiB", v / 1024)
            if (v >= 100000) return sprintf("%.0f ms", v / 1000)
            if (v >= 10000) return sprintf("%.1f ms", v / 1000)
            return sprintf("%.2f ms", v / 1000)
        }
        {
            n++
            s = NF / 2
            f[n] = $c; g[n] = $(s + c); r[n] = $c > 0 ? $(s + c) / $c : 0
        }
        END {
            sort(f, n); sort(g, n); sort(r, n)
            ratio = at(r, n, 0.5)
            # Judged as shown: to two decimals, as the goals are given.
            verdict = goal == "-" ? "" : (sprintf("%.2f", ratio) + 0 <= goal + 0 ? "met" : "MISSED")
            printf "%-58s %11s  floor %11s  ratio %5.2f (middle half %.2f-%.2f, all %.2f-%.2f)%s\n",
                title, shown(at(g, n, 0.5)), shown(at(f, n, 0.5)), ratio,
                at(r, n, 0.25), at(r, n, 0.75), r[1], r[n],
                goal == "-" ? "" : sprintf("  goal <= %.2f %s", goal, verdict)
            printf "| %s | %s | %s, %s | %.2f (%.2f–%.2f) | %s |\n",
                title, shown(at(g, n, 0.5)), ft, shown(at(f, n, 0.5)), ratio,
                at(r, n, 0.25), at(r, n, 0.75),
                goal == "-" ? "—" : sprintf("≤ %.2f (%s)", goal, verdict == "met" ? "met" : "missed") >>table
        }'
}

# --- The images ------------------------------------------------------------

# One image of ten entries, as a save writes it. header SIZE TYPE TITLE.
header() {
    local size=$1 type=$2 title=$3
    printf "\\x$(printf %02x $((size & 255)))\\x$(printf %02x $((size >> 8)))"
    printf "\\x$(printf %02x "$type")\\x00"
    head -c 12 /dev/zero
    printf '%s' "$title"
    head -c $((32 - ${#title})) /dev/zero
}
# make_image PATH: ten entries of their own bytes.
make_image() {
    local i blocks=()
    for i in 0 1 2 3 4 5 6 7 8 9; do
        { header 1048 $((i % 2)) "Save $i" && head -c 1000 /dev/urandom; } >"$work/$i.blk"
        blocks+=("$work/$i.blk")
    done
    "$cli" import --no-backup "$1" "${blocks[@]}" >/dev/null
    rm -f "${blocks[@]}"
}
mkdir "$work/images" "$work/saves"
make_image "$work/source.sav"
# Two versions of the image each save replaces, taken in turn, so that the
# file replaced never equals its newest backup and every save keeps one.
make_image "$work/version0.sav"
make_image "$work/version1.sav"
# Images to read: copies of one image, their zero fillers left as holes.
images=()
for ((i = 0; i < 4000; i++)); do
    images+=("$work/images/$i.sav")
done
for ((i = 0; i < 4000; i += 1000)); do
    for f in "${images[@]:i:1000}"; do
        cp --sparse=always "$work/source.sav" "$f"
    done &
done
wait
"$cli" check "${images[@]:0:1000}" >/dev/null

# --- Saves -----------------------------------------------------------------

# put_back IMAGE RUN: the image as it was before the run's save, flushed, so
# no save pays for writing out what the last one left.
put_back() {
    cp -f "$work/version$((($2 + 2) % 2)).sav" "$1"
    sync "$1"
}

mkdir -m 700 "$work/state/floor-backups"
floor_backup() {
    put_back "$work/saves/floor-backup.sav" "$2"
    timed "$1" "$save_floor" --backup "$work/state/floor-backups" "$work/source.sav" \
        "$work/saves/floor-backup.sav"
}
copy_backup() {
    put_back "$work/saves/copy-backup.sav" "$2"
    timed "$1" "$cli" copy "$work/source.sav" 1 --to "$work/saves/copy-backup.sav"
}
floor_plain() {
    put_back "$work/saves/floor-plain.sav" "$2"
    timed "$1" "$save_floor" "$work/source.sav" "$work/saves/floor-plain.sav"
}
copy_plain() {
    put_back "$work/saves/copy-plain.sav" "$2"
    timed "$1" "$cli" copy "$work/source.sav" 1 --to "$work/saves/copy-plain.sav" --no-backup
}
measure copy-backup floor_backup copy_backup
report copy-backup 1 1.25 '`tarnwick-cli copy` of one entry, keeping a backup' \
    'durable replace + durable copy of the old image as the backup'
report copy-backup 2 - 'the same, CPU time' 'the floor'"'"'s CPU time'
measure copy-plain floor_plain copy_plain
report copy-plain 1 1.25 'the same copy with `--no-backup`' \
    'durable replace (write, flush, rename, folder flush)'
report copy-plain 2 - 'the same, CPU time' 'the floor'"'"'s CPU time'

# 1,000 other images with 20 backups each, named and placed as this build
# names and places them: one real backup of another image shows where they go.
probe=$work/state/probe
cp "$work/version0.sav" "$work/saves/other.sav"
XDG_STATE_HOME=$probe "$cli" copy "$work/source.sav" 1 --to "$work/saves/other.sav" >/dev/null
made=$(cd "$probe" && find . -type f -name 'other.sav.*')
[[ $made =~ other\.sav\.([0-9a-f]{16})\.[0-9]{8}T[0-9]{6}Z\.000\.sav$ ]] || {
    echo "processes.sh: the probe's backup has a name this script does not know: $made" >&2
    exit 1
}
key=${BASH_REMATCH[1]}
crowded=$work/state/crowded
(
    umask 077
    for ((i = 0; i < 1000; i++)); do
        other=$(printf %016x $((0x5eed0000000 + i * 7919)))
        rel=${made//other.sav/other-$i.sav}
        rel=${rel//$key/$other}
        mkdir -p "$crowded/$(dirname "$rel")"
        for ((j = 0; j < 20; j++)); do
            printf 'not read' >"$crowded/${rel%.000.sav}.$(printf %03d "$j").sav"
        done
    done
)
crowded_save() {
    put_back "$work/saves/crowded.sav" "$2"
    XDG_STATE_HOME=$crowded timed "$1" "$cli" copy "$work/source.sav" 1 \
        --to "$work/saves/crowded.sav"
}
alone_save() {
    put_back "$work/saves/alone.sav" "$2"
    XDG_STATE_HOME=$work/state/alone timed "$1" "$cli" copy "$work/source.sav" 1 \
        --to "$work/saves/alone.sav"
}
measure crowded alone_save crowded_save
report crowded 1 1.10 'a save keeping a backup, 20,000 backups of 1,000 other images in the folder' \
    'the same save with only its own'
report crowded 2 - 'the same, CPU time' 'the floor'"'"'s CPU time'
# The others must not have counted as the image's own.
own=$(XDG_STATE_HOME=$crowded "$cli" backups "$work/saves/crowded.sav" | wc -l)
others=$(find "$crowded" -type f -name 'other-*' | wc -l)
if [ "$own" -gt 40 ] || [ "$others" -ne 20000 ]; then
    echo "processes.sh: the crowded folder is not as made: $own lines of own backups, $others others" >&2
    exit 1
fi

# --- Reading images --------------------------------------------------------

one=("${images[0]}")
thousand=("${images[@]:0:1000}")
forty=("${images[@]:0:40}")
reader_one() { timed "$1" "$min_reader" "${one[@]}"; }
reader_thousand() { timed "$1" "$min_reader" "${thousand[@]}"; }
# The JSON floor writes what the command writes for each image, made once
# here from the first (all are copies of one), so that both write the same bytes.
line=$("$cli" list --json-lines "${one[@]}")
[[ $line == *"\"${one[0]}\""* ]] || {
    echo "processes.sh: list --json-lines does not name the image as given: $line" >&2
    exit 1
}
printf '%s\n' "${line/"\"${one[0]}\""/\"@IMAGE@\"}" >"$work/json-template"
cmp -s <("$min_reader" --lines "$work/json-template" "${forty[@]}") \
    <("$cli" list --json-lines "${forty[@]}") || {
    echo "processes.sh: the JSON floor does not write what list --json-lines writes" >&2
    exit 1
}
writer_all() { timed "$1" "$min_reader" --lines "$work/json-template" "${images[@]}"; }
check_one() { timed "$1" "$cli" check "${one[@]}"; }
check_thousand() { timed "$1" "$cli" check "${thousand[@]}"; }
list_one() { timed "$1" "$cli" list "${one[@]}"; }
list_thousand() { timed "$1" "$cli" list "${thousand[@]}"; }
json_all() { timed "$1" "$cli" list --json-lines "${images[@]}"; }
json_forty() { timed "$1" "$cli" list --json-lines "${forty[@]}"; }

reader='a reader that reads each file and prints a line'
for command in check list; do
    for count in one thousand; do
        case $count in one) shown='one image' goal=1.3 ;; *) shown='1,000 images' goal=1.2 ;; esac
        # list has no goal of its own: it is measured beside check, against the same reader.
        [ "$command" = check ] || goal=-
        measure "$command-$count" "reader_$count" "${command}_$count"
        report "$command-$count" 1 "$goal" "\`tarnwick-cli $command\` of $shown" "$reader"
        report "$command-$count" 3 - 'its peak memory' "the reader's"
    done
done
measure json writer_all json_all
report json 1 1.5 "\`tarnwick-cli list --json-lines\` of 4,000 images" \
    "a reader that writes each image's JSON as it reads it (the same bytes, made beforehand)"
measure json-forty json_forty json_all
report json-forty 3 1.25 'its peak memory' "the same command on 40 images"

# --- The window ------------------------------------------------------------

# What a start reads from disk: both programs, their libraries, Qt's
# plugins and theirs, fonts, keyboard maps and the locale.
qt_core=$(ldd "$program" | awk '/libQt6Core/ {print $3}')
plugins=$(dirname "$(readlink -f "$qt_core")")/qt6/plugins
{
    readlink -f "$program" "$label_window"
    ldd "$program" "$label_window" | awk '$2 == "=>" && $3 ~ /^\// {print $3}'
    find "$plugins" -name '*.so' | while read -r so; do
        echo "$so"
        ldd "$so" | awk '$2 == "=>" && $3 ~ /^\// {print $3}'
    done
    find /usr/share/fonts /etc/fonts /var/cache/fontconfig /usr/share/X11/xkb \
        /usr/share/X11/locale /usr/lib/locale "$HOME/.cache" -type f 2>/dev/null || true
} | sort -u >"$work/start-files"

window_size=
# window_runs PLATFORM COLD [LOADED]: LOADED opens an image in each pane.
window_runs() {
    local platform=$1 cold=$2 loaded=${3:-}
    export QT_QPA_PLATFORM=$platform
    cool() {
        if [ "$cold" = cold ]; then
            xargs -d '\n' "$evict" <"$work/start-files" >>"$work/res/evicted"
        fi
    }
    label_start() {
        cool
        timed "$1" "$label_window" "$window_size"
    }
    program_start() {
        cool
        timed "$1" "$program" ${loaded:+--source "$work/version0.sav" --dest "$work/version1.sav"}
    }
    : >"$work/res/evicted"
    measure "window-$platform-$cold${loaded:+-loaded}" label_start program_start
    unset QT_QPA_PLATFORM
}
# The program's window is fixed in size; the label window takes it.
frame_size() {
    QT_QPA_PLATFORM=$1 "$bench_time" --frame "$2" ${3:+"$3"} | cut -d' ' -f4,5 | tr ' ' x
}

window_figures() { # PLATFORM DESCRIPTION
    local platform=$1 how=$2 size
    window_size=$(frame_size "$platform" "$program")
    size=$(frame_size "$platform" "$label_window" "$window_size")
    [ "$size" = "$window_size" ] || {
        echo "processes.sh: the label window painted at $size, not $window_size" >&2
        exit 1
    }
    window_runs "$platform" warm
    report "window-$platform-warm" 1 1.10 "the window's first painted frame, warm ($how)" \
        "a $window_size window showing one label"
    report "window-$platform-warm" 3 1.10 'its peak memory' "the label window's"
    window_runs "$platform" warm loaded
    report "window-$platform-warm-loaded" 1 - 'the same with an image loaded in each pane' \
        "the label window"
    report "window-$platform-warm-loaded" 3 - 'its peak memory' "the label window's"
    window_runs "$platform" cold
    awk '{b += $1; a += $2; p += $3} END {
        printf "  cold: of %d pages the two programs start from, %.0f were cached before a run and %.0f after the eviction, on average; what stays is mapped by running programs\n",
            p / NR, b / NR, a / NR }' "$work/res/evicted"
    report "window-$platform-cold" 1 1.10 "the window's first painted frame, cold ($how)" \
        "the label window, cold"
    report "window-$platform-cold" 3 1.10 'its peak memory' "the label window's"
}

frame=yes
window_figures offscreen "Qt's offscreen platform"

if command -v Xvfb >/dev/null; then
    exec {display_fd}<> <(:)
    Xvfb -displayfd "$display_fd" -screen 0 1280x1024x24 -nolisten tcp -noreset \
        >"$work/xvfb.log" 2>&1 &
    xvfb=$!
    read -r -t 10 -u "$display_fd" display || {
        cat "$work/xvfb.log" >&2
        echo "processes.sh: Xvfb did not start" >&2
        exit 1
    }
    export DISPLAY=:$display
    window_figures xcb "an X server, Xvfb"
else
    echo "processes.sh: Xvfb is missing (package xvfb): the window on an X server is not measured" >&2
fi
frame=

echo
echo "The goals table ($(nproc) cores, 1-minute load $(cut -d' ' -f1 /proc/loadavg) at the end):"
echo
echo "| figure | measured | floor | ratio (middle half) | goal |"
echo "|---|---|---|---|---|"
cat "$work/table"
