#!/usr/bin/env bash
# Checks the Debian package as a user meets it: builds it (scripts/package.sh, reusing the build folder),
# installs it with apt, finds the plug-ins as hosts do, renders through the installed quorl-render, runs
# lintian, then purges the package and checks that it left nothing behind. Needs root (or sudo), and a
# machine where quorl is not installed as a package. Usage: scripts/test-package.sh [build-folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
uri="https://olvane.audio/plugins/quorl"

sudo_if_needed=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_if_needed=(sudo)
fi
apt_get() {
    # Waits for another apt or dpkg run to finish rather than failing on its lock.
    DEBIAN_FRONTEND=noninteractive "${sudo_if_needed[@]}" apt-get -y -qq -o DPkg::Lock::Timeout=600 -o Dpkg::Use-Pty=0 "$@"
}
failures=0
check() { # check "what" command...: runs the command, reports the outcome and counts failures
    local what="$1"
    shift
    if "$@"; then
        echo "ok: $what"
    else
        echo "FAILED: $what"
        failures=$((failures + 1))
    fi
}

if dpkg-query -W -f='${Status}' quorl 2>/dev/null | grep -q "installed"; then
    echo "quorl is installed as a package on this machine; remove it first (sudo apt purge quorl)" >&2
    exit 1
fi

deb="$(scripts/package.sh "$build")"
echo "== $deb"
dpkg-deb --field "$deb" Package Version Architecture Depends Recommends
# JUCE loads libjack with dlopen when the standalone app looks for JACK: recommended, never linked.
recommends_jack() { dpkg-deb --field "$deb" Recommends | grep -q "libjack-jackd2-0"; }
check "the package recommends JACK's library for the standalone app" recommends_jack

