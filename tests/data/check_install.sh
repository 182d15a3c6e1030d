#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks that every file sits where a desktop
# looks for it, that the desktop entry's command and icon resolve inside the prefix, that the
# image type is known by its magic where another type claims its name, and that the installed
# program answers --help and --version without a display and starts on the offscreen platform
# with an image named.
# Usage: check_install.sh <build dir> <application id> "<icon sizes>" <type icon> <mime probe>
set -euo pipefail
build=$1
id=$2
read -r -a sizes <<<"$3"
type_icon=$4
probe=$5
type=application/x-marlix-sram

. "$(dirname "$0")/keep_manifest.sh"
keep_manifest "$build"

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || {
    cat "$work/install.log"
    exit 1
}

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
expect_file() {
    [ -f "$prefix/$1" ] || fail "$1 is not installed"
}

share=$prefix/share
hicolor=share/icons/hicolor
[ -x "$prefix/bin/tarnwick" ] || fail "bin/tarnwick is not an installed executable"
expect_file "share/applications/$id.desktop"
expect_file "share/metainfo/$id.metainfo.xml"
expect_file "$hicolor/scalable/apps/$id.svg"
expect_file "$hicolor/scalable/mimetypes/$type_icon.svg"
expect_file "share/mime/packages/$id.xml"

# Width and height are the big-endian words at bytes 16 and 20 of the PNG header.
png_size() {
    local signature
    signature=$(od -An -tx1 -N8 "$1" | tr -d ' \n')
    [ "$signature" = 89504e470d0a1a0a ] || {
        echo "not-a-png"
        return
    }
    echo "$(od -An -tu4 --endian=big -j16 -N4 "$1" | tr -d ' ')x$(od -An -tu4 --endian=big -j20 -N4 "$1" | tr -d ' ')"
}
for size in "${sizes[@]}"; do
    for png in "$hicolor/${size}x${size}/apps/$id.png" \
        "$hicolor/${size}x${size}/mimetypes/$type_icon.png"; do
        if [ -f "$prefix/$png" ]; then
            actual=$(png_size "$prefix/$png")
            [ "$actual" = "${size}x${size}" ] || fail "$png is $actual, expected ${size}x${size}"
        else
            fail "$png is not installed"
        fi
    done
done

entry=$share/applications/$id.desktop
if [ -f "$entry" ]; then
    exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
    [ -x "$prefix/bin/$exec_name" ] || fail "Exec=$exec_name is not in the prefix's bin"
    icon_name=$(sed -n 's/^Icon=//p' "$entry")
    found=$(find "$share/icons/hicolor" -path "*/apps/*" \
        \( -name "$icon_name.png" -o -name "$icon_name.svg" \) | head -n 1)
    [ -n "$found" ] || fail "Icon=$icon_name is not found in the prefix's hicolor theme"
    grep -Eq "^MimeType=(.*;)?$type;" "$entry" || fail "the desktop entry does not name $type"
    grep -Eq '^Exec=[^ ]+ .*%F' "$entry" || fail "the desktop entry's Exec takes no files (%F)"
fi

# The type is known by its first four bytes; its *.sav glob weighs less than the usual 50, so
# where another type claims *.sav too the magic decides between them.
package=$share/mime/packages/$id.xml
if [ -f "$package" ]; then
    grep -q "<mime-type type=\"$type\">" "$package" || fail "$package does not define $type"
    grep -q "<comment>Marlix save-RAM image</comment>" "$package" || fail "$package has no comment"
    grep -Eq '<match type="big32" offset="0" value="0x[dD]731[aA]757"/>' "$package" ||
        fail "$package has no magic D7 31 A7 57 at offset 0"
    weight=$(sed -n 's/.*<glob pattern="\*\.sav" weight="\([0-9]*\)".*/\1/p' "$package")
    if [ -z "$weight" ]; then
        fail "$package has no *.sav glob with a weight"
    elif [ "$weight" -ge 50 ]; then
        fail "$package weighs its *.sav glob $weight, not below the default 50"
    fi
    icon=$(sed -n 's/.*<icon name="\([^"]*\)".*/\1/p' "$package")
    [ "$icon" = "$type_icon" ] || fail "$package names the icon '$icon', not $type_icon"
