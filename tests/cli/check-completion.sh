#!/usr/bin/env bash
# Checks that the bash completion offers exactly the subcommands of `kelvo --help` and, for each,
# exactly the options of its --help.
set -euo pipefail
kelvo=$1
completion=$2
offered() {
    bash -c 'source "$1"; COMP_WORDS=("${@:2}"); COMP_CWORD=$(($# - 2)); _kelvo; printf "%s\n" "${COMPREPLY[@]}"' \
        completion "$completion" kelvo "$@" | sort
}
failed=0
subcommands=$("$kelvo" --help | awk '/^Subcommands:/ { listing = 1; next } listing && !NF { exit } listing { print $1 }' | sort)
expected=$(printf '%s\n' $subcommands --help --version | sort)
if [ "$(offered '')" != "$expected" ]; then
    echo "subcommands offered: $(offered '' | tr '\n' ' '), expected: $(tr '\n' ' ' <<< "$expected")"
    failed=1
fi
for command in $subcommands; do
    options=$("$kelvo" "$command" --help | grep -oE '^  (-h,)?--[a-z0-9-]+' | sed 's/^ *-h,//; s/^ *//' | sort)
    if [ "$(offered "$command" --)" != "$options" ]; then
        echo "$command: offered $(offered "$command" -- | tr '\n' ' '), expected $(tr '\n' ' ' <<< "$options")"
        failed=1
    fi
done
# The one nested subcommand.
options=$("$kelvo" crc find --help | grep -oE '^  (-h,)?--[a-z0-9-]+' | sed 's/^ *-h,//; s/^ *//' | sort)
if [ "$(offered crc find --)" != "$options" ]; then
    echo "crc find: offered $(offered crc find -- | tr '\n' ' '), expected $(tr '\n' ' ' <<< "$options")"
    failed=1
fi
# Values: catalogue names after --model (as the program on the PATH lists them), c after --code,
# and the nested subcommand after crc.
export PATH="$(dirname "$kelvo"):$PATH"
expect() {
    local wanted=$1
    shift
    if [ "$(offered "$@" | tr '\n' ' ')" != "$wanted" ]; then
        echo "kelvo $*: offered $(offered "$@" | tr '\n' ' '), expected $wanted"
        failed=1
    fi
}
expect "CRC-16/M17 CRC-16/MAXIM-DOW CRC-16/MCRF4XX CRC-16/MODBUS " crc --model CRC-16/M
expect "c " crc --code ''
expect "c " crc find --code ''
expect "find " crc f
[ "$failed" -eq 0 ] && echo "completion: $(wc -w <<< "$subcommands") subcommands and their options"
