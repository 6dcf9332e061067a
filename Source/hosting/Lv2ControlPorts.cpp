#include "hosting/Lv2ControlPorts.h"

#include "hosting/Lv2Turtle.h"
#include "parameters/Parameters.h"

namespace quorl::lv2
{
namespace
{
// The ports after the audio ports, in the order JUCE's wrapper numbers them.
enum WrapperPort : uint32_t
{
    atomInputPort,
    atomOutputPort,
    latencyPort,
    freeWheelingPort,
    enabledPort,
    wrapperPortCount
};

juce::String number (float value)
{
    return value == std::floor (value) ? juce::String ((int) value) : juce::String (value);
}

juce::String describePort (const ControlPort& port, uint32_t index)
{
    juce::String text;
    text << "[\n"
         << "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
         << "\t\tlv2:index " << (int) index << " ;\n"
         << "\t\tlv2:symbol " << quoted (port.symbol) << " ;\n"
         << "\t\tlv2:name " << quoted (port.name) << " ;\n"
         << "\t\tlv2:default " << number (port.defaultValue) << " ;\n"
         << "\t\tlv2:minimum " << number (port.minimum) << " ;\n"
         << "\t\tlv2:maximum " << number (port.maximum) << " ;\n";
    if (port.toggled)
        text << "\t\tlv2:portProperty lv2:toggled ;\n";
    if (port.logarithmic)
        text << "\t\tlv2:portProperty <http://lv2plug.in/ns/ext/port-props#logarithmic> ;\n";
    if (! port.choices.isEmpty())
    {
        text << "\t\tlv2:portProperty lv2:integer , lv2:enumeration ;\n"
             << "\t\tlv2:scalePoint ";
        for (int i = 0; i < port.choices.size(); ++i)
            text << (i > 0 ? " , " : "") << "[\n"
                 << "\t\t\trdfs:label " << quoted (port.choices[i]) << " ;\n"
                 << "\t\t\trdf:value " << i << " ;\n"
                 << "\t\t]";
        text << " ;\n";
    }
    return text + "\t]";
}

// The largest "lv2:index N" in the text, or -1.
int largestPortIndex (const juce::String& text)
{
    int largest = -1;
    auto words = juce::StringArray::fromTokens (text, " \t\n;", {});
    words.removeEmptyStrings();
    for (int i = 0; i + 1 < words.size(); ++i)
        if (words[i] == "lv2:index")
            largest = std::max (largest, words[i + 1].getIntValue());
    return largest;
}

std::optional<juce::String> withPortsInPluginStatement (const juce::String& statement,
                                                        const std::vector<ControlPort>& ports, uint32_t firstIndex)
{
    if (largestPortIndex (statement) != (int) firstIndex - 1)
        return std::nullopt;

    juce::StringArray kept;
    bool foundPortList = false;
    for (const auto& part : splitAtTopLevel (statement, ';'))
    {
        auto words = juce::StringArray::fromTokens (part, " \t\n", {});
        words.removeEmptyStrings();
        const auto predicate = words[0];
        if (predicate == "patch:writable" || predicate == "patch:readable")
            continue;

        if (predicate == "lv2:port")
        {
            auto list = part.trimEnd();
            auto index = firstIndex;
            for (const auto& port : ports)
                list << " , " << describePort (port, index++);
            kept.add (list + " ");
            foundPortList = true;
            continue;
        }
        kept.add (part);
    }
    if (! foundPortList)
        return std::nullopt;
    return kept.joinIntoString (";");
}
} // namespace

std::vector<ControlPort> controlPortsOf (juce::AudioProcessor& processor)
{
    std::vector<ControlPort> ports;
    for (auto* parameter : processor.getParameters())
    {
        ControlPort port;
        const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (parameter);
        port.symbol = withId != nullptr ? withId->paramID : juce::String (parameter->getParameterIndex());
        port.name = parameter->getName (1024);
        if (const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter))
        {
            const auto& range = ranged->getNormalisableRange();
            port.minimum = range.start;
            port.maximum = range.end;
            port.defaultValue = ranged->convertFrom0to1 (ranged->getDefaultValue());
        }
        else
        {
            port.defaultValue = parameter->getDefaultValue();
        }
        port.toggled = parameter->isBoolean();
        if (parameter->isDiscrete() && ! port.toggled)
            port.choices = parameter->getAllValueStrings();
        port.logarithmic = dynamic_cast<const CutoffParameter*> (parameter) != nullptr;
        ports.push_back (port);
    }
    return ports;
}

WrapperPorts wrapperPortsOf (const juce::AudioProcessor& processor)
{
    const auto audioPorts = (uint32_t) (processor.getTotalNumInputChannels() + processor.getTotalNumOutputChannels());
    return { audioPorts + atomInputPort, audioPorts + atomOutputPort, audioPorts + wrapperPortCount };
}

juce::String propertyUri (const juce::String& pluginUri, const juce::String& parameterId)
{
    return pluginUri + ":" + parameterId;
}

std::optional<juce::String> withControlPorts (const juce::String& dspTurtle, const std::vector<ControlPort>& ports,
                                              uint32_t firstIndex)
{
    juce::StringArray kept;
    bool foundPlugin = false;
    for (const auto& statement : splitAtTopLevel (dspTurtle, '.'))
    {
        if (declaresType (statement, "lv2:Parameter"))
            continue;

        if (declaresType (statement, "lv2:Plugin"))
        {
            const auto rewritten = withPortsInPluginStatement (statement, ports, firstIndex);
            if (! rewritten.has_value() || foundPlugin)
                return std::nullopt;
            kept.add (*rewritten);
            foundPlugin = true;
            continue;
        }
        kept.add (statement);
    }
    if (! foundPlugin)
        return std::nullopt;

    return kept.joinIntoString (".");
}
} // namespace quorl::lv2