fi
if update-mime-database "$share/mime" >"$work/mime.log" 2>&1; then
    samples=$work/samples
    mkdir -p "$samples" "$work/data-home"
    # A whole image under the emulator's name and without one, a file of zeros of the same size,
    # and the first bytes of a data file of the other type that claims *.sav.
    { printf '\327\061\247\127' && head -c 65532 /dev/zero; } >"$samples/Quest.sav"
    cp "$samples/Quest.sav" "$samples/Quest"
    head -c 65536 /dev/zero >"$samples/zero.sav"
    { printf '$FL2@(#) SPSS DATA FILE' && head -c 200 /dev/zero; } >"$samples/survey.sav"
    [ "$(stat -c %s "$samples/Quest.sav")" = 65536 ] || fail "the sample image is not 65,536 bytes"

    # The system's types and this package in one database, as a package install leaves them.
    merged=$work/merged
    mkdir -p "$merged/mime/packages"
    cp /usr/share/mime/packages/*.xml "$share/mime/packages/$id.xml" "$merged/mime/packages/"
    update-mime-database "$merged/mime" >>"$work/mime.log" 2>&1 || fail "update-mime-database refused the merged database"

    # Qt's database and GLib's (gio), the two that file managers ask.
    readers=(qt)
    command -v gio >/dev/null && readers+=(gio)
    probe_type() { # <reader> <data dirs> <file>
        local -a run=(env XDG_DATA_HOME="$work/data-home" XDG_DATA_DIRS="$2")
        case $1 in
            qt) "${run[@]}" "$probe" "$3" ;;
            gio) "${run[@]}" gio info -a standard::content-type "$3" | sed -n 's/^ *standard::content-type: //p' ;;
        esac
    }
    spss=application/x-spss-sav
    grep -q '<glob pattern="\*\.sav"/>' /usr/share/mime/packages/*.xml || spss="!$type"
    # reader, data dirs, file, its type ("!" = anything but).
    while read -r readers_of dirs file want; do
        for reader in "${readers[@]}"; do
            [ "$readers_of" = any ] || [ "$readers_of" = "$reader" ] || continue
            got=$(probe_type "$reader" "$dirs" "$samples/$file")
            case $want in
                !*) [ "$got" != "${want#!}" ] || fail "$reader takes $file for $got with XDG_DATA_DIRS=$dirs" ;;
                *) [ "$got" = "$want" ] || fail "$reader takes $file for $got, not $want, with XDG_DATA_DIRS=$dirs" ;;
            esac
        done
    done <<CASES
any $share Quest.sav $type
any $share Quest $type
any $share:/usr/share Quest.sav $type
any $share:/usr/share Quest $type
any $merged Quest.sav $type
any $merged Quest $type
any $merged zero.sav $spss
any $merged survey.sav $spss
gio $share:/usr/share zero.sav $spss
gio $share:/usr/share survey.sav $spss
CASES
else
    cat "$work/mime.log"
    fail "update-mime-database refused the prefix's share/mime"
fi
metainfo=$share/metainfo/$id.metainfo.xml
if [ -f "$metainfo" ]; then
    grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
        fail "the metainfo does not launch $id.desktop"
fi

# --help and --version answer at once, with no display to connect to.
if [ -x "$prefix/bin/tarnwick" ]; then
    for option in --help --version; do
        status=0
        env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 10 \
            "$prefix/bin/tarnwick" "$option" >"$work/option.log" 2>&1 || status=$?
        [ "$status" = 0 ] || fail "tarnwick $option ended with status $status"
    done
    grep -q '^Usage: tarnwick ' <(env -u DISPLAY "$prefix/bin/tarnwick" --help) ||
        fail "tarnwick --help prints no usage"
    grep -Eq '^tarnwick [0-9]+\.[0-9]+\.[0-9]+$' <(env -u DISPLAY "$prefix/bin/tarnwick" --version) ||
        fail "tarnwick --version prints no version"
fi

# The window stays up until closed, so being stopped by the timeout means it started.
if [ -x "$prefix/bin/tarnwick" ]; then
    mkdir -p "$work/config" "$work/run"
    status=0
    (cd "$work/run" && env QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$work/config" \
        XDG_DATA_DIRS="$share" timeout 3 "$prefix/bin/tarnwick" "$work/samples/Quest.sav") \
        >"$work/run.log" 2>&1 || status=$?
    case $status in
        0 | 124) ;;
        *)
            cat "$work/run.log"
            fail "the installed program failed with status $status"
            ;;
    esac
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures problem(s) in the installed layout under $prefix"
    exit 1
fi
echo "installed layout is complete"
