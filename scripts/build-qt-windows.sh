#!/usr/bin/env bash
# Builds a static, trimmed Qt for 64-bit Windows with MinGW-w64 from Debian's
# own qt6-base source, of the same version as the host's Qt tools, and keeps
# it in a cache outside the repository. The cache is keyed by what went into
# it (the source's checksum, the configure line, the toolchain file, the
# compilers' and host tools' versions): a second run with the same key only
# prints the prefix. Qt is built and installed in temporary folders and
# renamed into place when complete, so a killed build leaves nothing that a
# later run would take for a finished Qt.
#
# The source comes through `apt-get source` with a private sources folder
# made from the system's own apt sources (as deb-src), so the system's apt
# setup is left as it is.
#
#   scripts/build-qt-windows.sh [jobs]
#
# Progress goes to stderr; the last line on stdout is the installed prefix.
# Exit status 3 means the source could not be fetched (no deb-src access).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

jobs=${1:-$(nproc)}
cache=${TARNWICK_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tarnwick}
toolchain=$repo/cmake/qt-mingw-w64-x86_64.cmake
cc=x86_64-w64-mingw32-gcc-posix
cxx=x86_64-w64-mingw32-g++-posix

say() { echo "qt for windows: $*" >&2; }

host_qt=qt6-base-dev-tools
version=$(dpkg-query -W -f='${Version}' "$host_qt" 2>/dev/null) || {
    say "the host's Qt tools ($host_qt) are not installed"
    exit 1
}

# What the window needs: Core, Gui, Widgets, the windows and offscreen
# platforms. Options that must come in pairs are kept together.
configure_options=(
    -release -static -static-runtime -xplatform win32-g++ -qt-host-path /usr
    -nomake examples -nomake tests
    -no-opengl -no-feature-vulkan -no-dbus
    -no-feature-sql -no-feature-network -no-feature-concurrent
    -no-feature-printsupport -no-feature-xml
    # Debian's source has no wintab, which tablet events need.
    -no-feature-tabletevent
    # Without Direct2D, DirectWrite 3 must go too or nothing using Gui links.
    -no-feature-direct2d -no-feature-directwrite3
    -qt-zlib -qt-libpng -no-libjpeg -qt-pcre -qt-harfbuzz -qt-freetype
    -qt-doubleconversion -no-icu
)
cmake_options=(-G Ninja "-DCMAKE_TOOLCHAIN_FILE=$toolchain"
               -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake)
# Qt keeps its prefix in the program, and the names of its sources where it
# reports an unexpected state: neither is to name this machine's folders.
# The prefix is one that no Windows machine has (a static Qt loads no
# plugins from it), and the real folder is given at install time.
qt_prefix=/qt-static-in-tarnwick
source_names() { echo "-ffile-prefix-map=$1/src=qtbase -ffile-prefix-map=$1/build=qtbase-build"; }

# --- The source: kept in the cache, so a later run needs no network. -------
source_dir=$cache/source/qt6-base_${version}
mkdir -p "$cache/source"

apt_sources_from_system() {
    local into=$1 f
    mkdir -p "$into"
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        sed -E 's/^Types:.*/Types: deb-src/' "$f" > "$into/$(basename "$f")"
    done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        sed -nE 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' "$f" > "$into/$(basename "$f").list"
    done
}