work="$(mktemp -d)"
installed=no
cleanup() {
    if [ "$installed" = yes ]; then
        apt_get purge quorl >/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT

echo "== apt-get install $deb"
apt_get install "$(realpath "$deb")"
installed=yes
dpkg-query -L quorl >"$work/installed-paths"

echo "== installed files"
for path in /usr/lib/vst3/Quorl.vst3/Contents/x86_64-linux/Quorl.so /usr/lib/lv2/Quorl.lv2/manifest.ttl \
    /usr/lib/lv2/Quorl.lv2/libQuorl.so /usr/bin/quorl /usr/bin/quorl-render /usr/share/applications/quorl.desktop \
    /usr/share/icons/hicolor/256x256/apps/quorl.png /usr/share/man/man1/quorl.1.gz \
    /usr/share/man/man1/quorl-render.1.gz /usr/share/doc/quorl/copyright; do
    check "$path" test -f "$path"
done
resolves_libraries() { ! ldd "$1" | grep "not found"; }
links_no_jack() { ! ldd /usr/bin/quorl | grep -q "libjack"; }
check "the standalone app runs without JACK's library (it loads it only to look for JACK)" links_no_jack
for binary in /usr/bin/quorl /usr/bin/quorl-render /usr/lib/vst3/Quorl.vst3/Contents/x86_64-linux/Quorl.so \
    /usr/lib/lv2/Quorl.lv2/libQuorl.so; do
    check "every library of $binary resolves" resolves_libraries "$binary"
done

# The manual must not fall behind the program: every option and parameter that --help names is in it.
man_covers_help() {
    local manual help word missing=0
    manual="$(MANWIDTH=200 man quorl-render 2>/dev/null | col -b)"
    help="$(/usr/bin/quorl-render --help)"
    for word in $(grep -oE -- '--[a-z-]+' <<<"$help"; sed -n 's/^  \([a-z]*\) .*/\1/p' <<<"$help"); do
        if ! grep -qwF -- "$word" <<<"$manual"; then
            echo "  quorl-render(1) does not mention $word"
            missing=1
        fi
    done
    return "$missing"
}
check "man quorl-render covers every option and parameter of --help" man_covers_help

# The changelog and the manuals are written by hand: a new version needs an entry and the headers moved on.
version="$(dpkg-deb --field "$deb" Version)"
names_version() {
    local manual
    zcat /usr/share/doc/quorl/changelog.gz | head -n 1 | grep -qF "quorl ($version)" || return 1
    for manual in quorl quorl-render; do
        zcat "/usr/share/man/man1/$manual.1.gz" | grep '^\.TH' | grep -qF "\"Quorl $version\"" || return 1
    done
}
check "the changelog's latest entry and the manuals are for version $version" names_version

echo "== LV2 hosts' view (lilv), of /usr/lib/lv2 alone"
export LV2_PATH=/usr/lib/lv2
lists_plugin() { lv2ls | grep -qxF "$uri"; }
check "lv2ls lists $uri" lists_plugin
lv2info "$uri" >"$work/lv2info" || true
# lv2info prints the presets' labels, one a line, under "Presets:". JUCE publishes a plug-in without
# programs of its own with one named "Default", which is no factory preset.
sed -n '/^\tPresets:/,/^\t[^ ]/{/^\t   /p}' "$work/lv2info" | sed 's/^[[:space:]]*//' >"$work/presets"
echo "presets ($(wc -l <"$work/presets")):"
sed 's/^/  /' "$work/presets"
check "lv2info lists a factory preset (besides JUCE's \"Default\")" grep -qvx "Default" "$work/presets"
# Hosts that sort plug-ins by class list it among the reverbs (lv2core's label for lv2:ReverbPlugin).
check "lv2info gives the plug-in the class Reverb" grep -qE "^[[:space:]]*Class:[[:space:]]+Reverb" "$work/lv2info"
unset LV2_PATH
# VST3 hosts list the same factory presets from their files.
vst3_presets="/usr/share/vst3/presets/Olvane/Quorl"
vst3_presets_match() {
    local files
    files="$(find "$vst3_presets" -name '*.vstpreset' | wc -l)"
    echo "  $files .vstpreset files in $vst3_presets"
    [ "$files" -gt 0 ] && [ "$files" -eq "$(grep -cvx "Default" "$work/presets")" ]
}
check "the VST3 factory presets are installed, one for each LV2 preset" vst3_presets_match

echo "== render through /usr/bin/quorl-render"
render="$work/demo.wav"
check "the demo phrase renders" /usr/bin/quorl-render "$render" --room "Boiler Room" --set lofi=60 --tail 1
sound_is_rendered() {
    [ -f "$render" ] || return 1
    local channels rate seconds rms
    channels="$(soxi -c "$render")" rate="$(soxi -r "$render")" seconds="$(soxi -D "$render")"
    rms="$(sox "$render" -n stat 2>&1 | sed -n 's/^RMS *amplitude: *//p')"
    echo "  $channels channels, $rate Hz, $seconds s, RMS $rms"
    [ "$channels" = 2 ] && [ "$rate" = 48000 ] && awk -v s="$seconds" -v r="$rms" 'BEGIN { exit !(s > 4 && r > 0.01 && r < 1) }'
}
check "the render is stereo at 48 kHz, a few seconds long and not silent (sox)" sound_is_rendered

echo "== lintian"
check "lintian finds no errors" lintian --display-info --fail-on error "$deb"

echo "== apt-get purge quorl"
apt_get purge quorl
installed=no
left_behind() { # prints what the package installed that is still there, unless another package owns it
    local path
    while read -r path; do
        if [ "$path" != "/." ] && [ -e "$path" ] && ! { [ -d "$path" ] && dpkg-query -S "$path" >/dev/null 2>&1; }; then
            echo "  left behind: $path"
        fi
    done <"$work/installed-paths"
}
nothing_left() {
    local left
    left="$(left_behind)"
    [ -z "$left" ] || { echo "$left" && false; }
}
check "every path the package installed is gone (or another package's folder)" nothing_left
check "/usr/lib/vst3/Quorl.vst3 is gone" test ! -e /usr/lib/vst3/Quorl.vst3
check "/usr/lib/lv2/Quorl.lv2 is gone" test ! -e /usr/lib/lv2/Quorl.lv2

if [ "$failures" -ne 0 ]; then
    echo "$failures package checks failed"
    exit 1
fi
echo "all package checks passed"
