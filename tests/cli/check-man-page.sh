#!/usr/bin/env bash
# Checks the manual page: its sections, the nested subcommands with the check syntax of
# `image convert`, and that it fits 80 columns.
set -euo pipefail
page=$1
rendered=$(MANWIDTH=80 man -l "$page" 2>/dev/null | col -b)
failed=0
for heading in "EXIT STATUS" ENVIRONMENT "SEE ALSO" SUBCOMMANDS "   crc find" "   image info" \
    "   image convert" "   image verify" "crc=MODEL" LC_NUMERIC; do
    if ! grep -q "^$heading" <<< "$rendered" && ! grep -q "$heading" <<< "$rendered"; then
        echo "no '$heading' in the manual page"
        failed=1
    fi
done
wide=$(awk 'length($0) > 80' <<< "$rendered" | head -3)
if [ -n "$wide" ]; then
    echo "lines wider than 80 columns:"
    echo "$wide"
    failed=1
fi
[ "$failed" -eq 0 ] && echo "manual page: $(wc -l <<< "$rendered") lines within 80 columns"
exit "$failed"
