#!/usr/bin/env bash
# Renders the window with a source and a destination loaded, at scale 1 to
# docs/screenshot.png, at scale 2 to docs/screenshot@2x.png, and under a dark
# Fusion palette to docs/screenshot-dark.png; the Backups dialog of the
# destination to docs/backups.png, its times in UTC. The sample images are
# made under a temporary folder; the path boxes show them in ~/saves of a
# user "sam".
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD:-build}"
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWICK_WERROR=ON
fi
cmake --build "$build" --target tarnwick_screenshot -j "$(nproc)"
mkdir -p docs
shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT
render() {
    QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=$1 "$build/tests/window/tarnwick_screenshot" "$2" "$shots" ${3:+"$3"}
    echo "Wrote $2"
}
render 1 docs/screenshot.png
render 2 docs/screenshot@2x.png
render 1 docs/screenshot-dark.png --dark
TZ=UTC render 1 docs/backups.png --backups
