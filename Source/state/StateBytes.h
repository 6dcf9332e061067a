#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace quorl
{
// JUCE adapter, checked with JUCE 7.0.5 and 8.0.8: state bytes are checked here before JUCE's XML
// parser sees them (see StateBytes.cpp for what it does with damaged ones).
//
// The first four bytes of saved state, little-endian ("VC2!"): JUCE's binary container for XML state,
// which AudioProcessor::copyXmlToBinary writes, followed by the text's length and the text itself.
inline constexpr juce::uint32 xmlStateMagic = 0x21324356;
inline constexpr int xmlStateHeaderSize = 8;

// The most a saved state can hold: its largest part is a user's room, 30 s of stereo at 384 kHz as 24-bit
// FLAC in base64 (about 93 MB). Larger state bytes are damaged, and no XML document read is larger.
inline constexpr size_t largestStateBytes = (size_t) 128 * 1024 * 1024;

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

// The document in `numBytes` of XML text, given the text checks above (not empty, at most
// largestStateBytes, well-formed UTF-8, the element count, no markup the parser loops on, no markup
// declaration, no repeated attribute); nullptr when one fails. Every XML document the product reads goes
// through it: saved states, preset files and settings files.
std::unique_ptr<juce::XmlElement> parseCheckedXml (const juce::uint8* text, size_t numBytes);

// Whether `text` holds a markup declaration ("<!DOCTYPE", "<!ENTITY" and the like; CDATA sections are
// not declarations), which parseCheckedXml refuses. Settings files check the values JUCE parses again.
bool holdsMarkupDeclaration (const juce::uint8* text, size_t numBytes);

// Whether `text` is well-formed UTF-8 (RFC 3629: no overlong forms, surrogates or values above U+10FFFF).
bool isWellFormedUtf8 (const juce::uint8* text, size_t numBytes) noexcept;
} // namespace quorl
