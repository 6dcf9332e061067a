#pragma once

#include <atomic>
#include <juce_data_structures/juce_data_structures.h>

namespace quorl
{
// Settings kept in a file in the XML form juce::PropertiesFile writes (storeAsXML), so a file JUCE wrote
// reads the same. Read when made; written whole or not at all, where JUCE's own save deletes the old
// file before it renames the new one into place and takes a short write for a whole one.
class SettingsFile : public juce::PropertySet
{
public:
    // Reads `file` if it is there; a file that cannot be read gives no values.
    explicit SettingsFile (juce::File file);

    const juce::File& getFile() const noexcept { return file; }
    bool hasChanged() const noexcept { return changed; }

    // Writes every value if one changed since the file was read or last written, making its folder if
    // need be; why it could not, or ok. What could not be written stays changed, for the next attempt.
    juce::Result writeIfChanged();

private:
    void propertyChanged() override;

    const juce::File file;
    std::atomic<bool> changed{ false };
};
} // namespace quorl
