#!/usr/bin/env bash
# Formats each manual page the way man shows it and fails on any warning that
# groff or man gives (a bad macro, a line that cannot be set, a broken escape).
# Usage: check_man_pages.sh PAGE...
set -uo pipefail
if ! command -v man >/dev/null 2>&1; then
    echo "man is not installed; skipping"
    exit 77
fi
[ $# -gt 0 ] || { echo "no manual pages given"; exit 1; }

failures=0
for page in "$@"; do
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
        man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
    if [ -n "$warnings" ]; then
        echo "FAIL: $page:"
        echo "$warnings"
        failures=$((failures + 1))
    fi
    # Every page names itself in its NAME section, which whatis and apropos
    # read; a hyphen in the name may be written plain or escaped.
    name=$(basename "$page" .1)
    pattern="^${name//-/\\\\\\?-} \\\\- "
    grep -q "$pattern" "$page" || {
        echo "FAIL: $page has no NAME line for $name"
        failures=$((failures + 1))
    }
done
exit $((failures != 0))
