#!/usr/bin/env bash
# Whole-process time of `kelvo crc find` for random CRC models of 16, 32 and 64 bits: four frames
# of random lengths (3 to 64 bytes), the CRC at the end in a random byte order, made by
# `kelvo crc` with the model's parameters; medians of RUNS models each, and a 32-bit model with
# --uncovered 8 (a changing header byte in front).
# Then long and many frames, made by kelvo-identification-bench with a random model and read
# from standard input (a frame of 64 KB is longer than one argument may be): medians of LONG_RUNS.
#   bench/identification_process.sh [kelvo] [runs] [bench] [long-runs]
# KELVO_BENCH_ONLY=REGEX times only the cases whose label matches (grep -E).
set -euo pipefail
cd "$(dirname "$0")/.."
kelvo=${1:-build/cli/kelvo}
runs=${2:-11}
bench=${3:-build/bench/kelvo-identification-bench}
long_runs=${4:-3}
wanted() { [ -z "${KELVO_BENCH_ONLY:-}" ] || grep -Eq -- "$KELVO_BENCH_ONLY" <<< "$1"; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
hex() { od -An -tx1 -N"$1" /dev/urandom | tr -d ' \n'; }
# The check value's bytes from `kelvo crc --json`.
json_bytes() { sed 's/.*"bytes":\["\([0-9A-F]*\)"\].*/\1/'; }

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
            $flags "$message" | json_bytes)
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
        [ -n "$("$kelvo" crc find "$@" $frames 2> /dev/null)" ] || echo "nothing listed: $frames" >&2
        end=$(date +%s%N)
        echo $(((end - start) / 1000))
    done | median
}

for width in 16 32 64; do
    label="$width-bit CRC, 4 frames"
    if wanted "$label"; then echo "$label: median $(time_find "$width" 0) us"; fi
done
label="32-bit CRC, changing header byte, --uncovered 8"
if wanted "$label"; then echo "$label: median $(time_find 32 1 --uncovered 8) us"; fi

time_frames() { # label count length width equal|different [options...]
    local label=$1 count=$2 length=$3 width=$4 kind=$5 file
    shift 5
    wanted "$label" || return 0
    file=$(mktemp)
    for ((run = 0; run < long_runs; run++)); do
        "$bench" frames "$count" "$length" "$width" "$kind" "$((run + 1))" > "$file"
        local start end
        start=$(date +%s%N)
        [ -n "$("$kelvo" crc find "$@" - < "$file" 2> /dev/null)" ] || echo "nothing listed: $label" >&2
        end=$(date +%s%N)
        echo $(((end - start) / 1000))
    done | median | sed "s|^|$label: median |; s/$/ us/"
    rm -f "$file"
}

time_noise() { # label count length [options...]: random bytes in place of a checksum
    local label=$1 count=$2 length=$3 file
    shift 3
    wanted "$label" || return 0
    file=$(mktemp)
    for ((run = 0; run < long_runs; run++)); do
        "$bench" frames "$count" "$length" 32 noise "$((run + 1))" > "$file"
        local start end
        start=$(date +%s%N)
        "$kelvo" crc find "$@" - < "$file" > /dev/null 2>&1 || true
        end=$(date +%s%N)
        echo $(((end - start) / 1000))
    done | median | sed "s|^|$label: median |; s/$/ us/"
    rm -f "$file"
}

