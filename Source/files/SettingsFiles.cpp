#include "files/SettingsFiles.h"

#include "files/RegularFiles.h"
#include "hosting/StateBytes.h"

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
} // namespace quorl
