#!/usr/bin/env bash
# Builds Quorl in Release and makes the Debian package build/quorl_<version>_<arch>.deb: the VST3 and LV2
# plug-ins, the standalone app `quorl` and `quorl-render`, for every user of the machine under /usr.
# Install it with `sudo apt install ./build/quorl_1.8.0_amd64.deb`.
# Usage: scripts/package.sh [build-folder]   (the package's path is all it prints on standard output)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
export CCACHE_BASEDIR="$PWD"

cmake --preset release -B "$build" >&2
cmake --build "$build" -j"$(nproc)" >&2
cpack --config "$build/CPackConfig.cmake" >&2

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
echo "$build/quorl_${version}_$(dpkg --print-architecture).deb"
