#pragma once

#include <juce_core/juce_core.h>

namespace quorl
{
// JUCE adapter, checked with JUCE 7.0.5 and 8.0.8. A file's name on Linux and macOS is bytes (any but '/'
// and NUL), not always UTF-8: a name written by an old tool or another system's copy may hold Latin-1
// bytes. juce::String keeps UTF-8 bytes as given, so such a path still opens its file; but JUCE's
// constructors from UTF-8 size their copy by decoding it and then copy the bytes as they are, which for
// malformed UTF-8 writes past the copy's end. Text that may hold any bytes is made a juce::String here.

// A string holding exactly these bytes (up to the first NUL, which no name holds).
juce::String stringFromBytes (const char* bytes, size_t numBytes);

// Whether the string's bytes are well-formed UTF-8, as every XML document must be.
bool isUtf8Text (const juce::String& text) noexcept;

// The string as well-formed UTF-8: each byte that is not part of a character becomes U+FFFD, which is
// how a name shows where bytes cannot be read as text. Well-formed text is returned as it is.
juce::String asUtf8Text (const juce::String& text);
} // namespace quorl
