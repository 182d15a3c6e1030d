#!/usr/bin/env bash
# Cross-builds the core, tarnwick-cli.exe and their tests for 64-bit Windows
# with MinGW-w64 and runs the tests under Wine, in a Wine prefix of its own
# that is removed afterwards; then compares tarnwick-cli.exe with a Linux
# build of tarnwick-cli on the seed images. GoogleTest is built from Debian's sources with
# the same compiler; CLI11 and nlohmann/json, which are headers only, are
# copied into a prefix of their own so that /usr/include stays out.
#
#   scripts/build-windows.sh [build folder] [jobs]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-windows}
jobs=${2:-$(nproc)}
mkdir -p "$build"
build=$(cd "$build" && pwd)
prefix=$build/deps
toolchain=$PWD/cmake/mingw-w64-x86_64.cmake
start=$SECONDS

stage_headers() {
    local name=$1 headers=$2
    mkdir -p "$prefix/include" "$prefix/share/cmake/$name"
    cp -r "/usr/include/$headers" "$prefix/include/"
    cp /usr/share/cmake/"$name"/*.cmake "$prefix/share/cmake/$name/"
}

if [ ! -f "$prefix/.staged" ]; then
    rm -rf "$prefix"
    stage_headers CLI11 CLI
    stage_headers nlohmann_json nlohmann
    cmake -S /usr/src/googletest -B "$build/googletest" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_GMOCK=OFF \
        -DINSTALL_GTEST=ON > "$build/googletest.log"
    cmake --build "$build/googletest" -j "$jobs" >> "$build/googletest.log"
    cmake --install "$build/googletest" >> "$build/googletest.log"
    touch "$prefix/.staged"
fi

WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-wine.XXXXXX")
# No .NET or HTML engine is needed, so Wine does not ask to install them.
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
wineboot -i > /dev/null 2>&1

cmake -S . -B "$build/tarnwick" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DTARNWICK_WINDOWS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTARNWICK_WERROR=ON -DTARNWICK_WINDOW=OFF
cmake --build "$build/tarnwick" -j "$jobs"
(cd "$build/tarnwick" && ctest --output-on-failure -j "$jobs")

cmake -S . -B "$build/linux" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWICK_WERROR=ON \
    -DTARNWICK_WINDOW=OFF -DTARNWICK_TESTS=OFF > "$build/linux.log"
cmake --build "$build/linux" -j "$jobs" --target tarnwick-cli >> "$build/linux.log"
bash tests/windows/same_as_linux.sh "$build/linux/src/cli/tarnwick-cli" \
    "$build/tarnwick/src/cli/tarnwick-cli.exe" fuzz/corpus/image
echo "Windows build and tests under Wine: $((SECONDS - start)) s"
