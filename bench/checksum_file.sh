#!/usr/bin/env bash
# Whole-process time and peak memory of `kelvo checksum --file` on random files of 10 MB and
# 100 MB, from a file and through a pipe, beside `kelvo crc --model crc-16/arc --file` on the same
# file in the same run (one table-driven CRC of the same bytes); medians of RUNS runs and their
# ratio. Then /dev/zero for SECONDS seconds, whose peak memory must stay that of a small file.
# Last, `kelvo crc --file` (folding CRC-32/ISO-HDLC) on a 256 MiB file in the page cache beside a
# plain read loop of the same file, `dd` in 1 MiB and in 64 KiB pieces.
# Peak memory needs GNU time (/usr/bin/time); without it the column shows "-".
#   bench/checksum_file.sh [kelvo] [runs] [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
kelvo=${1:-build/cli/kelvo}
runs=${2:-5}
seconds=${3:-3}
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Prints "elapsed-ms cpu-ms peak-kilobytes" of one run of the command line given. The CPU time
# (user and system) is the steadier figure on a machine shared with other work.
measure() {
    local TIMEFORMAT='%R %U %S' peak=-
    rm -f "$folder/peak"
    if [ -x /usr/bin/time ]; then
        { time /usr/bin/time -f "%M" -o "$folder/peak" "$@" > /dev/null 2>&1 || true; } \
            2> "$folder/times"
        # A run stopped by `timeout` adds a line on its exit status before the figure.
        peak=$(tail -n 1 "$folder/peak")
    else
        { time "$@" > /dev/null 2>&1 || true; } 2> "$folder/times"
    fi
    awk -v peak="$peak" '{ printf "%d %d %s\n", $1 * 1000, ($2 + $3) * 1000, peak }' \
        "$folder/times"
}

# Prints the medians "elapsed-ms cpu-ms peak-kilobytes" of RUNS runs.
median_of() {
    for ((run = 0; run < runs; run++)); do
        measure "$@"
    done > "$folder/runs"
    for column in 1 2 3; do
        awk -v c="$column" '{ print $c }' "$folder/runs" | median
    done | paste -sd ' '
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", (b > 0 ? a / b : 0) }'; }

printf '%-7s %-5s %27s %27s %13s\n' "" "" "checksum: ms, CPU ms, KB" "crc-16: ms, CPU ms, KB" \
    "ratio ms, CPU"
for megabytes in 10 100; do
    file="$folder/$megabytes.bin"
    head -c $((megabytes * 1000000)) /dev/urandom > "$file"
    read -r crcTime crcCpu crcPeak < <(median_of "$kelvo" crc --model crc-16/arc --file "$file")
    read -r fileTime fileCpu filePeak < <(median_of "$kelvo" checksum --file "$file")
    read -r pipeTime pipeCpu pipePeak < <(median_of sh -c "cat '$file' | '$kelvo' checksum --file -")
    for row in "file $fileTime $fileCpu $filePeak" "pipe $pipeTime $pipeCpu $pipePeak"; do
        read -r input time cpu peak <<< "$row"
        printf '%-7s %-5s %9s %7s %9s %9s %7s %9s %6s %6s\n' "${megabytes} MB" "$input" "$time" \
            "$cpu" "$peak" "$crcTime" "$crcCpu" "$crcPeak" "$(ratio "$time" "$crcTime")" \
            "$(ratio "$cpu" "$crcCpu")"
    done
done
read -r _ _ zeroPeak < <(measure timeout "$seconds" "$kelvo" checksum --file /dev/zero)
echo "/dev/zero for ${seconds} s: peak ${zeroPeak} KB"

big="$folder/256MiB.bin"
head -c $((256 << 20)) /dev/urandom > "$big"
cat "$big" > /dev/null
# The three interleaved, run after run, then the medians of each (elapsed ms, CPU ms).
for ((run = 0; run < runs; run++)); do
    measure "$kelvo" crc --model crc-32/iso-hdlc --file "$big" >> "$folder/crc-file"
    measure dd if="$big" of=/dev/null bs=1M >> "$folder/dd-1m"
    measure dd if="$big" of=/dev/null bs=64K >> "$folder/dd-64k"
done
medians() { for c in 1 2; do awk -v c="$c" '{ print $c }' "$1" | median; done | paste -sd ' '; }
read -r crcTime crcCpu < <(medians "$folder/crc-file")
read -r ddTime ddCpu < <(medians "$folder/dd-1m")
read -r dd64Time dd64Cpu < <(medians "$folder/dd-64k")
echo "256 MiB in the page cache: crc --file ${crcTime} ms (CPU ${crcCpu}), dd bs=1M ${ddTime} ms" \
    "(CPU ${ddCpu}), dd bs=64K ${dd64Time} ms (CPU ${dd64Cpu}); crc --file over dd bs=1M:" \
    "$(awk -v a="$crcTime" -v b="$ddTime" 'BEGIN { printf "%.2f", a / b }'), CPU" \
    "$(awk -v a="$crcCpu" -v b="$ddCpu" 'BEGIN { printf "%.2f", a / b }')"
