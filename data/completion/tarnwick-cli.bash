# bash completion for tarnwick-cli: its commands and options, images (.sav)
# and block files (.blk) where a command takes them, and an image's entries,
# by line number and title, where it takes ENTRY. Needs no bash-completion
# helpers.

_tarnwick_cli_commands="list show copy delete move export import diff merge check backups restore"

# The options of a command, and those that take a value.
_tarnwick_cli_options() {
    case $1 in
        list) echo "--json --json-lines --titles" ;;
        show) echo "--json" ;;
        copy) echo "--to --replace --dry-run --force --no-backup --wait" ;;
        delete) echo "--dry-run --force --no-backup --wait" ;;
        import) echo "--replace --dry-run --force --no-backup --wait" ;;
        move) echo "--up --down --to --dry-run --force --no-backup --wait" ;;
        export) echo "--to --dry-run --force --no-backup --wait" ;;
        diff) echo "--json --changed" ;;
        merge) echo "--into --newer --json --dry-run --force --no-backup --wait" ;;
        check | backups) echo "--json --json-lines" ;;
        restore) echo "--named --dry-run --force --no-backup --wait" ;;
    esac
}
_tarnwick_cli_valued=" --to --into --named "

# A word as the shell will pass it: a leading ~ and quotes and backslashes
# taken away, nothing run.
_tarnwick_cli_dequote() {
    local word=$1
    case $word in
        \~/*) word=$HOME/${word#\~/} ;;
    esac
    if [[ $word == *[\'\"\\]* && $word != *[\$\`\;\|\&\<\>\(\)]* ]]; then
        # A quote the user has not closed yet closes here.
        eval "word=$word" 2>/dev/null || eval "word=$word${word:0:1}" 2>/dev/null || word=$1
    fi
    printf '%s' "$word"
}

# Folders, and files whose name ends in .$1 in any case.
_tarnwick_cli_files() {
    local cur pattern="*." ch IFS=$'\n'
    cur=$(_tarnwick_cli_dequote "$2")
    local -i i
    for ((i = 0; i < ${#1}; i++)); do
        ch=${1:i:1}
        pattern+="[${ch,}${ch^}]"
    done
    compopt -o filenames 2>/dev/null
    COMPREPLY+=($(compgen -d -- "$cur") $(compgen -f -X "!$pattern" -- "$cur"))
}

_tarnwick_cli_folders() {
    local IFS=$'\n' cur
    cur=$(_tarnwick_cli_dequote "$1")
    compopt -o filenames 2>/dev/null
    COMPREPLY+=($(compgen -d -- "$cur"))
}

# The entries of image $1: their line numbers, and their titles as ENTRY
# takes them (a title of digits alone would be read as a line number).
_tarnwick_cli_entries() {
    local image cur=$2 quote="" title
    local -i count=0
    image=$(_tarnwick_cli_dequote "$1")
    [[ -f $image ]] || return
    case $cur in
        \'* | \"*) quote=${cur:0:1} cur=${cur:1} ;;
    esac
    while IFS= read -r title; do
        count+=1
        [[ $title == *[!0-9]* && $title == "$cur"* ]] || continue
        if [[ -n $quote ]]; then
            COMPREPLY+=("$title")
        else
            COMPREPLY+=("$(printf '%q' "$title")")
        fi
    done < <(command tarnwick-cli list --titles -- "$image" 2>/dev/null)
    _tarnwick_cli_lines "$count" "$cur"
}

_tarnwick_cli_lines() {
    local -i k
    [[ $2 == *[!0-9]* ]] && return
    for ((k = 1; k <= $1; k++)); do
        [[ $k == "$2"* ]] && COMPREPLY+=("$k")
    done
}

_tarnwick_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev="" command="" word ended=""
    local -a args=()
    local -i i
    COMPREPLY=()
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    # bash splits "--to=x" into "--to", "=" and "x".
    [[ $prev == = ]] && ((COMP_CWORD > 1)) && prev=${COMP_WORDS[COMP_CWORD - 2]}
    # The command, and the arguments before the word completed.
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ -z $ended && $word == -- ]]; then
            ended=1
        elif [[ -z $ended && $word == -?* ]]; then
            if [[ $_tarnwick_cli_valued == *" $word "* ]]; then
                [[ ${COMP_WORDS[i + 1]} == = ]] && ((i++))
                ((i++))
            fi
        elif [[ -z $command ]]; then
            command=$word
        else
            args+=("$word")
        fi
    done
    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "--help --version" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$_tarnwick_cli_commands" -- "$cur"))
        fi
        return
    fi
    # The value of an option.
    if [[ -z $ended && $_tarnwick_cli_valued == *" $prev "* ]]; then
        case $command:$prev in
            move:--to) _tarnwick_cli_lines "$(command tarnwick-cli list --titles -- \
                "$(_tarnwick_cli_dequote "${args[0]}")" 2>/dev/null | wc -l)" "$cur" ;;
            export:--to) _tarnwick_cli_folders "$cur" ;;
            restore:--named) compopt -o filenames 2>/dev/null
                COMPREPLY=($(compgen -f -- "$cur")) ;;
            *) _tarnwick_cli_files sav "$cur" ;;
        esac
        return
    fi
    if [[ -z $ended && $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$(_tarnwick_cli_options "$command") --help" -- "$cur"))
        return
    fi
    # An argument, by its place.
    local -i at=${#args[@]}
    case $command in
        list | check | backups) _tarnwick_cli_files sav "$cur" ;;
        diff) ((at < 2)) && _tarnwick_cli_files sav "$cur" ;;
        merge) ((at == 0)) && _tarnwick_cli_files sav "$cur" ;;
        restore) ((at == 0)) && _tarnwick_cli_files sav "$cur"
            # The backups' numbers, as backups lists them.
            ((at == 1)) && COMPREPLY=($(compgen -W "$(command tarnwick-cli backups -- \
                "$(_tarnwick_cli_dequote "${args[0]}")" 2>/dev/null |
                sed -n 's/^ *\([0-9][0-9]*\)  .*/\1/p')" -- "$cur")) ;;
        import) _tarnwick_cli_files "$( ((at == 0)) && echo sav || echo blk)" "$cur" ;;
        show) ((at == 0)) && _tarnwick_cli_files sav "$cur"
            ((at == 1)) && _tarnwick_cli_entries "${args[0]}" "$cur" ;;
        copy | delete | move | export)
            if ((at == 0)); then
                _tarnwick_cli_files sav "$cur"
            else
                _tarnwick_cli_entries "${args[0]}" "$cur"
            fi ;;
    esac
}

complete -F _tarnwick_cli tarnwick-cli
