#!/usr/bin/env bash
# Packs the portable zip of the Windows build: tarnwick.exe and
# tarnwick-cli.exe, the README as text, the program's licence, Qt's licences
# and notices, and what relinking the program with another Qt needs (the
# program's own object files and the link line), since Qt is linked in
# statically.
#
#   scripts/windows-zip.sh <build folder of make windows> <Qt for Windows prefix>
set -euo pipefail
cd "$(dirname "$0")/.."

build=$(cd "$1" && pwd)
qt=$(cd "$2" && pwd)
tree=$build/tarnwick
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$tree/CMakeCache.txt")
name=tarnwick-$version-windows-x64
stage=$build/zip/$name
strip=x86_64-w64-mingw32-strip

rm -rf "$build/zip"
mkdir -p "$stage/licenses" "$stage/relink"

"$strip" -o "$stage/tarnwick.exe" "$tree/src/window/tarnwick.exe"
"$strip" -o "$stage/tarnwick-cli.exe" "$tree/src/cli/tarnwick-cli.exe"

# Text files with Windows line ends, so that any editor shows them right.
crlf() { sed 's/\r*$/\r/' "$1" > "$2"; }
crlf README.md "$stage/README.txt"
crlf LICENSE "$stage/LICENSE.txt"
crlf "$qt/notices/LGPL-3.0-only.txt" "$stage/licenses/Qt-LGPL-3.0.txt"
crlf "$qt/notices/GPL-3.0-only.txt" "$stage/licenses/Qt-GPL-3.0.txt"
crlf "$qt/notices/THIRD-PARTY-NOTICES.txt" "$stage/licenses/Qt-third-party-notices.txt"
crlf "$qt/notices/source.txt" "$stage/licenses/Qt-source.txt"

# The program's part of tarnwick.exe, without debugging information, and
# the line that links it, with Qt's folder written as QT.
link=$tree/src/window/CMakeFiles/tarnwick.dir
line=(x86_64-w64-mingw32-g++-posix -static -mwindows -Wl,--gc-sections)
keep() {
    local name
    name=$(basename "$1")
    case $name in
        *.obj | *.a) "$strip" --strip-debug -o "$stage/relink/$name" "$1" ;;
        *) cp "$1" "$stage/relink/$name" ;;
    esac
    line+=("$name")
}
for f in $(cat "$link/objects1"); do
    keep "$tree/src/window/$f"
done
for t in $(tr -d '"' < "$link/linkLibs.rsp"); do
    case $t in
        "$qt"/*) line+=("QT${t#"$qt"}") ;;
        *.a) keep "$tree/src/window/$t" ;;
        *) line+=("$t") ;;
    esac
done
line+=(-o tarnwick.exe)
echo "${line[*]}" > "$build/zip/link.txt"
{
    cat << EOF
Relinking tarnwick.exe with another Qt

tarnwick.exe contains Qt $(sed -n 's/^Qt \([^,]*\),.*/\1/p' "$qt/notices/source.txt"), linked in statically. Qt is under the GNU
Lesser General Public License version 3 (licenses/Qt-LGPL-3.0.txt, which adds
its permissions to licenses/Qt-GPL-3.0.txt). You may link this program with a
Qt of your own, changed as you like; licenses/Qt-source.txt names the exact
Qt source and configuration this build used.

This folder holds the program's own part of tarnwick.exe: main.cpp.obj,
tarnwick.rc.res (icon and version information) and the program's static
libraries (libtarnwick_*.a). Build Qt 6 for MinGW-w64 (x86_64-w64-mingw32,
posix threads) as a static library, then, in this folder, run the line below
with QT replaced by the folder your Qt is installed in. A Qt configured
differently may name other libraries and plugin objects in their places.

The program's own source is under the MIT License (../LICENSE.txt).

EOF
    cat "$build/zip/link.txt"
} > "$build/zip/RELINK.txt"
crlf "$build/zip/RELINK.txt" "$stage/relink/RELINK.txt"

rm -f "$build/$name.zip"
(cd "$build/zip" && zip -q -9 -r -X "$build/$name.zip" "$name")
echo "$build/$name.zip: $(du -k "$build/$name.zip" | cut -f1) KB" \
    "(tarnwick.exe $(du -k "$stage/tarnwick.exe" | cut -f1) KB," \
    "tarnwick-cli.exe $(du -k "$stage/tarnwick-cli.exe" | cut -f1) KB)"
