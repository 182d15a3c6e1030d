#!/usr/bin/env bash
# The command line and the window as a user runs them, whole processes, each
# against a floor measured in the same run: floor and subject take turns run
# by run (which goes first alternates too), each run timed by bench_time from
# its start to its end (the window: to its first painted frame), with its
# CPU time and peak memory from the kernel. For each figure it prints the
# medians, the median of the run-by-run ratios with their middle half and
# range, and at the end the goals table and the scale table in the README's
# format. A figure is ROUNDS rounds; a round is some runs of floor and
# subject each, its ratio that of their medians. A figure with a goal takes
# one run more to each round, up to MAX_RUNS, until the middle half of its
# rounds' ratios is narrower than a tenth of the goal; it meets its goal only
# when their upper quartile does, so that the noise of a run cannot make it. Every image it reads or
# writes is whole on disk (no holes) and as the command line writes it.
# Usage: bench/processes.sh BUILD_DIR [ROUNDS [MAX_RUNS [SCALE_ROUNDS]]]
# With BENCH_ONLY set, only the figures whose keys match that extended
# regular expression are measured (json-10, check-40, backups, scale-json-...);
# the files they need are made all the same.
# Backquotes in the titles are the table's Markdown; the escapes are built on purpose.
# shellcheck disable=SC2016,SC2059
set -euo pipefail

build=${1:?usage: processes.sh BUILD_DIR [ROUNDS [MAX_RUNS [SCALE_ROUNDS]]]}
rounds=${2:-21}
max_runs=${3:-10}
scale_rounds=${4:-11}
export LC_ALL=C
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
: >"$work/scale"
# Settings and backups in scratch folders on the images' file system.
export HOME=$work/home
export XDG_CONFIG_HOME=$work/home/config XDG_RUNTIME_DIR=$work/home/runtime
export XDG_STATE_HOME=$work/state/plain
mkdir -p "$XDG_CONFIG_HOME" "$work/state"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# The flushes are the saves' main cost: on a file system that keeps files in
# memory they cost nothing, and the save figures say little.
echo "Whole processes: $(nproc) cores, 1-minute load $(cut -d' ' -f1 /proc/loadavg) at the start;" \
    "$rounds rounds of 1 to $max_runs runs of each floor and each subject, taking turns ($scale_rounds rounds of 1 for the scale table);" \
    "files on $(stat -f -c %T "$work")"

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

# The figures' arithmetic, shared by the awk programs below. The rows read
# are a run of floor and subject each, taking turns: F and G hold column c of
# them. A round is k of those pairs in a row; its figure is each side's median
# over them and its ratio the subject's over the floor's, so that more runs
# to a round make the middle half of the rounds' ratios narrower.
awk_figures='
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
# Fills f, g and r with the rounds of k pairs, sorted; returns how many.
function group(k,   n, b, i, tf, tg) {
    n = int(NR / k)
    for (b = 1; b <= n; b++) {
        for (i = 1; i <= k; i++) { tf[i] = F[(b - 1) * k + i]; tg[i] = G[(b - 1) * k + i] }
        sort(tf, k); sort(tg, k)
        f[b] = at(tf, k, 0.5); g[b] = at(tg, k, 0.5); r[b] = f[b] > 0 ? g[b] / f[b] : 0
    }
    sort(f, n); sort(g, n); sort(r, n)
    return n
}
{ s = NF / 2; F[NR] = $c; G[NR] = $(s + c) }
'

# ratio_spread KEY COLUMN K: the width of the middle half of the ratios of
# the rounds of K runs so far.
ratio_spread() {
    paste -d' ' "$work/res/$1.floor" "$work/res/$1.subject" |
        awk -v c="$2" -v k="$3" "$awk_figures"'
        END { n = group(k); printf "%.4f\n", at(r, n, 0.75) - at(r, n, 0.25) }'
}

