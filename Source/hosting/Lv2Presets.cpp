#include "hosting/Lv2Presets.h"

#include "hosting/Lv2Turtle.h"
#include "parameters/Parameters.h"

namespace quorl::lv2
{
namespace
{
// A Turtle decimal ("35.0", "-2.5"): lilv hands decimals to hosts as floats, the type every host's
// port setter takes, where "35" would reach them as an integer.
juce::String decimal (float value)
{
    const auto text = formatPlainValue (value);
    return text.containsChar ('.') ? text : text + ".0";
}

juce::String describePreset (const Preset& preset, const juce::String& pluginUri)
{
    juce::String text;
    text << "<" << presetUri (pluginUri, preset.name) << ">\n"
         << "\ta pset:Preset ;\n"
         << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
         << "\trdfs:label " << quoted (preset.name) << " ;\n"
         << "\tlv2:port ";
    bool first = true;
    for (const auto& declaration : parameterDeclarations)
    {
        const auto found = preset.values.find (declaration.id);
        const auto value = found != preset.values.end() ? found->second : declaration.defaultValue;
        text << (first ? "" : " , ") << "[\n"
             << "\t\tlv2:symbol " << quoted (declaration.id) << " ;\n"
             << "\t\tpset:value " << decimal (value) << "\n"
             << "\t]";
        first = false;
    }
    return text + " .\n";
}
} // namespace

juce::String presetUri (const juce::String& pluginUri, const juce::String& presetName)
{
    juce::String slug;
    for (const auto c : presetName.toLowerCase())
    {
        if (juce::CharacterFunctions::isLetterOrDigit (c) && c < 0x80)
            slug += juce::String::charToString (c);
        else if (slug.isNotEmpty() && ! slug.endsWithChar ('-'))
            slug += "-";
    }
    return pluginUri + "/presets/" + slug.trimCharactersAtEnd ("-");
}

juce::String presetsTurtle (const std::vector<Preset>& presets, const juce::String& pluginUri)
{
    juce::String text ("@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                       "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                       "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n");
    for (const auto& preset : presets)
        text << "\n" << describePreset (preset, pluginUri);
    return text;
}

std::optional<juce::String> manifestWithPresets (const juce::String& manifestTurtle, const std::vector<Preset>& presets,
                                                 const juce::String& pluginUri)
{
    juce::StringArray kept;
    bool foundPlugin = false, foundPrefix = false;
    for (const auto& statement : splitAtTopLevel (manifestTurtle, '.'))
    {
        if (declaresType (statement, "pset:Preset"))
            continue;
        foundPlugin =
            foundPlugin || (declaresType (statement, "lv2:Plugin") && statement.contains ("<" + pluginUri + ">"));
        foundPrefix = foundPrefix || statement.trim().startsWith ("@prefix pset:");
        kept.add (statement);
    }
    if (! foundPlugin || ! foundPrefix)
        return std::nullopt;

    auto text = kept.joinIntoString (".").trimEnd() + "\n";
    for (const auto& preset : presets)
        text << "\n<" << presetUri (pluginUri, preset.name) << ">\n"
             << "\ta pset:Preset ;\n"
             << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
             << "\trdfs:label " << quoted (preset.name) << " ;\n"
             << "\trdfs:seeAlso <" << presetsTurtleFile << "> .\n";
    return text;
}
} // namespace quorl::lv2
