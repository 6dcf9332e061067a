#!/usr/bin/env bash
# From a fresh Debian 12 machine to hearing Quorl: installs the packages, builds the plug-ins in
# Release, installs them for the current user and renders the demo phrase through three rooms.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-dependencies.sh
export CCACHE_BASEDIR="$PWD"

cmake --preset release
cmake --build build -j"$(nproc)" --target Quorl_VST3 Quorl_LV2 Quorl_Standalone quorl-render
cmake --install build
echo "Installed Quorl.vst3 into ~/.vst3 and Quorl.lv2 into ~/.lv2"
echo "(for every user of the machine instead: scripts/package.sh, then sudo apt install ./build/quorl_1.8.0_amd64.deb)"
# Hosts find both copies and keep one (lilv: "Duplicate plugin ... ignored"), so say which.
if [ -e /usr/lib/lv2/Quorl.lv2 ] || [ -e /usr/lib/vst3/Quorl.vst3 ]; then
    echo "Note: the quorl package is installed too. LV2 hosts take this build's copy in ~/.lv2 over the package's,"
    echo "as many VST3 hosts take ~/.vst3's; rm -rf ~/.lv2/Quorl.lv2 ~/.vst3/Quorl.vst3 plays the package's again."
fi

mkdir -p renders
build/bin/quorl-render renders/demo-glacier-cathedral.wav --room "Glacier Cathedral" --set reverb=45
build/bin/quorl-render renders/demo-boiler-room.wav --room "Boiler Room" --set reverb=40 --set lofi=60
build/bin/quorl-render renders/demo-coffee-can-echo.wav --room "Coffee Can Echo" --set reverb=55 --set noise=10 --set flutter=40
echo "Listen with: play renders/demo-glacier-cathedral.wav   (sox), or any audio player"
