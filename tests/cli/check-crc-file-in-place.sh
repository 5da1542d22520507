#!/usr/bin/env bash
# `crc --file` reads a large regular file in place, a window at a time; its CRC must be gzip's
# (the CRC-32 in a gzip member's trailer) and the same through a pipe and from standard input,
# also when standard input's offset is not at the start.
set -euo pipefail
kelvo=$1
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
# Several windows and a last part page: 9 MiB and 12,345 bytes of every value, in no simple order.
LC_ALL=C awk 'BEGIN { for (i = 0; i < 9449961; ++i) printf "%c", (i * 7 + int(i / 251)) % 256 }' \
    > "$folder/data.bin"
crc() { "$kelvo" crc --model crc-32/iso-hdlc "$@"; }
# The CRC-32 of a file as gzip computes it: its trailer holds the CRC, then the size, both
# little-endian.
gzip_crc() { gzip -c < "$1" | tail -c 8 | od -An -tx4 -N4 | tr -d ' ' | tr a-f A-F; }
expected=$(gzip_crc "$folder/data.bin")
failed=0
check() { # label actual expected
    if [ "$2" != "$3" ]; then
        printf '%s: [%s], expected [%s]\n' "$1" "$2" "$3"
        failed=1
    fi
}
check "file" "$(crc --file "$folder/data.bin")" "$expected $folder/data.bin"
check "pipe" "$(cat "$folder/data.bin" | crc --file -)" "$expected -"
check "standard input" "$(crc < "$folder/data.bin")" "$expected"
# From the 4,097th byte on, standard input's offset moved there by dd.
tail -c +4098 "$folder/data.bin" > "$folder/tail.bin"
tailCrc=$(gzip_crc "$folder/tail.bin")
check "standard input from an offset" \
    "$({ dd bs=4097 count=1 of=/dev/null status=none; crc --file -; } < "$folder/data.bin")" \
    "$tailCrc -"
[ "$failed" -eq 0 ] && echo "crc --file agrees with gzip, from a file, a pipe and an offset"
exit "$failed"
