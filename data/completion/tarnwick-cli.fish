# fish completion for tarnwick-cli: its commands and options, images and
# block files, and an image's entries where a command takes ENTRY.
set -l commands list show copy delete move export import diff merge check backups restore

function __tarnwick_cli_entries
    set -l words (commandline -opc)
    set -l image
    for w in $words[3..-1]
        if not string match -q -- '-*' $w
            set image $w
            break
        end
    end
    test -f "$image"; or return
    set -l titles (command tarnwick-cli list --titles -- $image 2>/dev/null)
    seq (count $titles)
    string match -v -r '^[0-9]+$' -- $titles
end

complete -c tarnwick-cli -f
complete -c tarnwick-cli -n "not __fish_seen_subcommand_from $commands" -a "$commands"
complete -c tarnwick-cli -n "not __fish_seen_subcommand_from $commands" -l version
complete -c tarnwick-cli -l help
complete -c tarnwick-cli -n "__fish_seen_subcommand_from list check backups diff merge show copy delete move export import restore" -k -a "(__fish_complete_suffix .sav)"
complete -c tarnwick-cli -n "__fish_seen_subcommand_from import" -k -a "(__fish_complete_suffix .blk)"
complete -c tarnwick-cli -n "__fish_seen_subcommand_from show copy delete move export" -a "(__tarnwick_cli_entries)"
complete -c tarnwick-cli -n "__fish_seen_subcommand_from list show diff merge check backups" -l json
complete -c tarnwick-cli -n "__fish_seen_subcommand_from list check backups" -l json-lines
complete -c tarnwick-cli -n "__fish_seen_subcommand_from list" -l titles
complete -c tarnwick-cli -n "__fish_seen_subcommand_from diff" -l changed
complete -c tarnwick-cli -n "__fish_seen_subcommand_from copy delete move export import merge restore" -l dry-run -l force -l no-backup
complete -c tarnwick-cli -n "__fish_seen_subcommand_from copy delete move export import merge restore" -l wait -r
complete -c tarnwick-cli -n "__fish_seen_subcommand_from copy export move" -l to -r
complete -c tarnwick-cli -n "__fish_seen_subcommand_from merge" -l into -r -l newer
complete -c tarnwick-cli -n "__fish_seen_subcommand_from copy import" -l replace
complete -c tarnwick-cli -n "__fish_seen_subcommand_from move" -l up -l down
complete -c tarnwick-cli -n "__fish_seen_subcommand_from restore" -l named -r
