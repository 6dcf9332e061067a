#!/bin/sh
# Starts the standalone app on a virtual X display with no audio device, then checks that its window
# is shown at the editor's size and that the app is still running a few seconds later. Fails if it
# crashes, exits or shows nothing.
# With a second argument the app starts over a settings file that cannot be read safely, of that kind:
# recursive-entity or external-entity (XML declaring a DTD), fifo or dev-zero (a link to /dev/zero). It
# must set the file aside, say so, and start as usual.
# Usage: smoke-test.sh <path to the Quorl standalone executable> [damaged settings]
set -u
app="$1"
damaged="${2:-}"

if [ -z "${QUORL_SMOKE_ON_XVFB:-}" ]; then
    for tool in xvfb-run xauth xwininfo; do
        command -v "$tool" >/dev/null 2>&1 || { echo "missing $tool: apt-get install xvfb xauth x11-utils"; exit 1; }
    done
    [ -x "$app" ] || { echo "no standalone app at $app: build Quorl_Standalone"; exit 1; }
    QUORL_SMOKE_ON_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" sh "$0" "$app" "$damaged"
fi

# A home of its own keeps the app's settings file away from the user's.
home=$(mktemp -d)
settings="$home/.config/Quorl.settings"
mkdir -p "$home/.config"
case "$damaged" in
    "") ;;
    recursive-entity)
        printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' \
            '<!DOCTYPE PROPERTIES [ <!ENTITY pad "v"> <!ENTITY a "xxxxx&a;"> ]>' \
            '<PROPERTIES><VALUE name="shouldMuteInput" val="&a;"/></PROPERTIES>' >"$settings" ;;
    external-entity)
        printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' '<!DOCTYPE PROPERTIES SYSTEM "/dev/zero">' \
            '<PROPERTIES><VALUE name="shouldMuteInput" val="&x;"/></PROPERTIES>' >"$settings" ;;
    fifo) mkfifo "$settings" ;;
    dev-zero) ln -s /dev/zero "$settings" ;;
    *) echo "unknown kind of damaged settings: $damaged"; rm -rf "$home"; exit 1 ;;
esac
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
if [ -n "$damaged" ]; then
    if ! { [ -e "$settings.damaged" ] || [ -L "$settings.damaged" ]; } || [ -e "$settings" ] || [ -L "$settings" ]; then
        echo "the damaged settings file was not set aside as Quorl.settings.damaged:"
        ls -la "$home/.config"
        finish 1
    fi
    if ! grep -q "cannot be read" "$home/app.log"; then
        echo "the app did not say that it set the settings file aside"
        finish 1
    fi
    echo "the damaged settings file was set aside"
fi
finish 0
