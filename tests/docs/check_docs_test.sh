#!/usr/bin/env bash
# The documents' check, run on a small project whose documents hold every
# kind of link and example it must tell apart, must name exactly the faults
# planted there: a check that finds nothing would pass whatever the
# documents say.
# Usage: check_docs_test.sh
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
fixture=$here/fixture
got=$(bash "$here/check_docs.sh" "$fixture" "$fixture/README.md" "$fixture/docs/guide.md")
status=$?
if [ "$got" != "$(cat "$fixture/expected.txt")" ]; then
    echo "FAIL: the check said"
    echo "$got"
    echo "where it should have said"
    cat "$fixture/expected.txt"
    exit 1
fi
[ "$status" -ne 0 ] || { echo "FAIL: the check ended with 0 on documents with faults"; exit 1; }
