#!/bin/sh
# Starts a JACK server of its own with the dummy driver (no sound card needed), then the standalone app
# on a virtual X display, set to play through JACK as its device chooser leaves it when a user picks
# JACK there. Checks that the app's two inputs and two outputs appear on the server, joined to the
# server's capture and playback ports, and that the app keeps running.
# Needs jackd2 (jackd, jack_wait, jack_lsp), xvfb, xauth and x11-utils.
# Usage: jack-test.sh <path to the Quorl standalone executable>
set -u
app="$1"

if [ -z "${QUORL_JACK_ON_XVFB:-}" ]; then
    for tool in jackd jack_wait jack_lsp xvfb-run xauth; do
        command -v "$tool" >/dev/null 2>&1 || { echo "missing $tool: apt-get install jackd2 xvfb xauth"; exit 1; }
    done
    [ -x "$app" ] || { echo "no standalone app at $app: build Quorl_Standalone"; exit 1; }
    QUORL_JACK_ON_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" sh "$0" "$app"
fi

work=$(mktemp -d)
# A server name of its own, so that runs side by side (and a user's own server) never meet; every JACK
# client started from here, the app included, connects to it.
JACK_DEFAULT_SERVER="quorl-test-$$"
export JACK_DEFAULT_SERVER
jackd --no-realtime --name "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 -C 2 -P 2 >"$work/jackd.log" 2>&1 &
jackd_pid=$!
app_pid=""

finish() {
    for pid in $app_pid $jackd_pid; do
        if kill -0 "$pid" 2>/dev/null; then
            kill "$pid"
            wait "$pid" 2>/dev/null
        fi
    done
    if [ "$1" -ne 0 ]; then
        echo "--- jackd output"; cat "$work/jackd.log"
        [ -f "$work/app.log" ] && { echo "--- app output"; cat "$work/app.log"; }
    fi
    rm -rf "$work"
    exit "$1"
}

if ! jack_wait --wait --timeout 10 >/dev/null 2>&1; then
    echo "the JACK server did not start within 10 s"
    finish 1
fi
echo "JACK server $JACK_DEFAULT_SERVER runs: $(jack_lsp | tr '\n' ' ')"

# The app's settings in a home of its own, as its device chooser saves them with JACK picked.
mkdir -p "$work/.config"
cat >"$work/.config/Quorl.settings" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>

<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"
                 audioDeviceRate="48000.0" audioDeviceBufferSize="256"/>
  </VALUE>
</PROPERTIES>
EOF
HOME="$work" "$app" >"$work/app.log" 2>&1 &
app_pid=$!

expected="Quorl:in_1 Quorl:in_2 Quorl:out_1 Quorl:out_2"
app_ports() { jack_lsp 2>/dev/null | grep '^Quorl:' | sort | tr '\n' ' ' | sed 's/ $//'; }
ports=""
deadline=$(($(date +%s) + 20))
while [ "$ports" != "$expected" ] && [ "$(date +%s)" -lt "$deadline" ]; do
    kill -0 "$app_pid" 2>/dev/null || { echo "the app exited before its ports appeared"; finish 1; }
    ports=$(app_ports)
    sleep 0.2
done
if [ "$ports" != "$expected" ]; then
    echo "the app's JACK ports are \"$ports\" after 20 s, not \"$expected\""
    finish 1
fi
echo "the app's ports appeared: $ports"

# Each of the app's ports is joined to the server's port of its channel.
for pair in "in_1 system:capture_1" "in_2 system:capture_2" "out_1 system:playback_1" "out_2 system:playback_2"; do
    port="Quorl:${pair% *}"
    peer="${pair#* }"
    if ! jack_lsp -c "$port" | grep -qx "[[:space:]]*$peer"; then
        echo "$port is not connected to $peer:"
        jack_lsp -c
        finish 1
    fi
done
echo "connected to the server's capture and playback ports"

sleep 2
if ! kill -0 "$app_pid" 2>/dev/null; then
    wait "$app_pid"
    echo "the app stopped (status $?) while playing through JACK"
    finish 1
fi
if [ "$(app_ports)" != "$expected" ]; then
    echo "the app's ports went away while it ran"
    finish 1
fi
echo "still running with its ports after 2 s"
finish 0
