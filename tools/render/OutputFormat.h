#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <string>

// The formats a render is written in, told by the output's ending: ".wav" (WAV), ".aif" or ".aiff"
// (AIFF), ".flac" (FLAC, 16 or 24 bits). Endings are lower case, as pathBytes::endingOf gives them.
namespace outputFormat
{
// Null for an ending that is none of them.
std::unique_ptr<juce::AudioFormat> forEnding (const std::string& ending);
bool isKnown (const std::string& ending);
// Whether both endings name the same format (".aif" and ".aiff" do).
bool sameFormat (const std::string& a, const std::string& b);
// Only WAV holds 32-bit floating point.
bool takesFloatingPoint (const std::string& ending);
// The ending --format NAME gives ("wav", "aiff" or "aif", "flac", in any case), or "" for another name.
std::string endingForName (const juce::String& name);

// The compression level FLAC is written at: libFLAC's default.
inline constexpr int flacLevel = 5;
} // namespace outputFormat