time_frames "32-bit CRC, 4 frames of ~1 KB" 4 1024 32 different
time_frames "32-bit CRC, 4 frames of ~4 KB" 4 4096 32 different
time_frames "32-bit CRC, 4 frames of ~16 KB" 4 16384 32 different
time_frames "32-bit CRC, 4 frames of ~64 KB" 4 65536 32 different
time_frames "16-bit CRC, 2 frames of 4 KB of one length" 2 4096 16 equal
time_frames "32-bit CRC, 1000 frames of ~40 bytes" 1000 40 32 different
time_frames "32-bit CRC, 4 frames of ~300 bytes, --uncovered 16" 4 300 32 different --uncovered 16
# A catalogued CRC on long frames, a custom one on longer, and noise.
time_frames "CRC-16/MODBUS, 2 frames of 4 KB of one length" 2 4096 CRC-16/MODBUS equal
time_frames "CRC-16/MODBUS, 4 frames of ~64 KB" 4 65536 CRC-16/MODBUS different
time_frames "32-bit CRC, 4 frames of ~256 KB" 4 262144 32 different
time_noise "Noise, 4 frames of ~4 KB, --uncovered 16" 4 4096 --uncovered 16
# Few short frames that leave the polynomial nearly open, the slowest short inputs: two of one
# length and three of other lengths, a byte at each end allowed uncovered; and two frames of 11
# bytes that share their first byte, which the search tries leaving out of itself.
time_frames "16-bit CRC, 2 frames of 40 bytes of one length, --uncovered 1" 2 40 16 equal \
    --uncovered 1
time_frames "16-bit CRC, 3 frames of ~40 bytes, --uncovered 1" 3 40 16 different --uncovered 1
label="2 frames of 11 bytes sharing their first byte"
if wanted "$label"; then
    for ((run = 0; run < long_runs; run++)); do
        start=$(date +%s%N)
        "$kelvo" crc find 3738390466093036005C9F 3732383339340477019F8C > /dev/null 2>&1 || true
        end=$(date +%s%N)
        echo $(((end - start) / 1000))
    done | median | sed "s|^|$label: median |; s/$/ us/"
fi
# Frames of random files of the given sizes, each with the check value that CHECK prints for it
# appended, one frame a line in FILE.
appended_frames() { # file check sizes...
    local file=$1 check=$2 part
    shift 2
    for size in "$@"; do
        part=$(mktemp)
        head -c "$size" /dev/urandom > "$part"
        echo "$(od -An -v -tx1 "$part" | tr -d ' \n')$("$check" "$part")" >> "$file"
        rm -f "$part"
    done
}

time_named() { # label name file [options...]
    local label=$1 name=$2 file=$3
    shift 3
    wanted "$label" || return 0
    for ((run = 0; run < long_runs; run++)); do
        local start end
        start=$(date +%s%N)
        "$kelvo" crc find "$@" - < "$file" 2> /dev/null | grep -q "^$name " ||
            echo "$name not found" >&2
        end=$(date +%s%N)
        echo $(((end - start) / 1000))
    done | median | sed "s|^|$label: median |; s/$/ us/"
}

# Firmware-sized frames of a catalogued CRC: four random files of about 1 MB, each with its
# CRC-32/ISO-HDLC appended; the search narrowed to that CRC's divisors, and the catalogue alone.
iso_hdlc_of() {
    "$kelvo" crc --json --model CRC-32/ISO-HDLC --file "$1" | json_bytes
}
catalogued=$(mktemp)
appended_frames "$catalogued" iso_hdlc_of 1048000 1048576 1049000 1050000
time_named "CRC-32/ISO-HDLC, 4 frames of ~1 MB (narrowed)" CRC-32/ISO-HDLC "$catalogued"
time_named "CRC-32/ISO-HDLC, 4 frames of ~1 MB --catalogue" CRC-32/ISO-HDLC "$catalogued" \
    --catalogue
rm -f "$catalogued"
# Four images of about 256 KB with a 32-bit sum of their bytes appended, big-endian.
sum32_of() {
    od -An -v -tu1 "$1" |
        awk '{ for (i = 1; i <= NF; ++i) s += $i } END { printf "%08X", s % 4294967296 }'
}
summed=$(mktemp)
appended_frames "$summed" sum32_of 262000 262144 262500 263000
time_named "SUM-32, 4 frames of ~256 KB (narrowed)" SUM-32 "$summed"
rm -f "$summed"
time_frames "16-bit CRC, 2 frames of 1 MB of one length" 2 1048576 16 equal
if [ -n "${KELVO_BENCH_MEGABYTE:-}" ]; then
    time_frames "32-bit CRC, 2 frames of 1 MB of one length" 2 1048576 32 equal
fi
