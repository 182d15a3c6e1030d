#!/usr/bin/env bash
# Renders the window with a source and a destination loaded to docs/screenshot.png.
# The sample images are made in a temporary folder by the renderer itself.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD:-build}"
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWICK_WERROR=ON
fi
cmake --build "$build" --target tarnwick_screenshot -j "$(nproc)"
mkdir -p docs
QT_QPA_PLATFORM=offscreen "$build/tests/window/tarnwick_screenshot" docs/screenshot.png
echo "Wrote docs/screenshot.png"
