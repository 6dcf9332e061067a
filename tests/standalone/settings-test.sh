#!/bin/sh
# The standalone app keeps its settings (window position, audio device) in ~/.config/Quorl.settings,
# written when it quits. On a virtual X display: a first run writes the file; a second run that changes a
# setting but has room for only part of the file (a file-size limit, as on a full disk) leaves the file
# byte for byte as it was and nothing beside it, and says so in one line on stderr.
# Needs xvfb, xauth and x11-utils.
# Usage: settings-test.sh <path to the Quorl standalone executable>
set -u
app="$1"

if [ -z "${QUORL_SETTINGS_ON_XVFB:-}" ]; then
    for tool in xvfb-run xauth xwininfo; do
        command -v "$tool" >/dev/null 2>&1 || { echo "missing $tool: apt-get install xvfb xauth x11-utils"; exit 1; }
    done
    QUORL_SETTINGS_ON_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" sh "$0" "$app"
fi

home=$(mktemp -d)
settings="$home/.config/Quorl.settings"
fail() {
    echo "$1"
    echo "--- app output"
    cat "$home/app.log"
    rm -rf "$home"
    exit 1
}

# Starts the app (with a shell command run first, in its own shell), waits for its window, then quits it
# as a keyboard break does, and waits for it to end. The app's output goes through a pipe, which no file
# size limit reaches.
run_app() {
    mkfifo "$home/output"
    cat "$home/output" >"$home/app.log" &
    reader=$!
    (eval "$1"; HOME="$home" exec "$app" >"$home/output" 2>&1) &
    pid=$!
    shown=""
    deadline=$(($(date +%s) + 15))
    while [ -z "$shown" ] && [ "$(date +%s)" -lt "$deadline" ] && kill -0 "$pid" 2>/dev/null; do
        for id in $(xwininfo -root -tree | awk '/"Quorl"/ { print $1 }'); do
            xwininfo -id "$id" 2>/dev/null | grep -q "Map State: IsViewable" && shown="$id"
        done
        sleep 0.2
    done
    if [ -n "$shown" ]; then
        sleep 1
        kill -INT "$pid"
    else
        kill "$pid" 2>/dev/null
    fi
    wait "$pid"
    wait "$reader"
    rm "$home/output"
    [ -n "$shown" ] || fail "the app did not show its window"
}

run_app true
[ -s "$settings" ] || fail "the first run wrote no settings"
grep -q 'name="windowX"' "$settings" || fail "the settings hold no window position: $(cat "$settings")"

# A device setting the app will replace when it quits, and a value it keeps that makes the file larger
# than the limit below lets through.
long=$(printf '%03000d' 0)
sed -i 's|<VALUE name="audioSetup" val="[^"]*"/>|<VALUE name="audioSetup" val="not a device"/><VALUE name="kept" val="'"$long"'"/>|' "$settings"
grep -q 'val="not a device"' "$settings" || fail "could not change the settings: $(cat "$settings")"
cp "$settings" "$home/before"

# Room for the first 1024 bytes of a file (in 512-byte blocks).
run_app "trap '' XFSZ; ulimit -f 2"
cmp -s "$settings" "$home/before" || fail "the settings changed: $(cat "$settings")"
[ "$(ls -A "$home/.config")" = "Quorl.settings" ] || fail "left beside the settings: $(ls -A "$home/.config")"
lines=$(grep -c "could not save the app's settings" "$home/app.log")
[ "$lines" = "1" ] || fail "the app did not say once that its settings could not be saved"

rm -rf "$home"
echo "settings written by the first run, kept whole when the second could not write them"
