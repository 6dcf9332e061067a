#pragma once

#include <atomic>
#include <juce_data_structures/juce_data_structures.h>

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

// Settings kept in a file in the XML form juce::PropertiesFile writes (storeAsXML), so a file JUCE wrote
// reads the same. Read when made; written whole or not at all, where JUCE's own save deletes the old
// file before it renames the new one into place and takes a short write for a whole one.
class SettingsFile : public juce::PropertySet
{
public:
    // Reads `file` if it is there and passes checkSettingsFile; one that does not gives no values.
    explicit SettingsFile (juce::File file);

    const juce::File& getFile() const noexcept { return file; }
    // Why the file could not be read (checkSettingsFile), or "". Such a file is never written over: what
    // it held stays for the user to see or mend.
    const juce::String& getDamage() const noexcept { return damage; }
    bool hasChanged() const noexcept { return changed; }

    // Writes every value if one changed since the file was read or last written, making its folder if
    // need be; why it could not, or ok. What could not be written stays changed, for the next attempt.
    juce::Result writeIfChanged();

private:
    void propertyChanged() override;

    const juce::File file;
    juce::String damage;
    std::atomic<bool> changed{ false };
};
} // namespace quorl
