#!/usr/bin/env bash
# Checks the completion scripts `kelvo --completion SHELL` writes, in bash, zsh and fish: after
# every command and nested command of `kelvo --help`, "--" offers exactly the options its --help
# lists and nothing else (no option of another command), a word offers its subcommands, and
# values are offered after the options that take few: catalogue names after --model, c after
# --code, formats after --to, file names for image inputs.
set -euo pipefail
kelvo=$(realpath "$1")
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
for shell in bash zsh fish; do
    "$kelvo" --completion "$shell" > "$folder/kelvo.$shell"
done
# The catalogue comes from the kelvo on the PATH, as it does for a user.
export PATH="$(dirname "$kelvo"):$PATH"
touch "$folder/app.hex" "$folder/app.bin"
cd "$folder"

# What each shell offers for the words after "kelvo", the last being the one completed.
offered_bash() {
    bash -c 'source "$1"; COMP_WORDS=(kelvo "${@:2}"); COMP_CWORD=$(($# - 1)); _kelvo; printf "%s\n" "${COMPREPLY[@]}"' \
        completion kelvo.bash "$@" | sort
}
# fish takes a word "--" as the end of the options, so the options are asked for with "-".
offered_fish() {
    local words=("$@")
    if [ "${words[-1]}" = "--" ]; then
        words[-1]="-"
        fish -c 'source kelvo.fish; complete -C "kelvo $argv"' "${words[@]}" | cut -f1 | { grep -- '^--' || true; } | sort
    else
        fish -c 'source kelvo.fish; complete -C "kelvo $argv"' "${words[@]}" | cut -f1 | sort
    fi
}
# zsh's completion widgets need a terminal; the functions the script calls are stood in for by
# ones that print what they are given, filtered by the word completed as zsh would.
offered_zsh() {
    zsh -f -c '
        _describe() { local entry; for entry in ${(P)2}; do print -r -- ${entry%%:*}; done }
        _files() { print -rl -- *(N) }
        _message() { }
        compadd() {
            local array=""
            while [[ $1 == -* && $1 != -- ]]; do
                [[ $1 == -a ]] && { array=$2; shift; }
                [[ $1 == -S ]] && shift
                shift
            done
            [[ $1 == -- ]] && shift
            if [[ -n $array ]]; then print -rl -- ${(P)array}; else print -rl -- "$@"; fi
        }
        words=(kelvo "$@"); CURRENT=$#words
        source ./kelvo.zsh | while read -r word; do
            if [[ $word == ${words[CURRENT]}* ]]; then print -r -- $word; fi
        done' zsh "$@" | sort
}

failed=0
expect() {
    local shell=$1 wanted=$2
    shift 2
    local got
    got=$("offered_$shell" "$@" | tr '\n' ' ')
    if [ "$got" != "$wanted" ]; then
        echo "$shell: kelvo $*: offered '$got', expected '$wanted'"
        failed=1
    fi
}
subcommands() {
    "$kelvo" "$@" --help | awk '/^Subcommands:/ { listing = 1; next } listing && !NF { exit } listing && /^  [a-z]/ { print $1 }'
}
options() {
    "$kelvo" "$@" --help | grep -oE '^  (-[a-z],)?--[a-z0-9-]+' | sed 's/^ *-[a-z],//; s/^ *//' | sort | tr '\n' ' '
}
paths=("")
for command in $(subcommands); do
    paths+=("$command")
    for nested in $(subcommands "$command"); do
        paths+=("$command $nested")
    done
done
for path in "${paths[@]}"; do
    # shellcheck disable=SC2086
    wanted=$(options $path)
    # shellcheck disable=SC2086
    for shell in bash zsh fish; do
        expect "$shell" "$wanted" $path --
    done
done
for shell in bash zsh fish; do
    expect "$shell" "cell checksum columns convert crc " c
    expect "$shell" "info " image i
    expect "$shell" "find " crc f
    expect "$shell" "CRC-16/M17 CRC-16/MAXIM-DOW CRC-16/MCRF4XX CRC-16/MODBUS " crc --model CRC-16/M
    expect "$shell" "c " crc --code ''
    expect "$shell" "c " crc find --code ''
    expect "$shell" "bin c ihex srec ti-txt " image convert --to ''
    expect "$shell" "app.bin app.hex " image convert --fill 0xFF --output x.hex a
    expect "$shell" "app.bin app.hex " crc --file a
done
[ "$failed" -eq 0 ] && echo "completion: bash, zsh and fish offer the options of ${#paths[@]} commands"
exit "$failed"
