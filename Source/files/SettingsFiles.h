#pragma once

#include <juce_core/juce_core.h>

namespace quorl
{
// JUCE adapter, checked with JUCE 7.0.5 and 8.0.8: a juce::PropertiesFile reads and parses its file itself
// as it is made, with JUCE's XML parser on the file, which expands a DTD's entities without bound and reads
// any file an external entity names; and it parses a value holding XML again when asked for it
// (getXmlValue). PropertiesFile cannot be handed bytes read elsewhere, so a settings file is read and
// checked here first and a PropertiesFile made on it only when it passes: a check against damaged and
// planted files, not against another program swapping the file in the user's own folder between the two
// reads.
//
// Why `file` cannot be handed to a PropertiesFile, or "" when it can: it does not exist (JUCE then reads
// nothing), or it is a regular file of at most 64 KB holding an XML document as parseCheckedXml takes one,
// none of whose attribute values holds a markup declaration.
juce::String checkSettingsFile (const juce::File& file);
} // namespace quorl
