#include "files/SettingsFile.h"

#include "files/AtomicWrite.h"
#include "files/CheckedXml.h"
#include "files/RegularFiles.h"

namespace quorl
{
namespace
{
// A few remembered values and an audio setup; the standalone app's last state is the largest part, and
// without a user's room it is under a kilobyte.
constexpr size_t largestSettingsBytes = 64 * 1024;

bool anyValueHoldsADeclaration (const juce::XmlElement& element)
{
    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        const auto value = element.getAttributeValue (i).toStdString();
        if (holdsMarkupDeclaration (reinterpret_cast<const juce::uint8*> (value.data()), value.size()))
            return true;
    }
    for (const auto* child : element.getChildIterator())
        if (anyValueHoldsADeclaration (*child))
            return true;
    return false;
}
} // namespace

juce::String checkSettingsFile (const juce::File& file)
{
    // The test PropertiesFile itself makes before it reads anything.
    if (! file.exists())
        return {};
    const auto read = readRegularFile (file, largestSettingsBytes);
    if (read.error.isNotEmpty())
        return read.error;
    const auto xml = parseCheckedXml (static_cast<const juce::uint8*> (read.bytes.getData()), read.bytes.getSize());
    if (xml == nullptr || anyValueHoldsADeclaration (*xml))
        return "it is damaged";
    return {};
}

SettingsFile::SettingsFile (juce::File fileToUse) : file (std::move (fileToUse)), damage (checkSettingsFile (file))
{
    if (damage.isNotEmpty())
        return;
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
    if (damage.isNotEmpty())
        return juce::Result::fail ("the file there cannot be read safely (" + damage + ") and is left as it is");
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
