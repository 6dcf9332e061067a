#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace quorl
{
// Writes `settings` to `file` in the XML form juce::PropertiesFile reads (storeAsXML), whole or not at
// all: JUCE's own save deletes the old file before it renames the new one into place. Open the
// PropertiesFile that reads it with `doNotSave` set, so that it never writes the file itself.
juce::Result writeSettingsFile (const juce::File& file, juce::PropertySet& settings);
} // namespace quorl
