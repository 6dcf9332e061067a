#!/usr/bin/env bash
# Installs the Debian 12 packages Quorl builds and tests with. Needs root (or sudo).
set -euo pipefail

packages=(
    build-essential cmake ninja-build ccache pkg-config   # toolchain
    juce-modules-source                                   # JUCE 7.0.5, juceaide and the VST3/LV2 SDKs
    libfftw3-dev                                          # the convolution engine's FFT
    libflac-dev libvorbis-dev                             # users' own rooms in FLAC and Ogg Vorbis (Debian strips JUCE's copies)
    libsoxr-dev                                           # resampling users' own rooms to the session's rate
    fonts-inter                                           # lettering of the editor skin
    libgtest-dev libbenchmark-dev                         # tests and benchmarks
    clang-19 libfuzzer-19-dev libclang-rt-19-dev llvm-19  # the address-sanitizer tests and the fuzz targets
    libzita-convolver-dev                                 # a reference engine the benchmark compares with
    liblilv-dev libxtst-dev                               # the LV2 tests drive the plug-in and its editor as LV2 hosts do
    xvfb xauth x11-utils xdotool imagemagick              # the standalone app and editor tests, on a virtual display
    libjack-jackd2-dev jackd2                             # the standalone app's JACK device type, and its test on a JACK server
    sox                                                   # listening to and measuring renders
    file lintian lilv-utils man-db                        # the Debian package: its dependencies, its checks, lv2ls/lv2info, its manuals
)

sudo_if_needed=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_if_needed=(sudo)
fi

"${sudo_if_needed[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_if_needed[@]}" apt-get install -y -qq --no-install-recommends "${packages[@]}"
