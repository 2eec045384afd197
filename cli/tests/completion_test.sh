#!/bin/bash
# The bash completion of replivo-update: what it offers for a few command
# lines, as bash sets them up for the completion function (COMP_WORDS holds
# each word as typed, its quotes and backslashes included).
# Usage: completion_test.sh COMPLETION-FILE [BASH-COMPLETION]
# With BASH-COMPLETION (the bash-completion package's main script) that is
# sourced first, so the function runs with _init_completion as in a user's
# shell; exit 77 (a skip) when it is not there.
set -u
if [[ $# -ge 2 ]]; then
    if [[ ! -r $2 ]]; then
        echo "skipped: no $2 (the bash-completion package is not installed)"
        exit 77
    fi
    source "$2" || exit 1
    declare -F _init_completion >/dev/null || { echo "FAIL: $2 defines no _init_completion"; exit 1; }
fi
source "$1" || exit 1

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/src" "$dir/sub" "$dir/-dash" "$dir/my photos" "$dir/my papers" "$dir/my * star" "$dir/it's"
touch "$dir/sfile" "$dir/list" "$dir/my list"

failures=0
# expect "WANTED" WORD... : completes the last word of the command line;
# WANTED is the replies, sorted, each followed by "|".
expect() {
    local wanted=$1
    shift
    COMP_WORDS=(replivo-update "$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _replivo_update 2>/dev/null
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | sed 's/$/|/' | tr -d '\n')
    [[ ${#COMPREPLY[@]} -eq 0 ]] && got=
    if [[ $got != "$wanted" ]]; then
        echo "FAIL: replivo-update $*: got '$got', wanted '$wanted'"
        failures=$((failures + 1))
    fi
}

expect "--dry-run|" --dr
expect "--exclude|--exclude-from|" --excl
expect "--verbose|--version|" --ver
expect "--|--dry-run|--events|--exclude|--exclude-from|--help|--name-width|--no-flush|--quiet|--verbose|--version|-h|-n|-q|-v|" -
# Folders only for SOURCE and DEST.
expect "$dir/src|$dir/sub|" "$dir/s"
expect "$dir/src|$dir/sub|" "$dir/src" "$dir/s"
# A folder whose name has spaces is one reply, typed with a quote open,
# with its spaces escaped, or up to the space; a '*' in it is no pattern.
expect "$dir/my * star|$dir/my papers|$dir/my photos|" "$dir/my"
expect "$dir/my papers|$dir/my photos|" "\"$dir/my p"
expect "$dir/my photos|" "\"$dir/my ph"
expect "$dir/my photos|" "'$dir/my ph"
expect "$dir/my photos|" "$dir/my\\ ph"
expect "$dir/my photos|" "\"$dir/my\"' ph'"
expect "$dir/my * star|" "$dir/my\\ \\*"
expect "$dir/my * star|" "\"$dir/my *"
expect "" "\"$dir/my x"
expect "$dir/it's|" "$dir/it\\'"
expect "$dir/it's|" "\"$dir/it'"
expect "$dir/my photos|" "$dir/src" "'$dir/my ph"
# Any file for --exclude-from; nothing to offer for a pattern or a number.
expect "$dir/list|" --exclude-from "$dir/l"
expect "$dir/my list|" --exclude-from "'$dir/my l"
expect "" --exclude "$dir/s"
expect "" --name-width ""
# After "--", a word starting with "-" is a folder.
expect "$dir/-dash|" -- "$dir/-"
expect "$dir/-dash|" -n -- "$dir/src" "$dir/-"
expect "$dir/my papers|" -- "\"$dir/my pa"

[[ $failures -eq 0 ]] && echo "completion${2:+ with $2}: all cases pass"
exit $((failures > 0))
