#!/usr/bin/env bash
# Cross-builds the core, tarnwick-cli.exe, tarnwick.exe and their tests for
# 64-bit Windows with MinGW-w64 and runs the tests under Wine, in a Wine
# prefix of its own that is removed afterwards; then compares tarnwick-cli.exe
# with a Linux build of tarnwick-cli on the seed images, checks that the real
# window starts under Wine and shows two images as the Linux one does, packs
# the portable zip and the installer, and tries the installer under Wine.
#
# Qt for Windows comes from scripts/build-qt-windows.sh (built once, then
# cached). GoogleTest is built from Debian's sources with the same compiler;
# CLI11 and nlohmann/json, which are headers only, are copied into a prefix
# of their own so that /usr/include stays out. Without Qt for Windows (no
# deb-src access) everything else is still built and tested, and the run
# ends with status 3 and says what is missing.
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

qt_status=0
qt_prefix=$(bash scripts/build-qt-windows.sh "$jobs" | tail -n 1) || qt_status=$?
if [ "$qt_status" -ne 0 ] && [ "$qt_status" -ne 3 ]; then
    exit "$qt_status"
fi
qt_seconds=$((SECONDS - start))

stage_headers() {
    local name=$1 headers=$2
    mkdir -p "$prefix/include" "$prefix/share/cmake/$name"
    cp -r "/usr/include/$headers" "$prefix/include/"
    cp /usr/share/cmake/"$name"/*.cmake "$prefix/share/cmake/$name/"
}

# GoogleTest again when the compiler's flags have changed.
staged=$(cat "$toolchain" cmake/mingw-w64-compilers.cmake | sha256sum | cut -d' ' -f1)
if [ "$(cat "$prefix/.staged" 2> /dev/null)" != "$staged" ]; then
    rm -rf "$prefix" "$build/googletest"
    stage_headers CLI11 CLI
    stage_headers nlohmann_json nlohmann
    cmake -S /usr/src/googletest -B "$build/googletest" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_GMOCK=OFF \
        -DINSTALL_GTEST=ON > "$build/googletest.log"
    cmake --build "$build/googletest" -j "$jobs" >> "$build/googletest.log"
    cmake --install "$build/googletest" >> "$build/googletest.log"
    echo "$staged" > "$prefix/.staged"
fi

WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-wine.XXXXXX")
# No .NET or HTML engine is needed, so Wine does not ask to install them.
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
    wineserver -k 2> /dev/null || true
    rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
wineboot -i > /dev/null 2>&1
# Wine hides the names that begin with a dot, as Windows never does: the
# temporary files a writer leaves beside an image would not be the user's
# files to the sweep that keeps them.
wine reg add 'HKCU\Software\Wine' /v ShowDotFiles /d Y /f > /dev/null 2>&1
wineserver -w

# With Qt the window is built through Qt's toolchain file, which loads ours.
if [ "$qt_status" -eq 0 ]; then
    configure=(-DCMAKE_TOOLCHAIN_FILE="$qt_prefix/lib/cmake/Qt6/qt.toolchain.cmake"
               -DQT_CHAINLOAD_TOOLCHAIN_FILE="$toolchain" -DTARNWICK_WINDOW=ON)
else
    configure=(-DCMAKE_TOOLCHAIN_FILE="$toolchain" -DTARNWICK_WINDOW=OFF)
fi
# A build folder keeps its first toolchain: another one needs a new folder.
if [ "$(cat "$build/tarnwick/.toolchain" 2> /dev/null)" != "${configure[*]}" ]; then
    rm -rf "$build/tarnwick"
fi
cmake -S . -B "$build/tarnwick" "${configure[@]}" -DTARNWICK_WINDOWS_PREFIX="$prefix" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWICK_WERROR=ON
echo "${configure[*]}" > "$build/tarnwick/.toolchain"
cmake --build "$build/tarnwick" -j "$jobs"
# Under a heavy load a Wine process now and then ends at its start, in no
# time and without a word: the tests that failed run once more, one at a
# time, and must pass then. A test that fails twice fails the build.
if ! (cd "$build/tarnwick" && ctest --output-on-failure -j "$jobs" \
    --output-junit "$build/test-results.xml"); then
    echo "Running the tests that failed once more, one at a time"
    (cd "$build/tarnwick" && ctest --rerun-failed --output-on-failure \
        --output-junit "$build/test-results-again.xml")
fi

linux_targets=(tarnwick-cli)
[ "$qt_status" -eq 0 ] && linux_targets+=(tarnwick)
cmake -S . -B "$build/linux" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWICK_WERROR=ON \
    -DTARNWICK_WINDOW=ON -DTARNWICK_TESTS=OFF > "$build/linux.log"
cmake --build "$build/linux" -j "$jobs" --target "${linux_targets[@]}" >> "$build/linux.log"
bash tests/windows/same_as_linux.sh "$build/linux/src/cli/tarnwick-cli" \
    "$build/tarnwick/src/cli/tarnwick-cli.exe" fuzz/corpus/image

if [ "$qt_status" -ne 0 ]; then
    echo "Windows build and tests under Wine, without the window: $((SECONDS - start)) s"
    echo "tarnwick.exe was not built: Qt for Windows needs the qt6-base source (see above)."
    exit 3
fi

bash tests/windows/window_starts.sh "$build/linux/src/window/tarnwick" \
    "$build/tarnwick/src/window/tarnwick.exe" fuzz/corpus/image "$build/window-starts"
bash scripts/windows-zip.sh "$build" "$qt_prefix"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/tarnwick/CMakeCache.txt")
bash tests/windows/installer.sh "$build/tarnwick-$version-windows-x64-setup.exe" "$version" \
    fuzz/corpus/image
echo "Windows build and tests under Wine: $((SECONDS - start)) s (Qt for Windows: $qt_seconds s)"
