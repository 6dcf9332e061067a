#pragma once

#include <juce_core/juce_core.h>

namespace quorl
{
// JUCE adapter, checked with JUCE 7.0.5 and 8.0.8: every XML document the product reads is checked here
// before JUCE's XML parser sees it (see CheckedXml.cpp for what the parser does with damaged ones).

// The largest XML document read: a saved state holding a user's room, 30 s of true stereo (four channels)
// at 384 kHz as 24-bit FLAC in base64 (about 186 MB).
inline constexpr size_t largestXmlDocument = (size_t) 256 * 1024 * 1024;

// The document in `numBytes` of XML text, given the text checks above (not empty, at most
// largestXmlDocument, well-formed UTF-8, the element count, no markup the parser loops on, no markup
// declaration, every '&' a whole reference, no repeated attribute); nullptr when one fails. Every XML document the product reads goes
// through it: saved states, preset files and settings files.
std::unique_ptr<juce::XmlElement> parseCheckedXml (const juce::uint8* text, size_t numBytes);

// Whether `text` holds a markup declaration ("<!DOCTYPE", "<!ENTITY" and the like; CDATA sections are
// not declarations), which parseCheckedXml refuses. Settings files check the values JUCE parses again.
bool holdsMarkupDeclaration (const juce::uint8* text, size_t numBytes);

// Whether `text` is well-formed UTF-8 (RFC 3629: no overlong forms, surrogates or values above U+10FFFF).
bool isWellFormedUtf8 (const juce::uint8* text, size_t numBytes) noexcept;
} // namespace quorl
