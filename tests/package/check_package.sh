#!/usr/bin/env bash
# Builds the Debian package from a build tree and checks what a user gets from
# it: its name, its control fields, its files, what lintian says of it, and
# that the programs it carries start.
# Usage: check_package.sh <build dir> <source dir> <version> <application id>
#                         "<icon sizes>" "<programs>"
set -uo pipefail
build=$1
source=$2
version=$3
id=$4
read -r -a sizes <<<"$5"
read -r -a programs <<<"$6"

for tool in cpack dpkg-deb dpkg-shlibdeps lintian readelf; do
    command -v "$tool" >/dev/null 2>&1 || {
        echo "$tool is not installed; skipping"
        exit 77
    }
done

. "$(dirname "$0")/../data/keep_manifest.sh"
keep_manifest "$build"

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out") \
    >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log"
    echo "FAIL: cpack could not build the package"
    exit 1
}
arch=$(dpkg --print-architecture)
deb=$work/out/tarnwick_${version}_${arch}.deb
[ -f "$deb" ] || {
    ls "$work/out"
    echo "FAIL: no tarnwick_${version}_${arch}.deb"
    exit 1
}
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tarnwick ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
for f in Maintainer Section Homepage Description; do
    [ -n "$(field "$f")" ] || fail "the control file has no $f"
done
# The dependencies come from the programs' libraries, so Qt's widgets and the
# C library must both be named.
depends=$(field Depends)
echo "Depends: $depends"
names=$(sed "s/ *([^)]*)//g; s/, */\n/g" <<<"$depends")
for lib in libc6 libqt6widgets6 libstdc++6; do
    grep -qxF "$lib" <<<"$names" || fail "Depends does not name $lib"
done
# The newest changelog entry is this version's.
changelog_version=$(sed -n '1s/^tarnwick (\([^)]*\)).*/\1/p' "$source/packaging/changelog")
[ "$changelog_version" = "$version" ] ||
    fail "packaging/changelog starts with version '$changelog_version', not $version"

# Files: everything a desktop and man look for, under /usr.
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/files"
expect() {
    grep -qxF "$1" "$work/files" || fail "$1 is not in the package"
}
for program in "${programs[@]}"; do
    expect "/usr/bin/$program"
done
expect "/usr/share/applications/$id.desktop"
expect "/usr/share/metainfo/$id.metainfo.xml"
expect "/usr/share/icons/hicolor/scalable/apps/$id.svg"
for size in "${sizes[@]}"; do
    expect "/usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
done
for page in "$source"/docs/man/*.1; do
    expect "/usr/share/man/man1/$(basename "$page").gz"
done
expect /usr/share/bash-completion/completions/tarnwick-cli
expect /usr/share/zsh/vendor-completions/_tarnwick-cli
expect /usr/share/doc/tarnwick/copyright
expect /usr/share/doc/tarnwick/changelog.gz
# A shared-mime-info package in data/ is installed for the desktop to read.
if grep -rlq 'shared-mime-info' "$source/data" --include='*.xml'; then
    grep -Eq '^/usr/share/mime/packages/[^/]+\.xml$' "$work/files" ||
        fail "the MIME package file is not in the package"
fi
# Nothing outside /usr, and nothing that a plain install would not put down.
grep -v -e '^/$' -e '^/usr/' "$work/files" | sed 's/^/outside \/usr: /' | grep . &&
    fail "the package puts files outside /usr"

# lintian: no errors; every warning it gives is one the README explains.
lintian --tag-display-limit 0 "$deb" >"$work/lintian" 2>&1
grep -v '^N:' "$work/lintian" | sed 's/^/lintian: /'
grep -q '^E:' "$work/lintian" && fail "lintian reports errors"
while read -r tag; do
    grep -qF "\`$tag\`" "$source/README.md" || fail "lintian warns '$tag', which the README does not explain"
done < <(sed -n 's/^W: [^ ]* [^ ]*: \([^ ]*\).*/\1/p; s/^W: [^:]*: \([^ ]*\).*/\1/p' "$work/lintian" | sort -u)

# The programs start from where the package puts them.
root=$work/root
dpkg-deb -x "$deb" "$root"
for program in "${programs[@]}"; do
    bin=$root/usr/bin/$program
    [ -x "$bin" ] || continue
    file -b "$bin" | grep -q 'not stripped' && fail "/usr/bin/$program is not stripped"
    output=$(env QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$work/config" \
        timeout 10 "$bin" --version 2>&1)
    status=$?
    if [ "$status" -ne 0 ]; then
        fail "$program --version ended with status $status: $output"
    elif ! grep -qiF "$program" <<<"$output" || ! grep -qF "$version" <<<"$output"; then
        fail "$program --version printed '$output', not its name and $version"
    fi
done
# The command line carries the parts of the C++ runtime it uses: loading and
# binding the shared one was most of its start.
if [ -x "$root/usr/bin/tarnwick-cli" ]; then
    readelf -d "$root/usr/bin/tarnwick-cli" | grep -E 'NEEDED.*\[lib(stdc\+\+|gcc_s)\.' &&
        fail "/usr/bin/tarnwick-cli loads the shared C++ runtime"
fi
# The manual pages in the package read without warnings.
for page in "$root"/usr/share/man/man1/*.1.gz; do
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done

if [ "$failures" -ne 0 ]; then
    echo "$failures problem(s) in $(basename "$deb")"
    exit 1
fi
echo "package is complete"
