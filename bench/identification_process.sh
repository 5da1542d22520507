#!/usr/bin/env bash
# Whole-process time of `kelvo crc find` for random CRC models of 16, 32 and 64 bits: four frames
# of random lengths (3 to 64 bytes), the CRC at the end in a random byte order, made by
# `kelvo crc` with the model's parameters; medians of RUNS models each, and a 32-bit model with
# --uncovered 8 (a changing header byte in front).
#   bench/identification_process.sh [kelvo] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
kelvo=${1:-build/cli/kelvo}
runs=${2:-11}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
hex() { od -An -tx1 -N"$1" /dev/urandom | tr -d ' \n'; }

frames_for() { # width header
    local width=$1 header=$2 digits=$((($1 + 3) / 4)) bytes=$((($1 + 7) / 8))
    local poly init xorout flags frames="" message crc
    poly=$(printf '%s' "$(hex 8)" | tail -c "$digits")
    poly=$(printf '%X' $((0x${poly: -1} | 1)) | sed "s/^/${poly%?}/")
    init=$(hex 8 | tail -c "$digits")
    xorout=$(hex 8 | tail -c "$digits")
    flags=$( ((RANDOM % 2)) && echo --refin || true)
    flags="$flags $( ((RANDOM % 2)) && echo --refout || true)"
    for _ in 1 2 3 4; do
        message=$(hex $((bytes + 2 + RANDOM % (62 - bytes))))
        # shellcheck disable=SC2086
        crc=$("$kelvo" crc --json --width "$width" --poly "$poly" --init "$init" --xorout "$xorout" \
            $flags "$message" | sed 's/.*"bytes":"\([0-9A-F]*\)".*/\1/')
        frames="$frames $( ((header)) && hex 1 || true)$message$crc"
    done
    echo "$frames"
}

time_find() { # width header options...
    local width=$1 header=$2
    shift 2
    for ((run = 0; run < runs; run++)); do
        # shellcheck disable=SC2046
        local frames
        frames=$(frames_for "$width" "$header")
        local start end
        start=$(date +%s%N)
        # shellcheck disable=SC2086
        "$kelvo" crc find "$@" $frames > /dev/null 2>&1 || echo "not found: $frames" >&2
        end=$(date +%s%N)
        echo $(((end - start) / 1000))
    done | median
}

for width in 16 32 64; do
    echo "$width-bit CRC, 4 frames: median $(time_find "$width" 0) us"
done
echo "32-bit CRC, changing header byte, --uncovered 8: median $(time_find 32 1 --uncovered 8) us"
