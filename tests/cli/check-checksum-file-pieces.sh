#!/usr/bin/env bash
# `checksum --file` reads a file in pieces; its results must be those of the same bytes typed
# as hex text, which the data box computes on the whole text. The file is larger than a piece,
# and is read once as a file and once through a pipe; one of 300 MiB keeps its Contact ID exact.
set -euo pipefail
kelvo=$1
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
# 200,003 bytes of every value, in no simple order.
LC_ALL=C awk 'BEGIN { for (i = 0; i < 200003; ++i) printf "%c", (i * 7 + int(i / 251)) % 256 }' \
    > "$folder/data.bin"
od -An -v -tx1 "$folder/data.bin" | tr a-f A-F > "$folder/data.hex"
failed=0
for parameters in "" "--not --init8 5A --poly8 8C --init16 FFFF" "--poly8 zz"; do
    # shellcheck disable=SC2086
    typed=$("$kelvo" checksum --json $parameters - < "$folder/data.hex" 2>&1 || true)
    # shellcheck disable=SC2086
    file=$("$kelvo" checksum --json $parameters --file "$folder/data.bin" 2>&1 || true)
    # shellcheck disable=SC2086
    piped=$(cat "$folder/data.bin" | "$kelvo" checksum --json $parameters --file - 2>&1 || true)
    if [ "$file" != "$typed" ] || [ "$piped" != "$typed" ]; then
        printf 'parameters [%s]\n  typed %s\n  file  %s\n  piped %s\n' \
            "$parameters" "$typed" "$file" "$piped"
        failed=1
    fi
done
# 300 MiB of zero bytes, each counting 10, take the Contact ID sum past 32 bits: 3,145,728,000
# is a multiple of 15, whose digit is F.
contact=$(head -c 300M /dev/zero | "$kelvo" checksum --file - | grep '^contact_id ' || true)
if [ "$contact" != "contact_id F" ]; then
    printf '300 MiB of zeros: [%s], expected [contact_id F]\n' "$contact"
    failed=1
fi
[ "$failed" -eq 0 ] && echo "checksum --file agrees with the typed text, from a file and a pipe"
exit "$failed"