# measure KEY FLOOR SUBJECT [COLUMN GOAL]: FLOOR and SUBJECT are functions
# that take the file to append to and the run's number; one warm-up run of
# each first, then rounds runs of each, taking turns. With a goal, every
# round takes one run more of each, up to max_runs, until the middle half of
# COLUMN's ratios is narrower than a tenth of the goal.
wanted() { [ -z "${BENCH_ONLY:-}" ] || [[ $1 =~ ^($BENCH_ONLY)$ ]]; }
measure() {
    local key=$1 floor=$2 subject=$3 column=${4:-} goal=${5:-} r=0 k=1
    wanted "$key" || return 0
    local fo=$work/res/$key.floor so=$work/res/$key.subject
    : >"$fo"
    : >"$so"
    "$floor" /dev/null -1
    "$subject" /dev/null -1
    while :; do
        if ((r == rounds * k)); then
            if [ -z "$goal" ] || ((k >= max_runs)); then
                break
            fi
            awk -v w="$(ratio_spread "$key" "$column" "$k")" -v g="$goal" 'BEGIN { exit !(w < g / 10) }' &&
                break
            k=$((k + 1))
        fi
        if ((r % 2 == 0)); then
            "$floor" "$fo" "$r"
            "$subject" "$so" "$r"
        else
            "$subject" "$so" "$r"
            "$floor" "$fo" "$r"
        fi
        r=$((r + 1))
    done
    echo "$k" >"$work/res/$key.runs"
}

# report KEY COLUMN GOAL TITLE FLOOR_TITLE: prints one figure and adds its
# row to the table. COLUMN: 1 wall time, 2 CPU time, 3 peak memory. GOAL: the
# highest ratio that meets it, or - for none. Met only when the upper
# quartile of the rounds' ratios is within it.
report() {
    local key=$1 column=$2 goal=$3 title=$4 floor_title=$5
    wanted "$key" || return 0
    paste -d' ' "$work/res/$key.floor" "$work/res/$key.subject" |
        awk -v c="$column" -v goal="$goal" -v title="$title" -v ft="$floor_title" \
            -v k="$(cat "$work/res/$key.runs")" -v table="$work/table" "$awk_figures"'
        function shown(v) {
            if (c == 3) return sprintf("%.1f MiB", v / 1024)
            if (v >= 100000) return sprintf("%.0f ms", v / 1000)
            if (v >= 10000) return sprintf("%.1f ms", v / 1000)
            return sprintf("%.2f ms", v / 1000)
        }
        END {
            n = group(k)
            ratio = at(r, n, 0.5); upper = at(r, n, 0.75)
            # Judged as shown, to two decimals as the goals are given, on the upper quartile.
            verdict = goal == "-" ? "" : (sprintf("%.2f", upper) + 0 <= goal + 0 ? "met" : "MISSED")
            printf "%-58s %11s  floor %11s  ratio %5.2f (middle half %.2f-%.2f, all %.2f-%.2f; %d rounds of %d)%s\n",
                title, shown(at(g, n, 0.5)), shown(at(f, n, 0.5)), ratio,
                at(r, n, 0.25), upper, r[1], r[n], n, k,
                goal == "-" ? "" : sprintf("  goal <= %.2f %s", goal, verdict)
            printf "| %s | %s | %s, %s | %.2f (%.2f–%.2f) | %d × %d | %s |\n",
                title, shown(at(g, n, 0.5)), ft, shown(at(f, n, 0.5)), ratio,
                at(r, n, 0.25), upper, n, k,
                goal == "-" ? "—" : sprintf("≤ %.2f (%s)", goal, verdict == "met" ? "met" : "missed by " sprintf("%.2f", upper - goal)) >>table
        }'
}

