#!/usr/bin/env bash
# Writes the manual page of kelvo with help2man from its --help and --version, with the help of
# every subcommand as a section of its own.
set -euo pipefail
help2man=$1
kelvo=$2
output=$3
include=$(mktemp)
trap 'rm -f "$include"' EXIT
{
    echo "[SUBCOMMANDS]"
    for command in $("$kelvo" --help | awk '/^Subcommands:/ { listing = 1; next } listing && !NF { exit } listing { print $1 }'); do
        echo ".SS $command"
        echo ".nf"
        # Backslashes and lines that begin with a control character are escaped for roff.
        "$kelvo" "$command" --help | sed -e 's/\\/\\e/g' -e "s/^\([.']\)/\\\\\&\1/"
        echo ".fi"
    done
} > "$include"
"$help2man" --no-info --section=1 \
    --name="the tools of Kelvo Calculator from the command line" \
    --include="$include" --output="$output" "$kelvo"
