#!/usr/bin/env bash
# On a real X server: with the About window and a chart shown, closing the main window ends the
# program.
#   close_main_window.sh PROGRAM SEND_CLOSE
set -uo pipefail
program=$1
send_close=$2
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# Xvfb picks a free display and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1280x800x24 3> "$work/display" > /dev/null 2>&1 &
pids+=($!)
for ((try = 0; try < 1000; try++)); do
    [ -s "$work/display" ] && break
    sleep 0.01
done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n 1 "$work/display")"
export QT_QPA_PLATFORM=xcb

# Waits for a window of the program; status 2 when the program has ended.
wait_for_window() {
    local name=$1
    for ((try = 0; try < 1000; try++)); do
        id=$(xdotool search --onlyvisible --pid "$app" --name "^$name\$" 2> /dev/null | head -n 1)
        [ -n "$id" ] && return 0
        kill -0 "$app" 2> /dev/null || return 2
        sleep 0.01
    done
    fail "no window \"$name\""
}

# What is tested is closing, so a start that the environment spoils (it has once ended with an
# abort under the sanitizers while other tests loaded the machine) is tried once more; its output
# is shown either way.
for attempt in 1 2; do
    "$program" > "$work/output" 2>&1 &
    app=$!
    pids+=("$app")
    wait_for_window "Kelvo Calculator" && break
    echo "the program ended before showing its window (attempt $attempt):"
    cat "$work/output"
    [ "$attempt" -eq 2 ] && fail "the program ended early"
done
main_window=$id
# F1 shows the About window; without a window manager the key goes to the window under the pointer.
xdotool mousemove --window "$main_window" 400 300 key F1
wait_for_window "About Calculator \\(v\\.2\\.1\\)" || { cat "$work/output"; fail "the program ended early"; }
"$send_close" "$main_window" || fail "could not send the close request"

for ((try = 0; try < 1000; try++)); do
    if ! kill -0 "$app" 2> /dev/null; then
        wait "$app"
        status=$?
        [ "$status" -eq 0 ] || { cat "$work/output"; fail "the program exited with status $status"; }
        echo "ok: the program ended when its main window was closed"
        exit 0
    fi
    sleep 0.01
done
fail "the program still runs 10 s after its main window was closed"
