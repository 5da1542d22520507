#!/usr/bin/env bash
# Writes the manual page of kelvo with help2man from its --help and --version, with the help of
# every subcommand and nested subcommand (`crc find`, `image info`, ...) as a section of its own,
# folded to fit 80 columns, and the sections EXIT STATUS, ENVIRONMENT and SEE ALSO.
set -euo pipefail
help2man=$1
kelvo=$2
output=$3
include=$(mktemp)
trap 'rm -f "$include"' EXIT
# The subcommands a --help lists.
subcommands() {
    "$kelvo" "$@" --help | awk '/^Subcommands:/ { listing = 1; next } listing && !NF { exit } listing && /^  [a-z]/ { print $1 }'
}
section() {
    echo ".SS $*"
    echo ".nf"
    # Folded to fit the page's indent in 80 columns; backslashes and lines that begin with a
    # control character are escaped for roff.
    "$kelvo" "$@" --help | fold -s -w 72 | sed -e 's/\\/\\e/g' -e "s/^\([.']\)/\\\\\&\1/"
    echo ".fi"
}
{
    echo "[SUBCOMMANDS]"
    for command in $(subcommands); do
        section "$command"
        for nested in $(subcommands "$command"); do
            section "$command" "$nested"
        done
    done
    cat <<'SECTIONS'
[EXIT STATUS]
.TP
.B 0
Success.
.TP
.B 1
A computation ended with one of the program's errors (its message on standard error, after the
results computed before it), a file could not be read, a result could not be written, a check
failed (\fBkelvo crc \-\-check\fR), nothing fits (\fBkelvo crc find\fR) or no formula gives
both checksums (\fBkelvo find\fR).
.TP
.B 2
A usage error: an unknown option or subcommand, a malformed argument, options that contradict.
[ENVIRONMENT]
.TP
.B LC_ALL, LC_NUMERIC, LANG
The decimal separator of fractions read and written by \fBdivider\fR and \fBregression\fR,
unless \fB\-\-separator\fR gives one; the first of them that is set applies. Output with
\fB\-\-json\fR always writes ".".
[JSON OUTPUT]
With \fB\-\-json\fR a subcommand prints one JSON object on one line, in UTF-8. Its numbers,
fractions in texts included, are written with "." whatever the locale or \fB\-\-separator\fR.
A file name (\fBkelvo crc \-\-file\fR) need not be UTF-8: what is valid UTF-8 is written as it
stands, and each other byte as the escape \eudcXX, the code point U+DC00 plus the byte
(U+DC80 to U+DCFF), which valid UTF-8 never holds. The name's bytes come back exactly: in
Python, os.fsencode() of the name json.loads() reads gives them ("surrogateescape").
[SEE ALSO]
.BR cksum (1),
.BR sha256sum (1),
.BR crc32 (1)
SECTIONS
} > "$include"
"$help2man" --no-info --section=1 \
    --name="the tools of Kelvo Calculator from the command line" \
    --include="$include" --output="$output" "$kelvo"
