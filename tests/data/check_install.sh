#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks that every file sits where a desktop
# looks for it, that the desktop entry's command and icon resolve inside the prefix, that the
# image type is known by its magic alone, and that the installed program answers --help and
# --version without a display and starts on the offscreen platform with an image named.
# Usage: check_install.sh <build dir> <application id> "<icon sizes>" <type icon> <mime probe>
set -euo pipefail
build=$1
id=$2
read -r -a sizes <<<"$3"
type_icon=$4
probe=$5
type=application/x-marlix-sram

work=$(mktemp -d)
manifest=$build/install_manifest.txt
# Keep the manifest of a real install intact: `make uninstall` reads it.
if [ -f "$manifest" ]; then
    cp "$manifest" "$work/manifest.saved"
fi
restore() {
    if [ -f "$work/manifest.saved" ]; then
        cp "$work/manifest.saved" "$manifest"
    else
        rm -f "$manifest"
    fi
    rm -rf "$work"
}
trap restore EXIT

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

# The type is known by its first four bytes, never by a name: many programs write *.sav.
package=$share/mime/packages/$id.xml
if [ -f "$package" ]; then
    grep -q "<mime-type type=\"$type\">" "$package" || fail "$package does not define $type"
    grep -q "<comment>Marlix save-RAM image</comment>" "$package" || fail "$package has no comment"
    grep -Eq '<match type="big32" offset="0" value="0x[dD]731[aA]757"/>' "$package" ||
        fail "$package has no magic D7 31 A7 57 at offset 0"
    if grep -q "<glob" "$package"; then
        fail "$package knows the type by a file name pattern"
    fi
    icon=$(sed -n 's/.*<icon name="\([^"]*\)".*/\1/p' "$package")
    [ "$icon" = "$type_icon" ] || fail "$package names the icon '$icon', not $type_icon"
fi
if update-mime-database "$share/mime" >"$work/mime.log" 2>&1; then
    mkdir -p "$work/image" "$work/other" "$work/data-home"
    # A whole image, and a file of the same size and name that lacks the magic.
    { printf '\327\061\247\127' && head -c 65532 /dev/zero; } >"$work/image/Backup.sav"
    head -c 65536 /dev/zero >"$work/other/Backup.sav"
    cp "$work/image/Backup.sav" "$work/image/Backup"
    cp "$work/other/Backup.sav" "$work/other/Backup"
    [ "$(stat -c %s "$work/image/Backup.sav")" = 65536 ] || fail "the sample image is not 65,536 bytes"
    probe_type() { # <data dirs> <file>
        env XDG_DATA_HOME="$work/data-home" XDG_DATA_DIRS="$1" "$probe" "$2"
    }
    # With the prefix alone, no other type claims the name.
    [ "$(probe_type "$share" "$work/image/Backup.sav")" = "$type" ] ||
        fail "an image named Backup.sav is not recognised as $type"
    [ "$(probe_type "$share" "$work/other/Backup.sav")" != "$type" ] ||
        fail "a Backup.sav without the magic is taken for $type"
    # Beside the system's types, a name that no type claims leaves it to the magic.
    [ "$(probe_type "$share:/usr/share" "$work/image/Backup")" = "$type" ] ||
        fail "an image is not recognised as $type beside the system's types"
    [ "$(probe_type "$share:/usr/share" "$work/other/Backup")" != "$type" ] ||
        fail "a file without the magic is taken for $type beside the system's types"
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
        XDG_DATA_DIRS="$share" timeout 3 "$prefix/bin/tarnwick" "$work/image/Backup.sav") \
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
