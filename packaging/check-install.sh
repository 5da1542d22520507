#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks that the program, its desktop entry, its
# metainfo and its icons land in their standard places, and the command-line program with its
# manual page and bash completion.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" > /dev/null
expected=(
    bin/kelvo-calculator
    bin/kelvo
    share/man/man1/kelvo.1
    share/bash-completion/completions/kelvo
    share/applications/example.kelvo.Calculator.desktop
    share/metainfo/example.kelvo.Calculator.metainfo.xml
    share/icons/hicolor/scalable/apps/example.kelvo.Calculator.svg
)
for size in 16 24 32 48 64 128 256; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/example.kelvo.Calculator.png")
done
missing=0
for file in "${expected[@]}"; do
    if [ ! -s "$prefix/$file" ]; then
        echo "missing: $file"
        missing=1
    fi
done
desktop-file-validate "$prefix/share/applications/example.kelvo.Calculator.desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/example.kelvo.Calculator.metainfo.xml" > /dev/null
# The installed command runs, its manual page has a section per subcommand, and the completion
# offers subcommands and a subcommand's options.
"$prefix/bin/kelvo" checksum 313233343536373839 | grep -qx "crc16 D4F9" || { echo "kelvo does not run"; missing=1; }
for command in checksum convert hex2text text2hex cell segments columns divider regression; do
    grep -qx ".SS $command" "$prefix/share/man/man1/kelvo.1" || { echo "no $command in kelvo.1"; missing=1; }
done
completions() {
    bash -c 'source "$1"; COMP_WORDS=("${@:2}"); COMP_CWORD=$(($# - 2)); _kelvo; echo "${COMPREPLY[*]}"' \
        completion "$prefix/share/bash-completion/completions/kelvo" kelvo "$@"
}
[ "$(completions che)" = "checksum" ] || { echo "completion of a subcommand: $(completions che)"; missing=1; }
[ "$(completions checksum --init)" = "--init8 --init16" ] ||
    { echo "completion of an option: $(completions checksum --init)"; missing=1; }
[ "$missing" -eq 0 ] && echo "installed: ${#expected[@]} files in place"