# scale DIMENSION COUNT UNITS KEY [BASE]: adds the row of KEY, measured with
# scale_runs rounds, to the scale table: COUNT as shown, the medians of
# subject and floor, and what each unit costs: each call does UNITS of them,
# and a unit's cost is what the call takes above the row BASE (the same
# dimension's first), divided by the units it adds, which leaves the start out.
scale() {
    local dimension=$1 count=$2 units=$3 key=$4 base=${5:-}
    wanted "$key" || return 0
    echo "$units" >"$work/res/$key.units"
    paste -d' ' "$work/res/$key.floor" "$work/res/$key.subject" |
        awk -v c=1 -v d="$dimension" -v count="$count" -v units="$units" -v table="$work/scale" \
            -v medians="$work/res/$key.medians" \
            -v base_units="$([ -z "$base" ] || cat "$work/res/$base.units")" \
            -v base="$([ -z "$base" ] || cat "$work/res/$base.medians")" "$awk_figures"'
        function us(v) {
            if (v >= 10000) return sprintf("%.1f ms", v / 1000)
            if (v >= 1000) return sprintf("%.2f ms", v / 1000)
            if (v >= 100) return sprintf("%.0f µs", v)
            return sprintf("%.2f µs", v)
        }
        { M[NR] = $(s + 3); FM[NR] = $3 }
        END {
            n = group(1)
            mg = at(g, n, 0.5); mf = at(f, n, 0.5); ratio = at(r, n, 0.5)
            sort(M, NR); sort(FM, NR)
            print mg, mf > medians
            if (base == "") {
                unit = "—"; floor_unit = "—"
            } else {
                split(base, b, " ")
                unit = us((mg - b[1]) / (units - base_units))
                floor_unit = us((mf - b[2]) / (units - base_units))
            }
            line = sprintf("| %s | %s | %s | %s | %s | %s | %.2f | %.1f MiB / %.1f MiB |",
                d, count, us(mg), unit, us(mf), floor_unit, ratio, at(M, NR, 0.5) / 1024, at(FM, NR, 0.5) / 1024)
            print line
            print line >>table
        }'
}

# --- The images ------------------------------------------------------------

