#!/usr/bin/env bash
# Packs the portable zip of the Windows build: tarnwick.exe and
# tarnwick-cli.exe, a README for Windows users, the program's licence, the
# licences and notices of what is linked into the programs (Qt's, the
# libraries' and the compiler's runtimes), and what relinking the program
# with another Qt needs (the program's own object files and the link line),
# since Qt is linked in statically. Beside the zip go the exact Qt source
# the build used, as a second archive, and the installer made from the same
# files with NSIS.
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
cxx=x86_64-w64-mingw32-g++-posix
compiler="$("$cxx" --version | head -n 1), Debian package $(dpkg-query -W -f='${Package} ${Version}' g++-mingw-w64-x86-64-posix)"

"$strip" -o "$stage/tarnwick.exe" "$tree/src/window/tarnwick.exe"
"$strip" -o "$stage/tarnwick-cli.exe" "$tree/src/cli/tarnwick-cli.exe"

# Text files with Windows line ends, so that any editor shows them right.
crlf() { sed 's/\r*$/\r/' "$1" > "$2"; }
# The README starts with a byte order mark, so Notepad takes it as UTF-8.
{
    printf '\xEF\xBB\xBF'
    sed "s/@VERSION@/$version/g; s/\r*\$/\r/" packaging/windows/README.txt
} > "$stage/README.txt"
crlf LICENSE "$stage/LICENSE.txt"
crlf packaging/third-party-notices.txt "$stage/licenses/third-party-notices.txt"
# The C runtime's start-up code and winpthreads, linked into both programs.
crlf /usr/share/doc/mingw-w64-x86-64-dev/copyright "$stage/licenses/mingw-w64-runtime.txt"
crlf "$qt/notices/LGPL-3.0-only.txt" "$stage/licenses/Qt-LGPL-3.0.txt"
crlf "$qt/notices/GPL-3.0-only.txt" "$stage/licenses/Qt-GPL-3.0.txt"
crlf "$qt/notices/THIRD-PARTY-NOTICES.txt" "$stage/licenses/Qt-third-party-notices.txt"
crlf "$qt/notices/source.txt" "$stage/licenses/Qt-source.txt"

# The program's part of tarnwick.exe, without debugging information, and
# the line that links it, with Qt's folder written as QT.
link=$tree/src/window/CMakeFiles/tarnwick.dir
line=("$cxx" -static -mwindows -Wl,--gc-sections)
# The header's Windows version, as the build gave it.
for t in $(cat "$link/link.txt"); do
    case $t in -Wl,--major-* | -Wl,--minor-*) line+=("$t") ;; esac
done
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
tarnwick.rc.res (icon, manifest and version information) and the program's
static libraries (libtarnwick_*.a). They were compiled with
$compiler.
Build Qt 6 for MinGW-w64 (x86_64-w64-mingw32, posix threads) as a static
library with the same compiler and with -fno-ipa-ra in CFLAGS and CXXFLAGS:
the program's parts were built so too, and code built with GCC's
inter-procedural register allocation may count on registers that code
built apart does not keep. Then, in this folder, run the line below with QT
replaced by the folder your Qt is installed in. A Qt configured differently
may name other libraries and plugin objects in their places.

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

# The Qt source, as the files that licenses/Qt-source.txt names and checks.
sources=$(dirname "$(dirname "$qt")")/source
qt_source=$build/$name-qt-source.zip
rm -f "$qt_source"
mkdir -p "$build/zip/qt-source"
awk 'NF == 2 && length($1) == 64 { print $2 }' "$qt/notices/source.txt" | while read -r f; do
    cp "$(ls -d "$sources"/*/"$f" | head -n 1)" "$build/zip/qt-source/"
done
cp "$stage/licenses/Qt-source.txt" "$build/zip/qt-source/"
(cd "$build/zip" && zip -q -0 -r -X "$qt_source" qt-source)
echo "$qt_source: $(du -k "$qt_source" | cut -f1) KB"

# The installer, from the zip's files.
setup=$build/$name-setup.exe
makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$setup" \
    -DICON="$tree/src/window/icons/tarnwick.ico" packaging/windows/installer.nsi
echo "$setup: $(du -k "$setup" | cut -f1) KB"
