# The Debian package `quorl`: the system install (packaging/CMakeLists.txt) under /usr, with the rules
# that name no component (the factory presets'). Made by scripts/package.sh, or from a built folder with
# `cpack --config build/CPackConfig.cmake`; it lands in the build folder as quorl_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PACKAGE_NAME quorl)
set(CPACK_PACKAGE_VENDOR Olvane)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "Olvane <support@olvane.audio>")
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}")
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CMAKE_BINARY_DIR};Quorl;system;/"
    "${CMAKE_BINARY_DIR};Quorl;Unspecified;/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_THREADS 4)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://olvane.audio")
# Dependencies are those of the libraries the binaries link, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The standalone app loads JACK's library (dlopen) only when it looks for a JACK server, so nothing
# links it; without it the app offers ALSA alone.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libjack-jackd2-0 | libjack0")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "lo-fi convolution reverb (VST3, LV2 and standalone)")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [[
Quorl runs audio through one of thirty rooms, from "Glacier Cathedral" down
to "Matchbox Chamber": a modulated pre-delay with tape flutter, a tanh
preamp, a cheap-sampler lo-fi stage and the room's impulse response, then
width, dry/wet mix, tape hiss and output gain. It also plays rooms made from
your own impulse responses (WAV, AIFF, FLAC or Ogg Vorbis), kept inside the
host's project, and comes with sixteen factory presets beside your own.

This package holds the VST3 plug-in (/usr/lib/vst3), the LV2 plug-in
(/usr/lib/lv2), the standalone application quorl and the command-line
renderer quorl-render, which runs audio files through the effect.]])

include(CPack)
