#!/usr/bin/env bash
# Installs the Debian packages the build, tests and tools need, only those missing.
set -euo pipefail

packages=(
    build-essential cmake pkg-config
    googletest libgtest-dev
    qt6-base-dev qt6-base-dev-tools libgl-dev
    fonts-dejavu-core
    librsvg2-bin
    desktop-file-utils appstream
    libcli11-dev nlohmann-json3-dev
    shared-mime-info libglib2.0-bin jq
    dpkg-dev file lintian
    exfat-fuse exfatprogs  # a save on a real exFAT volume, where the machine can mount one
)
# The Windows build: MinGW-w64 and Wine; what building Qt from Debian's
# source takes; Xvfb and xwininfo for the window's start under Wine; zip.
windows=(g++-mingw-w64-x86-64-posix wine wine64
         ninja-build perl python3 xz-utils
         xvfb xauth x11-utils zip)
case "${1:-}" in
    --fuzz) packages+=(clang libclang-rt-14-dev) ;;
    --bench) packages+=(libbenchmark-dev xvfb xauth) ;;
    --windows) packages+=("${windows[@]}") ;;
    --all) packages+=(clang libclang-rt-14-dev libbenchmark-dev xvfb xauth
                      "${windows[@]}") ;;
esac

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
