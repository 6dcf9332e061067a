#!/bin/sh
# Starts the standalone app on a virtual X display with no audio device, then checks that its window
# is shown at the editor's size and that the app is still running a few seconds later. Fails if it
# crashes, exits or shows nothing.
# Usage: smoke-test.sh <path to the Quorl standalone executable>
set -u
app="$1"

if [ -z "${QUORL_SMOKE_ON_XVFB:-}" ]; then
    for tool in xvfb-run xauth xwininfo; do
        command -v "$tool" >/dev/null 2>&1 || { echo "missing $tool: apt-get install xvfb xauth x11-utils"; exit 1; }
    done
    [ -x "$app" ] || { echo "no standalone app at $app: build Quorl_Standalone"; exit 1; }
    QUORL_SMOKE_ON_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" sh "$0" "$app"
fi

# A home of its own keeps the app's settings file away from the user's.
home=$(mktemp -d)
HOME="$home" "$app" >"$home/app.log" 2>&1 &
pid=$!

finish() {
    if kill -0 "$pid" 2>/dev/null; then
        kill "$pid"
        wait "$pid" 2>/dev/null
    fi
    [ "$1" -ne 0 ] && { echo "--- app output"; cat "$home/app.log"; }
    rm -rf "$home"
    exit "$1"
}

# Prints the first viewable window titled "Quorl" that holds the 800 x 600 editor.
shown_window() {
    for id in $(xwininfo -root -tree | awk '/"Quorl"/ { print $1 }'); do
        info=$(xwininfo -id "$id" 2>/dev/null) || continue
        echo "$info" | grep -q "Map State: IsViewable" || continue
        width=$(echo "$info" | awk '/Width:/ { print $2 }')
        height=$(echo "$info" | awk '/Height:/ { print $2 }')
        if [ "$width" -ge 800 ] && [ "$height" -ge 600 ]; then
            echo "$id ${width}x${height}"
            return 0
        fi
    done
    return 1
}

window=""
deadline=$(($(date +%s) + 15))
while [ -z "$window" ] && [ "$(date +%s)" -lt "$deadline" ]; do
    kill -0 "$pid" 2>/dev/null || break
    window=$(shown_window)
    sleep 0.1
done

if [ -z "$window" ]; then
    if kill -0 "$pid" 2>/dev/null; then
        echo "no viewable 800x600 window titled Quorl within 15 s; windows:"
        xwininfo -root -tree | grep -i quorl
    else
        wait "$pid"
        echo "the app exited (status $?) before showing its window"
    fi
    finish 1
fi
echo "window shown: $window"

sleep 3
if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"
    echo "the app stopped (status $?) within 3 s of showing its window"
    finish 1
fi
if ! shown_window >/dev/null; then
    echo "the window disappeared"
    finish 1
fi
echo "still running and shown after 3 s"
finish 0
