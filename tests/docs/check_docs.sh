#!/usr/bin/env bash
# Reads Markdown documents as a reader would follow them and fails on:
# - a relative link or image, inline ([text](path)) or by reference
#   ([label]: path), that names no file or folder beside the document;
# - a tarnwick-cli line of a sh block outside ROOT/README.md: the examples
#   test runs the README's and the manual page's, so an example written
#   anywhere else would be run by no one and could go stale unseen.
# Code (fenced blocks and `spans`) holds no links; web addresses, mail and
# links within the page (#...) are not files and are left alone.
# Usage: check_docs.sh ROOT DOCUMENT...
set -uo pipefail
[ $# -gt 1 ] || { echo "usage: check_docs.sh ROOT DOCUMENT..."; exit 1; }
root=$(cd "$1" && pwd) || exit 1
shift

failures=0
fail() {
    echo "FAIL: $1"
    failures=$((failures + 1))
}

# The file a link names, without its #part, ?query or "title", and with the
# %20 of a name with spaces undone.
link_path() {
    local target=$1
    target=${target#<}
    target=${target%>}
    target=${target%% \"*}
    target=${target%%#*}
    target=${target%%\?*}
    printf '%s' "${target//%20/ }"
}

check_target() {
    local where=$1 dir=$2 target=$3 path
    case $target in
        '' | '#'* | *://* | mailto:*) return ;;
    esac
    path=$(link_path "$target")
    [ -z "$path" ] && return
    case $path in
        /*) fail "$where: $target: a link from the file system's root, which no clone has" ;;
        *) [ -e "$dir/$path" ] || fail "$where: $target: no such file" ;;
    esac
}

for doc in "$@"; do
    [ -f "$doc" ] || { fail "$doc: no such document"; continue; }
    dir=$(cd "$(dirname "$doc")" && pwd)
    name=$dir/$(basename "$doc")
    name=${name#"$root"/}
    examples_run=false
    [ "$name" = README.md ] && examples_run=true
    fence=""
    number=0
    while IFS= read -r line || [ -n "$line" ]; do
        number=$((number + 1))
        where="$name:$number"
        if [[ $line =~ ^[[:space:]]*(\`\`\`|~~~) ]]; then
            if [ -z "$fence" ]; then
                fence=${BASH_REMATCH[1]}
                shell=false
                [[ $line =~ ^[[:space:]]*(\`\`\`|~~~)[[:space:]]*(sh|bash|shell)[[:space:]]*$ ]] &&
                    shell=true
            elif [[ $line =~ ^[[:space:]]*${fence}[[:space:]]*$ ]]; then
                fence=""
            fi
            continue
        fi
        if [ -n "$fence" ]; then
            if $shell && ! $examples_run && [[ $line =~ ^[[:space:]]*tarnwick-cli\  ]]; then
                fail "$where: a tarnwick-cli example that no test runs; give it in README.md or the manual page"
            fi
            continue
        fi
        rest=$line
        while [[ $rest =~ \`[^\`]+\` ]]; do
            rest=${rest/"${BASH_REMATCH[0]}"/ }
        done
        if [[ $rest =~ ^[[:space:]]{0,3}\[[^]]+\]:[[:space:]]+([^[:space:]]+) ]]; then
            check_target "$where" "$dir" "${BASH_REMATCH[1]}"
        fi
        while [[ $rest =~ \]\(([^\)]*)\) ]]; do
            check_target "$where" "$dir" "${BASH_REMATCH[1]}"
            rest=${rest/"${BASH_REMATCH[0]}"/ }
        done
    done < "$doc"
    [ -z "$fence" ] || fail "$name: a code block that is never closed"
done
exit $((failures != 0))
