#!/bin/bash
# The bash completion of replivo-update: what it offers for a few command
# lines. Usage: completion_test.sh COMPLETION-FILE
set -u
source "$1" || exit 1

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/src" "$dir/sub" "$dir/-dash"
touch "$dir/sfile" "$dir/list"

failures=0
# expect "WANTED" WORD... : completes the last word of the command line.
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
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ')
    got=${got% }
    if [[ $got != "$wanted" ]]; then
        echo "FAIL: replivo-update $*: got '$got', wanted '$wanted'"
        failures=$((failures + 1))
    fi
}

expect "--dry-run" --dr
expect "--exclude --exclude-from" --excl
expect "--verbose --version" --ver
expect "-- --dry-run --events --exclude --exclude-from --help --name-width --no-flush --quiet --verbose --version -h -n -q -v" -
# Folders only for SOURCE and DEST.
expect "$dir/src $dir/sub" "$dir/s"
expect "$dir/src $dir/sub" "$dir/src" "$dir/s"
# Any file for --exclude-from; nothing to offer for a pattern or a number.
expect "$dir/list" --exclude-from "$dir/l"
expect "" --exclude "$dir/s"
expect "" --name-width ""
# After "--", a word starting with "-" is a folder.
expect "$dir/-dash" -- "$dir/-"
expect "$dir/-dash" -n -- "$dir/src" "$dir/-"

[[ $failures -eq 0 ]] && echo "completion: all cases pass"
exit $((failures > 0))
