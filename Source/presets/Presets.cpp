#include "presets/Presets.h"

#include "files/CheckedXml.h"
#include "files/RegularFiles.h"
#include "parameters/NumberText.h"
#include "parameters/Parameters.h"

#include <cmath>
#include <set>

namespace quorl
{
namespace
{
constexpr const char* rootTag = "QuorlPreset";
constexpr const char* parameterTag = "PARAM";
// The version of presets without a room, which every version reads, and of those carrying one.
constexpr int valuesOnlyVersion = 1;
constexpr int withRoomVersion = 2;
// A preset of every parameter is under a kilobyte: one far larger is not one. One carrying a room adds
// the room's FLAC in base64: at most the longest true-stereo room at the highest rate, 24 bits a sample, with
// FLAC's framing (well under a percent where it stores samples as they are). A file larger than that is
// not read whole.
constexpr juce::int64 largestValuesOnlyBytes = 64 * 1024;
constexpr juce::int64 largestRoomFlacBytes =
    (juce::int64) (longestUserRoomSeconds * highestUserRoomRate) * trueStereoRoomChannels * 3 * 101 / 100;
constexpr juce::int64 largestPresetFileBytes = largestValuesOnlyBytes + largestRoomFlacBytes * 4 / 3;

// The value as the preset holds it: inside the range, and a choice (the room, a slope) a whole index as
// the choice keeps it.
float limitToRange (const ParameterDeclaration& declaration, float value)
{
    const auto limited = juce::jlimit (declaration.minimum, declaration.maximum, value);
    return declaration.kind == ParameterKind::choice ? std::nearbyint (limited) : limited;
}

float valueOrDefault (const Preset& preset, const ParameterDeclaration& declaration)
{
    const auto found = preset.values.find (declaration.id);
    const auto value = found != preset.values.end() ? found->second : declaration.defaultValue;
    return limitToRange (declaration, std::isfinite (value) ? value : declaration.defaultValue);
}

// A thousandth of a unit, finer than any knob shows: a value set through the parameter's normalised
// range (40 becomes 40.000002) is captured as it was set.
float captured (float value)
{
    return (float) (std::round ((double) value * 1000.0) / 1000.0);
}

// The shortest text that reads back as the same float, whatever the C locale (JUCE writes and reads
// numbers in the classic one): "35", "-7.5", "41.25".
juce::String formatValue (float value)
{
    if (value == std::floor (value) && std::abs (value) < 1.0e9f)
        return juce::String ((juce::int64) value);
    for (int decimals = 1; decimals < 40; ++decimals)
        if (const juce::String text ((double) value, decimals); (float) text.getDoubleValue() == value)
            return text;
    return juce::String ((double) value, 40);
}

// A value JUCE's lenient conversion would read as 0 ("loud", "") or in part ("35dB") makes the preset
// damaged instead, and so does one beyond a float.
std::optional<float> parseValue (const juce::String& text)
{
    const auto number = parseDecimalNumber (text);
    if (! number.has_value() || ! std::isfinite ((float) *number))
        return std::nullopt;
    return (float) *number;
}

std::optional<int> parseVersion (const juce::XmlElement& root)
{
    if (! root.hasAttribute ("version"))
        return std::nullopt;
    const auto text = root.getStringAttribute ("version");
    if (text.isEmpty() || ! text.containsOnly ("0123456789") || text.length() > 6)
        return std::nullopt;
    return text.getIntValue();
}

// A version 2 preset's room, checked as far as it can be without decoding its audio.
std::optional<SavedUserRoom> roomFromXml (const juce::XmlElement& element)
{
    auto room = savedUserRoomFrom (juce::ValueTree::fromXml (element));
    room.playing = true;
    if (savedAudioIdentity (room.audio).isEmpty())
        return std::nullopt;
    return room;
}

std::optional<Preset> presetFromXml (const juce::XmlElement& root)
{
    const auto version = parseVersion (root);
    if (! root.hasTagName (rootTag) || ! version.has_value() || *version < 1 || *version > presetFormatVersion)
        return std::nullopt;

    Preset preset{ root.getStringAttribute ("name"), {}, {} };
    std::set<juce::String> seen;
    for (const auto* child : root.getChildIterator())
    {
        if (*version >= withRoomVersion && child->hasTagName (savedUserRoomType.toString()))
        {
            if (preset.room.has_value())
                return std::nullopt;
            preset.room = roomFromXml (*child);
            if (! preset.room.has_value())
                return std::nullopt;
            continue;
        }
        if (! child->hasTagName (parameterTag) || ! child->hasAttribute ("id") || ! child->hasAttribute ("value"))
            return std::nullopt;
        const auto id = child->getStringAttribute ("id");
        const auto value = parseValue (child->getStringAttribute ("value"));
        if (! value.has_value() || ! seen.insert (id).second)
            return std::nullopt;
        // A parameter this build does not know is left out, as a saved state's would be.
        if (const auto* declaration = findParameterDeclaration (id))
            preset.values[id] = limitToRange (*declaration, *value);
    }
    for (const auto& declaration : parameterDeclarations)
        preset.values.emplace (declaration.id, declaration.defaultValue);
    return preset;
}

// JUCE's parser takes a document cut off after an attribute of its root as whole: the text must end
// where the root element does, so a file cut short gives nothing.
bool endsWithRoot (const juce::XmlElement& root, const juce::uint8* text, size_t numBytes)
{
    const auto trimmed = juce::String::fromUTF8 (reinterpret_cast<const char*> (text), (int) numBytes).trimEnd();
    return trimmed.endsWith ("</" + root.getTagName() + ">") ||
           (root.getNumChildElements() == 0 && trimmed.endsWith ("/>"));
}
} // namespace

std::optional<Preset> presetFromFileBytes (const void* data, size_t numBytes)
{
    const auto* text = static_cast<const juce::uint8*> (data);
    // Editors on some systems start a file with a byte order mark; it says nothing here.
    if (numBytes >= 3 && text[0] == 0xef && text[1] == 0xbb && text[2] == 0xbf)
    {
        text += 3;
        numBytes -= 3;
    }
    // A zero byte ends the text where JUCE's parser reads it: what follows would be silently lost.
    if (std::find (text, text + numBytes, juce::uint8{ 0 }) != text + numBytes)
        return std::nullopt;
    const auto xml = parseCheckedXml (text, numBytes);
    auto preset = xml != nullptr && endsWithRoot (*xml, text, numBytes) ? presetFromXml (*xml) : std::nullopt;
    if (preset.has_value() && ! preset->room.has_value() && (juce::int64) numBytes > largestValuesOnlyBytes)
        return std::nullopt;
    return preset;
}

bool sameValues (const std::map<juce::String, float>& a, const std::map<juce::String, float>& b)
{
    for (const auto& declaration : parameterDeclarations)
    {
        const auto inA = a.find (declaration.id);
        const auto inB = b.find (declaration.id);
        const float tolerance = (declaration.maximum - declaration.minimum) * 1.0e-5f;
        if (inA == a.end() || inB == b.end() || ! (std::abs (inA->second - inB->second) <= tolerance))
            return false;
    }
    return true;
}

Preset capturePreset (const juce::AudioProcessorValueTreeState& state, const juce::String& name)
{
    Preset preset{ name, {}, {} };
    for (const auto& declaration : parameterDeclarations)
        if (const auto* value = state.getRawParameterValue (declaration.id))
            preset.values[declaration.id] = captured (value->load());
    return preset;
}

void applyPreset (const Preset& preset, juce::AudioProcessorValueTreeState& state, bool keepMix)
{
    for (const auto& declaration : parameterDeclarations)
    {
        const juce::String id (declaration.id);
        if (keepMix && (id == ParamIDs::reverb || id == ParamIDs::output))
            continue;
        auto* parameter = state.getParameter (id);
        if (parameter == nullptr)
            continue;
        const auto normalised = parameter->convertTo0to1 (valueOrDefault (preset, declaration));
        // As one touch per parameter, so hosts writing automation record the jump.
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (normalised);
        parameter->endChangeGesture();
    }
}

juce::String presetToText (const Preset& preset)
{
    juce::XmlElement root (rootTag);
    root.setAttribute ("version", preset.room.has_value() ? withRoomVersion : valuesOnlyVersion);
    root.setAttribute ("name", preset.name);
    for (const auto& declaration : parameterDeclarations)
    {
        auto* child = root.createNewChildElement (parameterTag);
        child->setAttribute ("id", declaration.id);
        child->setAttribute ("value", formatValue (valueOrDefault (preset, declaration)));
    }
    if (preset.room.has_value())
    {
        auto room = *preset.room;
        room.playing = true;
        root.addChildElement (toTree (room).createXml().release());
    }
    return root.toString();
}

std::optional<Preset> presetFromText (const juce::String& text)
{
    const auto utf8 = text.toUTF8();
    return presetFromFileBytes (utf8.getAddress(), utf8.sizeInBytes() - 1);
}

std::optional<Preset> readPresetFile (const juce::File& file)
{
    const auto read = readRegularFile (file, largestPresetFileBytes);
    if (read.error.isNotEmpty())
        return std::nullopt;
    auto preset = presetFromFileBytes (read.bytes.getData(), read.bytes.getSize());
    if (preset.has_value())
        preset->name = file.getFileNameWithoutExtension();
    return preset;
}

juce::File userPresetFolder()
{
    const auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    // XDG asks for an absolute path; JUCE would also take "~/..." as one.
    const auto base =
        dataHome.startsWithChar ('/')
            ? juce::File (dataHome)
            : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share");
    return base.getChildFile ("Olvane").getChildFile ("Quorl").getChildFile ("Presets");
}
} // namespace quorl
