#include "files/SettingsFile.h"

#include "files/AtomicWrite.h"

namespace quorl
{
juce::Result writeSettingsFile (const juce::File& file, juce::PropertySet& settings)
{
    // Each value as an attribute: what PropertiesFile reads back is the same text, also for values
    // that are themselves XML (which it would store as elements).
    juce::XmlElement document ("PROPERTIES");
    const juce::ScopedLock lock (settings.getLock());
    const auto& values = settings.getAllProperties();
    for (int i = 0; i < values.size(); ++i)
    {
        auto* value = document.createNewChildElement ("VALUE");
        value->setAttribute ("name", values.getAllKeys()[i]);
        value->setAttribute ("val", values.getAllValues()[i]);
    }
    return writeFileAtomically (file, document.toString());
}
} // namespace quorl
