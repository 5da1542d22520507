#!/usr/bin/env bash
# The examples in the help of `kelvo image` and its subcommands are real runs: on an app.hex of
# the test data, each one, in the order the help of `kelvo image` lists them after its own (whose
# output the verify example checks), exits 0 and says nothing on standard error.
#   check-image-help-examples.sh KELVO IMAGE_DATA
set -euo pipefail
kelvo=$(realpath "$1")
data=$(realpath "$2")
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cp "$data/app.hex" "$folder/app.hex"
cd "$folder"
failed=0
for command in "" info convert verify compare dump; do
    # shellcheck disable=SC2086
    # An example folded to fit the terminal continues after " \", as the shell reads it.
    example=$("$kelvo" image $command --help | awk '
        /^  \$ kelvo / { sub(/^  \$ kelvo /, ""); line = $0; folded = sub(/ \\$/, "", line); example = line; next }
        folded { sub(/^ +/, ""); line = $0; folded = sub(/ \\$/, "", line); example = example " " line; next }
        END { print example }')
    if [ -z "$example" ]; then
        echo "kelvo image $command --help: no example"
        failed=1
        continue
    fi
    read -r -a arguments <<< "$example"
    status=0
    "$kelvo" "${arguments[@]}" > output 2> error || status=$?
    if [ "$status" -ne 0 ] || [ -s error ]; then
        echo "kelvo $example: status $status, said:"
        cat error
        failed=1
    fi
done
[ "$failed" -eq 0 ] && echo "the image help examples run"
exit "$failed"
