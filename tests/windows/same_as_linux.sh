#!/usr/bin/env bash
# tarnwick-cli.exe under Wine against the Linux tarnwick-cli on the same
# images: the same output and exit code for listing, showing and checking,
# and the same bytes from a copy, its backup, a restore, a delete and a move.
#
#   same_as_linux.sh <linux tarnwick-cli> <tarnwick-cli.exe> <folder of images>
#
# Needs WINEPREFIX; the Windows program keeps its backups there.
set -euo pipefail

linux=$(realpath "$1")
windows=$(realpath "$2")
images=$3
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
windows_backups=$(echo "$WINEPREFIX"/drive_c/users/*/AppData/Local)/Tarnwick/backups
rm -rf "$windows_backups"
failures=0

for side in linux windows; do
    mkdir -p "$work/$side/images" "$work/$side/state"
    cp "$images"/* "$work/$side/images/"
    cp "$images/empty-destination" "$work/$side/dest.sav"
done

# run <name> <args...>: both programs in their own copy of the files.
run() {
    local name=$1
    shift
    local code=0
    (cd "$work/linux" && XDG_STATE_HOME="$work/linux/state" "$linux" "$@" \
        > "$name.out" 2> "$name.err") || code=$?
    echo "$code" > "$work/linux/$name.code"
    code=0
    (cd "$work/windows" && "$wine" "$windows" "$@" > "$name.out" 2> "$name.err") || code=$?
    echo "$code" > "$work/windows/$name.code"
}

same() {
    if ! cmp -s "$work/linux/$1" "$work/windows/$1"; then
        echo "differs: $1"
        diff <(od -c "$work/linux/$1") <(od -c "$work/windows/$1") | head -n 10 || true
        failures=$((failures + 1))
    fi
}

# same_run <name> <args...>: output and exit code too.
same_run() {
    local name=$1
    run "$@"
    same "$name.out"
    same "$name.err"
    same "$name.code"
}

# untimed <file>: the same but for the times of day in it, which differ when
# the two runs fall in different seconds.
untimed() {
    local side
    for side in linux windows; do
        sed -E 's/[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} UTC/(time) UTC/g' \
            "$work/$side/$1" > "$work/$side/$1.untimed"
    done
    same "$1.untimed"
}

# The Linux build's exit code, so that agreeing failures do not pass.
code_is() {
    if [ "$(cat "$work/linux/$1.code")" != "$2" ]; then
        echo "$1 ended with $(cat "$work/linux/$1.code"), not $2: $(cat "$work/linux/$1.err")"
        failures=$((failures + 1))
    fi
}

# The newest backup under a backup folder, which holds those of the one image
# they were made from, in that image's own folder.
newest_backup() {
    find "$1" -type f -name '*.sav' -print0 | sort -z | tail -z -n 1 | tr -d '\0'
}

same_backup() {
    cp "$(newest_backup "$work/linux/state/tarnwick/backups")" "$work/linux/backup.sav"
    cp "$(newest_backup "$windows_backups")" "$work/windows/backup.sav"
    same backup.sav
}

names=()
for f in "$work/linux/images"/*; do
    names+=("images/$(basename "$f")")
done
same_run list list "${names[@]}"
same_run json list --json "${names[@]}"
same_run check check "${names[@]}"
same_run show show images/mixed 2
code_is show 0

# The Windows program expands a pattern itself, in name order, as the shell
# does for the Linux one; a quoted pattern is a name, and a pattern that
# names no file is said to.
(cd "$work/linux" && "$linux" check images/* > wild.out 2> wild.err) || true
(cd "$work/windows" && "$wine" "$windows" check 'images/*' > wild.out 2> wild.err) || true
same wild.out
same wild.err
# Wine quotes an argument with a blank in it.
wild_code() {
    local code=0
    (cd "$work/windows" && "$wine" "$windows" check "$1" > none.out 2> none.err) || code=$?
    if [ "$code" -ne 3 ] || [ "$(grep -c 'no file matches' "$work/windows/none.err")" != "$2" ]; then
        echo "check $1 ended with $code: $(cat "$work/windows/none.err")"
        failures=$((failures + 1))
    fi
}
wild_code 'images/*.none' 1
wild_code 'images/* quoted' 0

# A console shows the words whatever its code page: cmd in a terminal (which
# script gives it) with a Western console's code page and with UTF-8's.
title=$(cd "$work/linux" && "$linux" list images/mixed | grep -ao 'SRAM [^ ]*' | head -n 1)
exe_name="Z:$(echo "$windows" | tr / '\\')"
for page in 437 65001; do
    (cd "$work/windows/images" && timeout 120 script -qec \
        "$wine cmd /c 'chcp $page >nul & $exe_name list mixed'" /dev/null) > "$work/console.out" 2>&1 || true
    if ! grep -qaF "$title" "$work/console.out"; then
        echo "a console with code page $page does not show \"$title\": $(grep -a SRAM "$work/console.out" | head -n 1)"
        failures=$((failures + 1))
    fi
done

same_run copy copy images/mixed 1 2 --to dest.sav
code_is copy 0
same dest.sav
same_run copy-again copy images/mixed 1 --to dest.sav
same dest.sav
same_backup
run backups backups dest.sav
same backups.code
run restore restore dest.sav
untimed restore.out
same restore.err
same restore.code
code_is restore 0
same dest.sav
same_run move move dest.sav 1 --down
code_is move 0
same dest.sav
same_run delete delete dest.sav 1
code_is delete 0
same dest.sav

if [ "$failures" -ne 0 ]; then
    echo "tarnwick-cli.exe differs from the Linux build in $failures places"
    exit 1
fi
echo "tarnwick-cli.exe gave the same bytes as the Linux build"