# One block as a save writes it. header SIZE TYPE TITLE.
header() {
    local size=$1 type=$2 title=$3
    printf "\\x$(printf %02x $((size & 255)))\\x$(printf %02x $((size >> 8)))"
    printf "\\x$(printf %02x "$type")\\x00"
    head -c 12 /dev/zero
    printf '%s' "$title"
    head -c $((32 - ${#title})) /dev/zero
}
# Forty blocks of their own bytes, each a fortieth of what an image holds:
# a full card has forty, a played one ten.
block_size=1638
for ((i = 0; i < 40; i++)); do
    { header "$block_size" $((i % 2)) "Save $i" && head -c $((block_size - 48)) /dev/urandom; } \
        >"$work/$i.blk"
done
# make_image PATH ENTRIES [FIRST]: an image of ENTRIES blocks as the command
# line writes it, from block FIRST on.
make_image() {
    local path=$1 entries=$2 first=${3:-0} i blocks=()
    for ((i = 0; i < entries; i++)); do
        blocks+=("$work/$(((first + i) % 40)).blk")
    done
    "$cli" import --no-backup "$path" "${blocks[@]}" >/dev/null
}
# copies SOURCE FILE...: each FILE a whole copy of SOURCE, written out byte
# by byte (no holes), a thousand files to a process.
copies() {
    local source=$1 i
    shift
    local files=("$@")
    for ((i = 0; i < ${#files[@]}; i += 1000)); do
        tee "${files[@]:i:1000}" <"$source" >/dev/null
    done
}
# dense FILE...: fails when any of them has holes.
dense() {
    stat -c '%b %B %s %n' "$@" | awk '$1 * $2 < $3 {
        print "processes.sh: " $4 " has holes; the bench reads only whole files" > "/dev/stderr"; bad = 1 }
        END { exit bad }'
}
mkdir "$work/saves" "$work/img10" "$work/img40"
make_image "$work/source.sav" 10
# Two versions of the image each save replaces, taken in turn, so that the
# file replaced never equals its newest backup and every save keeps one.
make_image "$work/version0.sav" 10 0
make_image "$work/version1.sav" 10 5
for e in 1 10 20 40; do
    make_image "$work/entries$e.sav" "$e"
done
# Images to read: 10,000 of ten entries, 4,000 of forty, names of one length.
images10=() images40=()
for ((i = 0; i < 10000; i++)); do
    printf -v f '%s/img10/%05d.sav' "$work" "$i"
    images10+=("$f")
    if ((i < 4000)); then
        printf -v f '%s/img40/%05d.sav' "$work" "$i"
        images40+=("$f")
    fi
done
copies "$work/entries10.sav" "${images10[@]}"
copies "$work/entries40.sav" "${images40[@]}"
dense "$work"/*.sav "${images10[0]}" "${images10[9999]}" "${images40[0]}" "${images40[3999]}"
"$cli" check "${images10[@]:0:1000}" "${images40[@]:0:1000}" >/dev/null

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
floor_link() {
    put_back "$work/saves/floor-link.sav" "$2"
    timed "$1" "$save_floor" --link "$work/state/floor-backups" "$work/source.sav" \
        "$work/saves/floor-link.sav"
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
measure copy-backup floor_backup copy_backup 1 1.25
report copy-backup 1 1.25 '`tarnwick-cli copy` of one entry, keeping a backup' \
    'durable replace + durable copy of the old image as the backup'
report copy-backup 2 - 'the same, CPU time' 'the floor'"'"'s CPU time'
measure copy-link floor_link copy_backup 1 1.5
report copy-link 1 1.5 'the same save keeping a backup' \
    'durable replace + durable hard link of the old image as the backup'
report copy-link 2 - 'the same, CPU time' 'the floor'"'"'s CPU time'
measure copy-plain floor_plain copy_plain 1 1.25
report copy-plain 1 1.25 'the same copy with `--no-backup`' \
    'durable replace (write, flush, rename, folder flush)'
report copy-plain 2 - 'the same, CPU time' 'the floor'"'"'s CPU time'

# --- Crowded backup folders --------------------------------------------------

# The key a backup's name carries for the image at PATH (its real path):
# FNV-1a of it, sixteen hex digits; key8 the key of before, folded to eight.
key16() {
    local s=$1 h=-3750763034362895579 i c
    for ((i = 0; i < ${#s}; i++)); do
        printf -v c '%d' "'${s:i:1}"
        h=$(((h ^ c) * 1099511628211))
    done
    printf '%016x' "$h"
}
key8() {
    local h=$((0x$(key16 "$1")))
    printf '%08x' $(((h >> 32 & 0xffffffff) ^ (h & 0xffffffff)))
}
# One real backup shows where backups go and checks the keys worked out here.
probe=$work/state/probe
cp "$work/version0.sav" "$work/saves/other.sav"
XDG_STATE_HOME=$probe "$cli" copy "$work/source.sav" 1 --to "$work/saves/other.sav" >/dev/null
made=$(cd "$probe" && find . -type f -name 'other.sav.*')
[[ $made =~ ^\./(.*)/other\.sav\.([0-9a-f]{16})/other\.sav\.([0-9a-f]{16})\.[0-9]{8}T[0-9]{6}Z\.000\.sav$ ]] || {
    echo "processes.sh: the probe's backup has a name this script does not know: $made" >&2
    exit 1
}
backups_rel=${BASH_REMATCH[1]}
key=${BASH_REMATCH[2]}
saves_real=$(realpath "$work/saves")
[ "$(key16 "$saves_real/other.sav")" = "$key" ] || {
    echo "processes.sh: the probe's key $key is not the one worked out here" >&2
    exit 1
}
# backup_name VARIABLE IMAGE_NAME KEY N: a backup's name, N seconds into 2020.
backup_name() {
    printf -v "$1" '%s.%s.20200101T%02d%02d%02dZ.000.sav' "$2" "$3" $(($4 / 3600 % 24)) \
        $(($4 / 60 % 60)) $(($4 % 60))
}

# Three folders of other images' backups, named and placed as this build
# names and places them: 20 of each of 1,000 images, one of each of 20,000,
# and 20,000 flat in the backup folder itself as older builds kept them, a
# quarter of those with the eight-digit keys of before.
crowded=$work/state/crowded others=$work/state/others flat=$work/state/flat
(
    umask 077
    mkdir -p "$crowded/$backups_rel" "$others/$backups_rel" "$flat/$backups_rel"
    files=() folders=()
    for ((i = 0; i < 1000; i++)); do
        printf -v k %016x $((0x5eed0000000 + i * 7919))
        folders+=("$crowded/$backups_rel/other-$i.sav.$k")
        for ((j = 0; j < 20; j++)); do
            backup_name b "other-$i.sav" "$k" "$j"
            files+=("$crowded/$backups_rel/other-$i.sav.$k/$b")
        done
    done
    for ((i = 0; i < 20000; i++)); do
        printf -v k %016x $((0x5eed0000000 + i * 7919))
        folders+=("$others/$backups_rel/other-$i.sav.$k")
        backup_name b "other-$i.sav" "$k" 0
        files+=("$others/$backups_rel/other-$i.sav.$k/$b")
        if ((i % 4 == 0)); then k=${k:8}; fi
        backup_name b "other-$i.sav" "$k" $((i % 40))
        files+=("$flat/$backups_rel/$b")
    done
    printf '%s\0' "${folders[@]}" | xargs -0 mkdir
    printf 'not read' >"$work/not-read"
    copies "$work/not-read" "${files[@]}"
)
# The images saved for the first time there are each saved once: two flat
# backups of each lie among the flat ones, one of them with the old key.
(
    umask 077
    files=()
    for ((r = 0; r <= rounds * max_runs; r++)); do
        name=first-flat-$r.sav
        backup_name b "$name" "$(key16 "$saves_real/$name")" 1
        files+=("$flat/$backups_rel/$b")
        backup_name b "$name" "$(key8 "$saves_real/$name")" 2
        files+=("$flat/$backups_rel/$b")
    done
    copies "$work/version1.sav" "${files[@]}"
)

# first_save KIND STATE OUT RUN: an image of the saves folder's, saved for the
# first time, keeping its first backup in STATE.
first_save() {
    local image=$work/saves/first-$1-$(($4 + 1)).sav
    put_back "$image" "$4"
    XDG_STATE_HOME=$2 timed "$3" "$cli" copy "$work/source.sav" 1 --to "$image"
}
# The floor's backup folder is made beforehand, as the others are, but empty.
first_empty() {
    local state=$work/state/empty-$(($2 + 1))
    (umask 077 && mkdir -p "$state/$backups_rel")
    first_save empty "$state" "$@"
}
first_crowded() { first_save crowded "$crowded" "$@"; }
first_others() { first_save others "$others" "$@"; }
first_flat() { first_save flat "$flat" "$@"; }
empty_title='the same first save into an empty backup folder'
measure first-crowded first_empty first_crowded 1 1.10
report first-crowded 1 1.10 'the first save of an image, beside 20 backups of each of 1,000 others' \
    "$empty_title"
measure first-others first_empty first_others 1 1.10
report first-others 1 1.10 'the first save of an image, beside one backup of each of 20,000 others' \
    "$empty_title"
measure first-flat first_empty first_flat 1 1.10
report first-flat 1 1.10 'the first save of an image, beside 20,000 flat backups of the older layout' \
    "$empty_title"
report first-flat 2 - 'the same, CPU time' 'the floor'"'"'s CPU time'
# What the first saves left of their own flat backups: those of the images
# not saved (max_runs is the most) are still there.
if wanted first-flat; then
    saved=$((rounds * $(cat "$work/res/first-flat.runs") + 1)) unsaved=$((rounds * max_runs + 1))
    unsaved=$((unsaved - saved))
    left=$(($(find "$flat/$backups_rel" -maxdepth 1 -type f -name 'first-flat-*' | wc -l) - 2 * unsaved))
    left_old=$(($(find "$flat/$backups_rel" -maxdepth 1 -type f -name 'first-flat-*' -regextype posix-extended -regex '.*\.[0-9a-f]{8}\.2020[^/]*' | wc -l) - unsaved))
    echo "  of the $((2 * saved)) flat backups of the $saved images saved there, $left were left where they were, $left_old of them with the old key"
fi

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
measure crowded alone_save crowded_save 1 1.10
report crowded 1 1.10 'a later save keeping a backup, beside 20 backups of each of 1,000 others' \
    'the same save with only its own'
# The others must not have counted as the image's own.
own=0
if wanted crowded; then
    own=$(XDG_STATE_HOME=$crowded "$cli" backups "$work/saves/crowded.sav" | wc -l)
fi
others_count=$(find "$crowded" -type f -name 'other-*' | wc -l)
if [ "$own" -gt 40 ] || [ "$others_count" -ne 20000 ]; then
    echo "processes.sh: the crowded folder is not as made: $own lines of own backups, $others_count others" >&2
    exit 1
fi

# --- The image's folder ------------------------------------------------------

# Saves folders of 10 to 20,000 files: the image, and the saves and states of
# other games beside it, which no save reads.
for n in 10 100 1000 20000; do
    mkdir "$work/folder$n"
    files=()
    for ((i = 1; i < n; i++)); do
        case $((i % 3)) in 0) files+=("$work/folder$n/game-$i.sav") ;; 1) files+=("$work/folder$n/game-$i.st0") ;; *) files+=("$work/folder$n/game-$i.png") ;; esac
    done
    copies "$work/not-read" "${files[@]}"
done
# folder_save N OUT RUN: a save without a backup in the folder of N files.
folder_save() {
    put_back "$work/folder$1/image.sav" "$3"
    timed "$2" "$cli" copy "$work/source.sav" 1 --to "$work/folder$1/image.sav" --no-backup
}
folder_floor() {
    put_back "$work/folder$1/floor.sav" "$3"
    timed "$2" "$save_floor" "$work/source.sav" "$work/folder$1/floor.sav"
}
save_in_ten() { folder_save 10 "$@"; }
save_in_many() { folder_save 20000 "$@"; }
measure folder save_in_ten save_in_many 1 1.10
report folder 1 1.10 'a save in a folder of 20,000 files (`--no-backup`)' 'the same save in a folder of 10'
report folder 2 - 'the same, CPU time' 'the floor'"'"'s CPU time'
rm -f "$work/folder10/image.sav" "$work/folder20000/image.sav"

# --- Reading images --------------------------------------------------------

reader='a reader that reads each file and prints a line'
# json_template IMAGE: the line list --json-lines writes for IMAGE, its name
# made @IMAGE@, so that the writer floor writes the same bytes.
json_template() {
    local line
    line=$("$cli" list --json-lines "$1")
    [[ $line == *"\"$1\""* ]] || {
        echo "processes.sh: list --json-lines does not name the image as given: $line" >&2
        exit 1
    }
    printf '%s\n' "${line/"\"$1\""/\"@IMAGE@\"}" >"$2"
}
json_template "${images10[0]}" "$work/json10"
json_template "${images40[0]}" "$work/json40"
cmp -s <("$min_reader" --lines "$work/json10" "${images10[@]:0:40}") \
    <("$cli" list --json-lines "${images10[@]:0:40}") || {
    echo "processes.sh: the JSON floor does not write what list --json-lines writes" >&2
    exit 1
}
set_images() { # ENTRIES COUNT: the images of the next rows
    local -n all=images$1
    chosen=("${all[@]:0:$2}")
    template=$work/json$1
}
reader_run() { timed "$1" "$min_reader" "${chosen[@]}"; }
twice_run() { timed "$1" "$min_reader" --twice "${chosen[@]}"; }
writer_run() { timed "$1" "$min_reader" --lines "$template" "${chosen[@]}"; }
check_run() { timed "$1" "$cli" check "${chosen[@]}"; }
list_run() { timed "$1" "$cli" list "${chosen[@]}"; }
json_run() { timed "$1" "$cli" list --json-lines "${chosen[@]}"; }

for e in 10 40; do
    set_images "$e" 1
    measure "check-one-$e" reader_run check_run 1 1.3
    report "check-one-$e" 1 1.3 "\`tarnwick-cli check\` of one image of $e entries" "$reader"
    set_images "$e" 1000
    measure "check-$e" reader_run check_run 1 1.2
    report "check-$e" 1 1.2 "\`tarnwick-cli check\` of 1,000 images of $e entries" "$reader"
    report "check-$e" 3 - 'its peak memory' "the reader's"
    # check takes an image's bytes only when two reads running agree.
    measure "check-twice-$e" twice_run check_run
    report "check-twice-$e" 1 - 'the same' 'a reader that reads each file twice and compares the reads'
    measure "list-$e" reader_run list_run
    report "list-$e" 1 - "\`tarnwick-cli list\` of 1,000 images of $e entries" "$reader"
    set_images "$e" 4000
    measure "json-$e" writer_run json_run 1 1.5
    report "json-$e" 1 1.5 "\`tarnwick-cli list --json-lines\` of 4,000 images of $e entries" \
        "a reader that writes each image's JSON as it reads it (the same bytes, made beforehand)"
done

# The peak memory of --json-lines in the number of paths and their length:
# 40 and 4,000 images under a folder whose name makes each path 170 bytes.
long=$work/long/$(printf 'x%.0s' $(seq 1 $((170 - ${#work} - 16))))
mkdir -p "$long"
long_images=()
for ((i = 0; i < 4000; i++)); do
    printf -v f '%s/%05d.sav' "$long" "$i"
    long_images+=("$f")
done
[ ${#long_images[0]} -eq 170 ] || {
    echo "processes.sh: the long paths are ${#long_images[0]} bytes, not 170" >&2
    exit 1
}
ln -- "${images10[@]:0:4000}" "$long/"
chosen=("${images10[@]:0:40}")
json_short_forty() { timed "$1" "$cli" list --json-lines "${chosen[@]}"; }
json_short_all() { timed "$1" "$cli" list --json-lines "${images10[@]:0:4000}"; }
json_long_forty() { timed "$1" "$cli" list --json-lines "${long_images[@]:0:40}"; }
json_long_all() { timed "$1" "$cli" list --json-lines "${long_images[@]}"; }
measure json-count json_short_forty json_short_all 3 1.25
report json-count 3 1.25 '`list --json-lines` of 4,000 images: peak memory' \
    'the same command on 40 images'
measure json-long json_long_forty json_long_all 3 1.25
report json-long 3 1.25 'the same of 4,000 paths of 170 bytes: peak memory' \
    'the same command on 40 of them'

# --- One image's backups -----------------------------------------------------

# An image with 10,000 backups in its own folder, a second apart, whole
# images of two versions in turn, as the saves before a prune leave them.
# backups_of N: a backup folder holding the image's first N of them.
many_real=$saves_real/many.sav
many_key=$(key16 "$many_real")
cp "$work/version0.sav" "$work/saves/many.sav"
many_files=()
for ((i = 0; i < 10000; i++)); do
    backup_name b many.sav "$many_key" "$i"
    many_files+=("$b")
done
for n in 1 10 100 1000 10000; do
    (
        umask 077
        folder=$work/state/many$n/$backups_rel/many.sav.$many_key
        mkdir -p "$folder"
        if [ "$n" -eq 1 ]; then
            copies "$work/version1.sav" "$folder/${many_files[0]}"
        else
            even=() odd=()
            for ((i = 0; i < n; i++)); do
                if ((i % 2)); then odd+=("$folder/${many_files[i]}"); else even+=("$folder/${many_files[i]}"); fi
            done
            copies "$work/version0.sav" "${even[@]}"
            copies "$work/version1.sav" "${odd[@]}"
        fi
    )
    XDG_STATE_HOME=$work/state/many$n "$cli" backups "$work/saves/many.sav" >"$work/many$n.text"
    lines=$(grep -c '^ *[0-9]\+  ' "$work/many$n.text")
    [ "$lines" -eq "$n" ] || {
        echo "processes.sh: backups lists $lines of the $n backups made" >&2
        exit 1
    }
done
backups_count=10000
backups_run() {
    XDG_STATE_HOME=$work/state/many$backups_count timed "$1" "$cli" backups "$work/saves/many.sav"
}
backups_floor() {
    timed "$1" "$min_reader" --folder "$work/state/many$backups_count/$backups_rel/many.sav.$many_key" \
        "$work/many$backups_count.text"
}
# The floor reads as many files as the command lists backups, record by record.
"$min_reader" --folder "$work/state/many10000/$backups_rel/many.sav.$many_key" \
    "$work/many10000.text" | cmp -s - "$work/many10000.text" || {
    echo "processes.sh: the listing floor does not print what backups prints" >&2
    exit 1
}
measure backups backups_floor backups_run 1 1.5
report backups 1 1.5 '`tarnwick-cli backups` of an image with 10,000 backups' \
    'a listing of the folder that reads each backup and prints the same lines'
report backups 3 - 'its peak memory' "the listing's"
one_backups_run() {
    XDG_STATE_HOME=$work/state/many10 timed "$1" "$cli" backups "$work/saves/many.sav"
}
measure backups-memory one_backups_run backups_run 3 1.25
report backups-memory 3 1.25 'its peak memory' 'the same command on an image with 10 backups'

# --- The scale table ---------------------------------------------------------

saved_rounds=$rounds
rounds=$scale_rounds
echo
echo "The scale table: the median of $scale_rounds rounds of each; a unit's cost is what a call takes above the first row's, per unit added"
for command in check json; do
    case $command in check) floor=reader_run title='`check`' ;; *) floor=writer_run title='`list --json-lines`' ;; esac
    first=
    for n in 1 10 100 1000 10000; do
        set_images 10 "$n"
        measure "scale-$command-$n" "$floor" "${command}_run"
        scale "$title: images per call" "$n" "$n" "scale-$command-$n" ${first:+scale-$command-1}
        first=yes
    done
done
first=
for e in 1 10 20 40; do
    chosen=()
    for ((i = 0; i < 1000; i++)); do chosen+=("$work/entries$e-$i.sav"); done
    copies "$work/entries$e.sav" "${chosen[@]}"
    json_template "${chosen[0]}" "$work/json-e$e"
    template=$work/json-e$e
    measure "scale-entries-$e" writer_run json_run
    scale '`list --json-lines` of 1,000 images: entries in each (a unit: an entry)' "$e" "$((1000 * e))" \
        "scale-entries-$e" ${first:+scale-entries-1}
    first=yes
    rm -f "${chosen[@]}"
done
first=
for n in 1 10 100 1000 10000; do
    backups_count=$n
    measure "scale-backups-$n" backups_floor backups_run
    scale '`backups`: backups of one image' "$n" "$n" "scale-backups-$n" ${first:+scale-backups-1}
    first=yes
done
first=
for n in 10 100 1000 20000; do
    eval "scale_save_$n() { folder_save $n \"\$@\"; }; scale_floor_$n() { folder_floor $n \"\$@\"; }"
    measure "scale-folder-$n" "scale_floor_$n" "scale_save_$n"
    scale '`copy --no-backup`: files in the image'"'"'s folder' "$n" "$n" "scale-folder-$n" ${first:+scale-folder-10}
    first=yes
    rm -f "$work/folder$n/image.sav" "$work/folder$n/floor.sav"
done
rounds=$saved_rounds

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
    if [ -n "$loaded" ]; then
        measure "window-$platform-$cold-loaded" label_start program_start
    else
        measure "window-$platform-$cold" label_start program_start 1 1.10
    fi
    unset QT_QPA_PLATFORM
}
# The program's window is fixed in size; the label window takes it.
frame_size() {
    QT_QPA_PLATFORM=$1 "$bench_time" --frame "$2" ${3:+"$3"} | cut -d' ' -f4,5 | tr ' ' x
}

window_figures() { # PLATFORM DESCRIPTION
    local platform=$1 how=$2 size
    wanted "window-$platform-warm" || wanted "window-$platform-warm-loaded" ||
        wanted "window-$platform-cold" || return 0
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
    wanted "window-$platform-cold" && awk '{b += $1; a += $2; p += $3} END {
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
echo "| figure | measured | floor | ratio (middle half) | rounds | goal (judged on the upper quartile) |"
echo "|---|---|---|---|---|---|"
cat "$work/table"
echo
echo "The scale table (medians of $scale_rounds rounds):"
echo
echo "| what grows | how many | the command | a unit | its floor | a unit | ratio | peak memory / floor's |"
echo "|---|---|---|---|---|---|---|---|"
cat "$work/scale"
