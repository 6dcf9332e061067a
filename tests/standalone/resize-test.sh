#!/bin/sh
# Resizes the standalone app's window on a virtual X display and checks that the editor inside is
# drawn exactly as the editor snapshot tool draws it at that size: first at 100 % (800 x 600), then
# with the window made large enough for 1200 x 900, at 150 %.
# Needs xvfb, xauth, x11-utils, xdotool and imagemagick.
# Usage: resize-test.sh <Quorl standalone executable> <quorl-editor-snapshot executable>
set -u
app="$1"
snapshot="$2"

if [ -z "${QUORL_RESIZE_ON_XVFB:-}" ]; then
    for tool in xvfb-run xauth xwininfo xdotool import compare; do
        command -v "$tool" >/dev/null 2>&1 || {
            echo "missing $tool: apt-get install xvfb xauth x11-utils xdotool imagemagick"
            exit 1
        }
    done
    QUORL_RESIZE_ON_XVFB=1 exec xvfb-run -a -s "-screen 0 1920x1200x24" sh "$0" "$app" "$snapshot"
fi

work=$(mktemp -d)
# A home of its own keeps the app's settings file away from the user's, and starts it at 100 %.
HOME="$work" "$app" >"$work/app.log" 2>&1 &
pid=$!

finish() {
    if kill -0 "$pid" 2>/dev/null; then
        kill "$pid"
        wait "$pid" 2>/dev/null
    fi
    [ "$1" -ne 0 ] && { echo "--- app output"; cat "$work/app.log"; }
    rm -rf "$work"
    exit "$1"
}

window=""
deadline=$(($(date +%s) + 15))
while [ -z "$window" ] && [ "$(date +%s)" -lt "$deadline" ]; do
    kill -0 "$pid" 2>/dev/null || { echo "the app exited before showing its window"; finish 1; }
    for id in $(xwininfo -root -tree | awk '/"Quorl"/ { print $1 }'); do
        xwininfo -id "$id" 2>/dev/null | grep -q "Map State: IsViewable" && window="$id"
    done
    sleep 0.2
done
[ -n "$window" ] || { echo "no window titled Quorl within 15 s"; finish 1; }
xdotool windowmove "$window" 0 0

size() { xwininfo -id "$window" | awk '/Width:|Height:/ { printf "%s ", $2 }'; }
set -- $(size)
# What the window adds around the editor: its border on each side, and the title bar and the app's
# notice above the editor.
border=$((($1 - 800) / 2))
above=$(($2 - 600 - border))
echo "window $1x$2 for an 800x600 editor"

# Compares the editor's area of the window with the snapshot tool's picture at a scale (percent).
matches() {
    "$snapshot" "$work/expected.png" --scale "$1" || return 1
    import -window "$window" "$work/window.png"
    width=$((800 * $1 / 100))
    height=$((600 * $1 / 100))
    # Colours within 2 % count as equal: the two drawings may round an edge pixel differently.
    differing=$(compare -metric AE -fuzz 2% "$work/window.png" -crop "${width}x${height}+${border}+${above}" +repage \
        "$work/expected.png" null: 2>&1)
    echo "at $1 %: $differing of $((width * height)) pixels differ"
    [ "$differing" = "0" ]
}

matches 100 || finish 1

# Resize as a window manager would, then wait for the app to settle.
xdotool windowsize "$window" $((1200 + 2 * border)) $((900 + above + border))
deadline=$(($(date +%s) + 10))
while [ "$(size)" != "$((1200 + 2 * border)) $((900 + above + border)) " ]; do
    [ "$(date +%s)" -lt "$deadline" ] || { echo "the window did not take the size: $(size)"; finish 1; }
    sleep 0.2
done
sleep 1
matches 150 || finish 1
finish 0
