#!/usr/bin/env bash
# Checks that the help of kelvo and of every subcommand, nested ones too, fits 80 columns.
set -euo pipefail
kelvo=$1
failed=0
subcommands() {
    "$kelvo" "$@" --help | awk '/^Subcommands:/ { listing = 1; next } listing && !NF { exit } listing && /^  [a-z]/ { print $1 }'
}
check() {
    local wide
    wide=$("$kelvo" "$@" --help | awk 'length($0) > 80 { print length($0) ": " $0 }' | head -2)
    if [ -n "$wide" ]; then
        echo "kelvo $* --help is wider than 80 columns:"
        echo "$wide"
        failed=1
    fi
    local command
    for command in $(subcommands "$@"); do
        check "$@" "$command"
    done
}
check
[ "$failed" -eq 0 ] && echo "every --help fits 80 columns"
exit "$failed"
