#pragma once

#include "files/CheckedXml.h"
#include <juce_data_structures/juce_data_structures.h>

namespace quorl
{
// JUCE adapter, checked with JUCE 7.0.5 and 8.0.8: state bytes are checked here, and their text by
// parseCheckedXml, before JUCE's XML parser sees them.
//
// The first four bytes of saved state, little-endian ("VC2!"): JUCE's binary container for XML state,
// which AudioProcessor::copyXmlToBinary writes, followed by the text's length and the text itself.
inline constexpr juce::uint32 xmlStateMagic = 0x21324356;
inline constexpr int xmlStateHeaderSize = 8;

// The most a saved state can hold (files/CheckedXml.h): larger state bytes are damaged.
inline constexpr size_t largestStateBytes = largestXmlDocument;

// The parameter tree inside state bytes a host hands back (JUCE's binary container for XML state), or an
// invalid tree when the bytes hold none. Projects get damaged, so the bytes are checked before JUCE's XML
// parser sees them: the magic number, a declared text length that lies inside the block, text that is
// well-formed UTF-8 (a parser walking malformed UTF-8 can step over the text's end), no more elements
// than the parser's recursion can take, no comment or processing instruction after the declaration
// (the parser can loop on them for ever), and no document type declaration or other markup declaration
// ("<!DOCTYPE", "<!ENTITY": the parser expands entities without bound, recursing into one that names
// itself until the stack overflows, and reads any file an external one names); an element that repeats
// an attribute makes the state damaged too. Entries whose value is not a finite number are dropped, as if
// left out.
juce::ValueTree parameterTreeFromStateBytes (const void* data, int sizeInBytes);
} // namespace quorl
