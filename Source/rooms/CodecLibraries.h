#pragma once

// JUCE adapter, checked with JUCE 7.0.5 and 8.0.8. JUCE's FLAC and Ogg Vorbis readers drop the codecs'
// errors (libFLAC's error callback does nothing, a Vorbis hole reads as silence), so users' rooms are
// decoded with libFLAC, libvorbisfile and libogg directly, from the copies the build already links:
// Debian's libraries where its JUCE has its bundled codecs stripped (JUCE_INCLUDE_FLAC_CODE=0 and
// JUCE_INCLUDE_OGGVORBIS_CODE=0, see Builds/FindJuceFramework.cmake), or else the copies JUCE compiles
// into juce_audio_formats from its own headers. Both keep the C functions' names (the headers declare
// them extern "C"); they are declared here inside the namespaces JUCE includes them in, as JUCE does,
// so that the two declarations agree.
#include <juce_core/juce_core.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#if ! JUCE_WINDOWS
#include <sys/types.h>
#endif
#if JUCE_INCLUDE_FLAC_CODE || ! defined(JUCE_INCLUDE_FLAC_CODE)
#include <stdbool.h> // JUCE's copy of libFLAC includes it
#endif

namespace juce
{
namespace FlacNamespace
{
#if JUCE_INCLUDE_FLAC_CODE || ! defined(JUCE_INCLUDE_FLAC_CODE)
#ifndef FLAC__NO_DLL
#define FLAC__NO_DLL 1
#endif
#include <juce_audio_formats/codecs/flac/stream_decoder.h>
#else
#include <FLAC/stream_decoder.h>
#endif
} // namespace FlacNamespace

namespace OggVorbisNamespace
{
#if JUCE_INCLUDE_OGGVORBIS_CODE || ! defined(JUCE_INCLUDE_OGGVORBIS_CODE)
#if JUCE_MAC && ! defined(__MACOSX__)
#define __MACOSX__ 1
#endif
#include <juce_audio_formats/codecs/oggvorbis/vorbisfile.h>
#else
#include <vorbis/vorbisfile.h>
#endif
} // namespace OggVorbisNamespace
} // namespace juce
