#include "files/SettingsFile.h"

#include "files/AtomicWrite.h"

namespace quorl
{
SettingsFile::SettingsFile (juce::File fileToUse) : file (std::move (fileToUse))
{
    juce::PropertiesFile::Options options;
    options.doNotSave = true;
    options.millisecondsBeforeSaving = -1;
    juce::PropertiesFile reader (file, options);
    getAllProperties() = reader.getAllProperties();
}

void SettingsFile::propertyChanged()
{
    changed = true;
}

juce::Result SettingsFile::writeIfChanged()
{
    if (! changed.exchange (false))
        return juce::Result::ok();

    // Each value as an attribute: PropertiesFile reads back the same text, also for values that are
    // themselves XML (which it would store as elements).
    juce::XmlElement document ("PROPERTIES");
    {
        const juce::ScopedLock held (getLock());
        const auto& values = getAllProperties();
        for (int i = 0; i < values.size(); ++i)
        {
            auto* value = document.createNewChildElement ("VALUE");
            value->setAttribute ("name", values.getAllKeys()[i]);
            value->setAttribute ("val", values.getAllValues()[i]);
        }
    }
    auto written = file.getParentDirectory().createDirectory();
    if (written.wasOk())
        written = writeFileAtomically (file, document.toString());
    if (written.failed())
        changed = true;
    return written;
}
} // namespace quorl
