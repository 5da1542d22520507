#!/usr/bin/env bash
# Checks that the C code kelvo prints compiles as one file: one model, a custom model, and the
# several answers of `crc find --code c`, each function with a name of its own.
set -euo pipefail
kelvo=$1
compiler=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
{
    "$kelvo" crc --code c --model CRC-16/MODBUS
    "$kelvo" crc --code c --width 16 --poly 8005 --init FFFF --refin --refout
    # Two short frames confirm no answer (exit status 1) but give many to print.
    "$kelvo" crc find --code c 0102:03 0304:07 || [ $? -eq 1 ]
} > "$scratch/crcs.c"
count=$(grep -c '(const void \*data, size_t length) {' "$scratch/crcs.c")
if [ "$count" -lt 4 ]; then
    echo "expected several functions, found $count"
    exit 1
fi
"$compiler" -std=c99 -Wall -Werror -c "$scratch/crcs.c" -o "$scratch/crcs.o"
echo "code: $count functions compile as one file"
