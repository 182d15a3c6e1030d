#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks that every file sits where a desktop
# looks for it, that the desktop entry's command and icon resolve inside the prefix, and that
# the installed program starts on the offscreen platform.
# Usage: check_install.sh <build dir> <application id> "<icon sizes>"
set -euo pipefail
build=$1
id=$2
read -r -a sizes <<<"$3"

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
    png=$hicolor/${size}x${size}/apps/$id.png
    if [ -f "$prefix/$png" ]; then
        actual=$(png_size "$prefix/$png")
        [ "$actual" = "${size}x${size}" ] || fail "$png is $actual, expected ${size}x${size}"
    else
        fail "$png is not installed"
    fi
done

entry=$share/applications/$id.desktop
if [ -f "$entry" ]; then
    exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
    [ -x "$prefix/bin/$exec_name" ] || fail "Exec=$exec_name is not in the prefix's bin"
    icon_name=$(sed -n 's/^Icon=//p' "$entry")
    found=$(find "$share/icons/hicolor" -path "*/apps/*" \
        \( -name "$icon_name.png" -o -name "$icon_name.svg" \) | head -n 1)
    [ -n "$found" ] || fail "Icon=$icon_name is not found in the prefix's hicolor theme"
fi
metainfo=$share/metainfo/$id.metainfo.xml
if [ -f "$metainfo" ]; then
    grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
        fail "the metainfo does not launch $id.desktop"
fi

# The window stays up until closed, so being stopped by the timeout means it started.
if [ -x "$prefix/bin/tarnwick" ]; then
    mkdir -p "$work/config" "$work/run"
    status=0
    (cd "$work/run" && env QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$work/config" \
        XDG_DATA_DIRS="$share" timeout 3 "$prefix/bin/tarnwick") >"$work/run.log" 2>&1 ||
        status=$?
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