fetch_source() {
    local work apt
    work=$(mktemp -d "$cache/source/.fetch.XXXXXX")
    # apt drops to its own user for downloads when it runs as root.
    chmod 755 "$work"
    apt_sources_from_system "$work/sources.list.d"
    mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/files"
    if [ "$(id -u)" -eq 0 ] && id _apt > /dev/null 2>&1; then
        chown -R _apt "$work/lists" "$work/cache" "$work/files"
    fi
    apt=(apt-get -q -o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$work/sources.list.d"
         -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache")
    say "fetching Debian's qt6-base $version source"
    if ! "${apt[@]}" update > "$work/update.log" 2>&1 ||
        ! (cd "$work/files" && "${apt[@]}" source --download-only "qt6-base=$version") \
            > "$work/source.log" 2>&1; then
        cat "$work/update.log" "$work/source.log" 2>/dev/null | tail -n 15 >&2
        rm -rf "$work"
        say "cannot fetch the source of qt6-base $version: this needs a deb-src entry for the"
        say "system's Debian archive reachable from here (apt-get source qt6-base=$version)."
        say "Without it tarnwick.exe (the window) cannot be built; the rest is unaffected."
        return 3
    fi
    rm -rf "$source_dir"
    mv "$work/files" "$source_dir"
    rm -rf "$work"
}

if ! ls "$source_dir"/*.dsc > /dev/null 2>&1; then
    fetch_source || exit $?
fi
dsc=$(ls "$source_dir"/*.dsc)

# --- The key. ----------------------------------------------------------------
key_text() {
    echo "source: $(sha256sum < "$dsc" | cut -d' ' -f1) $(basename "$dsc")"
    (cd "$source_dir" && sha256sum -- *.tar.*)
    echo "configure: ${configure_options[*]} -- ${cmake_options[*]//$repo/.}"
    echo "toolchain: $(cat "$toolchain" "$repo/cmake/mingw-w64-compilers.cmake" | sha256sum | cut -d' ' -f1)"
    # The compilers proper by their bytes: "gcc version 12-posix" names no build.
    echo "cc: $("$cc" -v 2>&1 | tail -n 1) $(sha256sum < "$("$cc" -print-prog-name=cc1)" | cut -c1-16)"
    echo "cxx: $("$cxx" -v 2>&1 | tail -n 1) $(sha256sum < "$("$cxx" -print-prog-name=cc1plus)" | cut -c1-16)"
    echo "mingw: $(dpkg-query -W -f='${Package} ${Version}, ' gcc-mingw-w64-x86-64-posix \
        g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev 2> /dev/null || true)"
    echo "binutils: $(x86_64-w64-mingw32-ld --version | head -n 1)"
    echo "host qt: $host_qt $version"
    echo "prefix: $qt_prefix; sources named as $(source_names WORK)"
    echo "cmake: $(cmake --version | head -n 1)"
    echo "ninja: $(ninja --version)"
}
keys=$(key_text)
key=$(sha256sum <<< "$keys" | cut -c1-16)
prefix=$cache/qt6-mingw-w64/$key

usable() {
    [ -f "$prefix/tarnwick-key.txt" ] && [ "$(cat "$prefix/tarnwick-key.txt")" = "$keys" ] &&
        [ -f "$prefix/lib/cmake/Qt6/qt.toolchain.cmake" ] && [ -f "$prefix/notices/source.txt" ]
}

if usable; then
    say "using the cached build in $prefix"
    echo "$prefix"
    exit 0
fi

# One build at a time per cache; a run that waited finds the finished one.
mkdir -p "$cache/qt6-mingw-w64"
exec 9> "$cache/qt6-mingw-w64/.lock"
flock 9
if usable; then
    echo "$prefix"
    exit 0
fi
# A folder under this key that is not complete is never used, nor what a
# killed build left: no other build runs while this one holds the lock.
rm -rf "$prefix" "$cache/qt6-mingw-w64"/.build-* "$cache/qt6-mingw-w64"/.install-*

start=$SECONDS
work=$(mktemp -d "$cache/qt6-mingw-w64/.build-$key.XXXXXX")
staging=$(mktemp -d "$cache/qt6-mingw-w64/.install-$key.XXXXXX")
cleanup() { rm -rf "$work" "$staging"; }
trap cleanup EXIT

# What a program that links this Qt must pass on: Qt's licences, the
# notices of the code Qt bundles, and where this exact source comes from.
notices() {
    local src=$1 into=$2
    mkdir "$into" &&
        cp "$src/LICENSES/LGPL-3.0-only.txt" "$src/LICENSES/GPL-3.0-only.txt" "$into/" &&
        python3 "$repo/scripts/qt_notices.py" "$src" "$into/THIRD-PARTY-NOTICES.txt" &&
        {
            echo "Qt $version, built from Debian's source package qt6-base:"
            (cd "$source_dir" && sha256sum -- *)
            echo
            echo "configured with"
            echo "  ${configure_options[*]}"
            echo "and built with $("$cxx" -v 2>&1 | tail -n 1)."
        } > "$into/source.txt"
}

# Each step only after the one before it succeeded (set -e does not hold in
# a function whose status is tested).
build_qt() {
    (cd "$work" && dpkg-source -x "$dsc" src) &&
        mkdir "$work/build" &&
        (cd "$work/build" &&
            CFLAGS="$(source_names "$work")" CXXFLAGS="$(source_names "$work")" \
                ../src/configure -prefix "$qt_prefix" "${configure_options[@]}" -- "${cmake_options[@]}" &&
            cmake --build . --parallel "$jobs" &&
            cmake --install . --prefix "$staging") &&
        notices "$work/src" "$staging/notices"
}

log=$cache/qt6-mingw-w64/build-$key.log
say "building (log: $log): this takes about 15 minutes on 2 cores"
if ! build_qt > "$log" 2>&1 || [ ! -f "$staging/lib/cmake/Qt6/qt.toolchain.cmake" ]; then
    tail -n 40 "$log" >&2
    say "the build failed (log: $log)"
    exit 1
fi

# Qt's installed CMake files find each other relative to the prefix, so the
# finished folder can be renamed into place.
echo "$keys" > "$staging/tarnwick-key.txt"
mv -T "$staging" "$prefix"
say "built in $((SECONDS - start)) s"
echo "$prefix"
