// JUCE adapter, checked with JUCE 7.0.5 and 8.0.8.
// The LV2 plug-in's entry points: JUCE's LV2 wrapper, with the parameters published as control ports
// (see Lv2ControlPorts.h), the host's port events to the UI acted on, and a host that played nothing
// for a while told to the room player. JUCE's own entry points are renamed where its wrapper is
// compiled (Builds/JuceLv2Wrapper.cmake); these wrap them. Built into the LV2 plug-in only.
#include "files/AtomicWrite.h"
#include "hosting/Lv2ControlPorts.h"
#include "hosting/Lv2PluginClass.h"
#include "hosting/Lv2PortBridge.h"
#include "hosting/Lv2Presets.h"
#include "processor/PluginProcessor.h"

#include <cstring>
#include <iostream>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wzero-as-null-pointer-constant", "-Wsign-conversion", "-Wold-style-cast")
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

extern "C" const LV2_Descriptor* quorl_juce_lv2_descriptor (uint32_t index);
extern "C" const LV2UI_Descriptor* quorl_juce_lv2ui_descriptor (uint32_t index);
extern "C" juce::AudioProcessor* quorl_juce_lv2_processor (LV2_Handle instance);

namespace quorl::lv2
{
namespace
{
// How JUCE's manifest helper asks the plug-in to write its .ttl files next to the library.
constexpr const char* turtleRecallUri = "https://lv2-extensions.juce.com/turtle_recall";
struct TurtleRecall
{
    int (*doRecall) (const char* libraryPath);
};

// Room for the host's events in one cycle; JUCE's wrapper asks hosts for 8984 bytes.
constexpr uint32_t hostSequenceCapacity = 1 << 16;

template <typename Data> Data findFeature (const LV2_Feature* const* features, const char* uri)
{
    for (auto* feature = features; feature != nullptr && *feature != nullptr; ++feature)
        if (std::strcmp ((*feature)->URI, uri) == 0)
            return static_cast<Data> ((*feature)->data);
    return nullptr;
}

struct Description
{
    std::vector<ControlPort> ports;
    WrapperPorts wrapper;
    juce::StringArray propertyUris, symbols;
};

// The ports as the processor defines them, laid out as JUCE's wrapper creates its processor.
Description describe()
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    QuorlAudioProcessor processor;
    processor.enableAllBuses();

    Description description{ controlPortsOf (processor), wrapperPortsOf (processor), {}, {} };
    for (const auto& port : description.ports)
    {
        description.propertyUris.add (propertyUri (JucePlugin_LV2URI, port.symbol));
        description.symbols.add (port.symbol);
    }
    return description;
}

const Description& description()
{
    static const Description instance = describe();
    return instance;
}

const LV2_Descriptor& juceDescriptor()
{
    return *quorl_juce_lv2_descriptor (0);
}

const LV2UI_Descriptor& juceUiDescriptor()
{
    return *quorl_juce_lv2ui_descriptor (0);
}

template <typename Interface> const Interface* juceExtension (const char* uri)
{
    return static_cast<const Interface*> (juceDescriptor().extension_data (uri));
}

template <typename Interface> const Interface* juceUiExtension (const char* uri)
{
    return static_cast<const Interface*> (juceUiDescriptor().extension_data (uri));
}

// How long a host may leave the plug-in unrun before it counts as stopped: well beyond the gaps
// between the cycles of any host that is playing.
constexpr double pauseSeconds = 0.25;
constexpr int pauseCycles = 4;

class Instance
{
public:
    Instance (LV2_Handle wrapperIn, const LV2_URID_Map& map, double sampleRateIn)
        : wrapper (wrapperIn), processor (*quorl_juce_lv2_processor (wrapperIn)),
          roomPlayer (dynamic_cast<QuorlAudioProcessor&> (processor).getRoomPlayer()),
          bridge (map, description().propertyUris, hostSequenceCapacity),
          movesNotPlayedKey (map.map (map.handle, movesNotPlayedUri)),
          atomString (map.map (map.handle, LV2_ATOM__String)), sampleRate (sampleRateIn)
    {
    }

    ~Instance() { juceDescriptor().cleanup (wrapper); }

    void connect (uint32_t port, void* data)
    {
        const auto& ports = description().wrapper;
        if (port == ports.atomInput)
            hostInput = static_cast<const LV2_Atom_Sequence*> (data);
        else if (port == ports.atomOutput)
            hostOutput = static_cast<LV2_Atom_Sequence*> (data);
        else if (port >= ports.firstControl)
            bridge.connectControl (port - ports.firstControl, static_cast<const float*> (data));
        else
            juceDescriptor().connect_port (wrapper, port, data);
    }

    void run (uint32_t numSamples)
    {
        // Some hosts run nothing while their transport is stopped (Qtractor), then play on or export
        // with the ports as the user left them: the room asked for meanwhile starts there alone.
        const auto startMs = juce::Time::getMillisecondCounterHiRes();
        if (lastCycleEndMs > 0.0 &&
            startMs - lastCycleEndMs > 1000.0 * std::max (pauseSeconds, pauseCycles * lastCycleSamples / sampleRate))
            roomPlayer.hostResumes();

        const auto& ports = description().wrapper;
        const auto& wrapped = juceDescriptor();
        wrapped.connect_port (wrapper, ports.atomInput,
                              const_cast<LV2_Atom_Sequence*> (bridge.wrapperInput (hostInput)));

        // The host sets the size of its output sequence to the room it offers.
        const auto hostCapacity = hostOutput != nullptr ? hostOutput->atom.size : hostSequenceCapacity;
        wrapped.connect_port (wrapper, ports.atomOutput, bridge.wrapperOutput (hostCapacity));
        wrapped.run (wrapper, numSamples);
        if (hostOutput != nullptr)
            bridge.deliverOutput (*hostOutput, hostCapacity);
        bridge.endCycle();
        lastCycleSamples = numSamples;
        lastCycleEndMs = juce::Time::getMillisecondCounterHiRes();
    }

    // A control port's value as the UI sees it, in the host's port event or in the port itself, on the
    // UI's thread (JUCE's message thread while a UI is open): a host move sets its parameter here and
    // now, as the wrapper would at the next cycle, so that the editor shows it and the room it names is
    // built even while the host runs no cycles.
    void hostPortEvent (uint32_t port, float value)
    {
        const auto first = description().wrapper.firstControl;
        if (port >= first)
            handOnFromUi ((size_t) (port - first), value);
    }

    void lookAtHostPorts()
    {
        for (size_t i = 0; i < bridge.size(); ++i)
            if (const auto value = bridge.hostPortValue (i))
                handOnFromUi (i, *value);
    }

    // The plug-in's UI, which has the editor, writes the wrapper's reports to the ports it shows.
    template <typename Write> void forEachReport (Write&& write)
    {
        for (size_t i = 0; i < bridge.size(); ++i)
            if (const auto value = bridge.takeReport (i))
                write (description().wrapper.firstControl + (uint32_t) i, *value);
    }

    // JUCE's state, and beside it the moves the next cycle would have handed on. They are taken
    // first: a cycle that hands them on meanwhile is then in JUCE's state too.
    LV2_State_Status save (LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t flags,
                           const LV2_Feature* const* features)
    {
        const auto moves = movesText (description().symbols, bridge.movesNotHandedOn());
        const auto status =
            juceExtension<LV2_State_Interface> (LV2_STATE__interface)->save (wrapper, store, handle, flags, features);
        if (status != LV2_STATE_SUCCESS || moves.isEmpty())
            return status;
        const auto* text = moves.toRawUTF8();
        return store (handle, movesNotPlayedKey, text, std::strlen (text) + 1, atomString,
                      LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
    }

    // JUCE's state; the ports at the next cycle are the host's copy of it, and the saved moves are
    // then handed on. A property of another type is ignored, as are entries it cannot read.
    LV2_State_Status restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, uint32_t flags,
                              const LV2_Feature* const* features)
    {
        const auto status = juceExtension<LV2_State_Interface> (LV2_STATE__interface)
                                ->restore (wrapper, retrieve, handle, flags, features);
        if (status != LV2_STATE_SUCCESS)
            return status;

        size_t size = 0;
        uint32_t type = 0, valueFlags = 0;
        const auto* value = retrieve (handle, movesNotPlayedKey, &size, &type, &valueFlags);
        std::vector<PortMove> moves;
        if (value != nullptr && type == atomString)
        {
            const auto* text = static_cast<const char*> (value);
            moves = movesFromText (description().symbols, juce::String::fromUTF8 (text, (int) strnlen (text, size)));
        }
        bridge.stateRestored (moves);
        return status;
    }

    const LV2_Handle wrapper;

private:
    // Sets the parameter as the wrapper does for a patch:Set, when the bridge takes the value for a move.
    void handOnFromUi (size_t index, float value)
    {
        const auto move = bridge.hostPortEvent (index, value);
        const auto& parameters = processor.getParameters();
        if (! move.has_value() || index >= (size_t) parameters.size())
            return;
        auto* parameter = parameters[(int) index];
        const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter);
        const auto normalised = ranged != nullptr ? ranged->convertTo0to1 (*move) : *move;
        if (normalised != parameter->getValue())
            parameter->setValueNotifyingHost (normalised);
    }

    juce::AudioProcessor& processor;
    quorl::RoomPlayer& roomPlayer;
    PortBridge bridge;
    const LV2_URID movesNotPlayedKey, atomString;
    const double sampleRate;
    const LV2_Atom_Sequence* hostInput = nullptr;
    LV2_Atom_Sequence* hostOutput = nullptr;
    double lastCycleEndMs = 0.0; // the audio thread's own, as is the one below
    uint32_t lastCycleSamples = 0;
};

Instance& instanceOf (LV2_Handle handle)
{
    return *static_cast<Instance*> (handle);
}

LV2_Handle instantiate (const LV2_Descriptor*, double sampleRate, const char* bundle,
                        const LV2_Feature* const* features)
{
    const auto* map = findFeature<const LV2_URID_Map*> (features, LV2_URID__map);
    if (map == nullptr)
        return nullptr;

    const auto& wrapped = juceDescriptor();
    auto* wrapper = wrapped.instantiate (&wrapped, sampleRate, bundle, features);
    if (wrapper == nullptr)
        return nullptr;
    return new Instance (wrapper, *map, sampleRate);
}

// JUCE's manifest helper calls this after building the plug-in; the ports and the plug-in's class go
// into dsp.ttl here, and the factory presets into presets.ttl, listed in manifest.ttl.
int writeTurtle (const char* libraryPath)
{
    const auto* recall = juceExtension<TurtleRecall> (turtleRecallUri);
    if (const auto result = recall->doRecall (libraryPath); result != 0)
        return result;

    const auto library = juce::File::getCurrentWorkingDirectory().getChildFile (libraryPath);
    const auto dspTtl = library.getSiblingFile ("dsp.ttl");
    const auto manifestTtl = library.getSiblingFile ("manifest.ttl");
    const auto& d = description();
    auto withPorts = withControlPorts (dspTtl.loadFileAsString(), d.ports, d.wrapper.firstControl);
    if (withPorts.has_value())
        withPorts = withPluginClass (*withPorts);
    const auto withPresets = manifestWithPresets (manifestTtl.loadFileAsString(), factoryPresets(), JucePlugin_LV2URI);
    for (const auto& [file, rewritten] : { std::pair (dspTtl, withPorts), std::pair (manifestTtl, withPresets) })
        if (! rewritten.has_value())
        {
            std::cerr << "Quorl: " << file.getFullPathName() << " is not laid out as expected; the control ports, "
                      << "the plug-in's class and presets could not be added\n";
            return 1;
        }
    // With the line endings JUCE's own files have.
    const auto write = [] (const juce::File& file, const juce::String& text)
    {
        const auto written = quorl::writeFileAtomically (file, text.replace ("\r\n", "\n").replace ("\n", "\r\n"));
        if (written.failed())
            std::cerr << "Quorl: cannot write " << file.getFullPathName() << ": " << written.getErrorMessage() << "\n";
        return written.wasOk();
    };
    const bool written =
        write (dspTtl, *withPorts) && write (manifestTtl, *withPresets) &&
        write (library.getSiblingFile (presetsTurtleFile), presetsTurtle (factoryPresets(), JucePlugin_LV2URI));
    return written ? 0 : 1;
}

const void* extensionData (const char* uri)
{
    static const LV2_State_Interface state{
        [] (LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle storeHandle, uint32_t flags,
            const LV2_Feature* const* features)
        { return instanceOf (handle).save (store, storeHandle, flags, features); },
        [] (LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle retrieveHandle, uint32_t flags,
            const LV2_Feature* const* features)
        { return instanceOf (handle).restore (retrieve, retrieveHandle, flags, features); }
    };
    static const TurtleRecall recall{ writeTurtle };

    if (std::strcmp (uri, LV2_STATE__interface) == 0)
        return &state;
    if (std::strcmp (uri, turtleRecallUri) == 0)
        return &recall;
    return nullptr;
}

// The UI: JUCE's editor window, given the wrapper's instance where the host hands over ours.
class UiInstance
{
public:
    UiInstance (Instance& pluginIn, LV2UI_Write_Function writeIn, LV2UI_Controller controllerIn)
        : plugin (pluginIn), write (writeIn), controller (controllerIn)
    {
    }

    ~UiInstance()
    {
        if (ui != nullptr)
            juceUiDescriptor().cleanup (ui);
    }

    // The host's idle call: a port the host moved without a port event (Qtractor loading a preset) is
    // seen here; then the wrapper's reports are written to the ports.
    void idle()
    {
        plugin.lookAtHostPorts();
        plugin.forEachReport ([this] (uint32_t port, float value)
                              { write (controller, port, (uint32_t) sizeof (float), 0, &value); });
    }

    // JUCE's UI ignores port events; a control port's value is the plug-in's to act on.
    void portEvent (uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
    {
        if (protocol != 0 || size != sizeof (float) || buffer == nullptr)
            return;
        float value;
        std::memcpy (&value, buffer, sizeof (value));
        plugin.hostPortEvent (port, value);
    }

    LV2UI_Handle ui = nullptr;

private:
    Instance& plugin;
    LV2UI_Write_Function write;
    LV2UI_Controller controller;
};

UiInstance& uiOf (void* handle)
{
    return *static_cast<UiInstance*> (handle);
}

LV2UI_Handle instantiateUi (const LV2UI_Descriptor*, const char* pluginUri, const char* bundle,
                            LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                            const LV2_Feature* const* features)
{
    auto* plugin = findFeature<Instance*> (features, LV2_INSTANCE_ACCESS_URI);
    if (plugin == nullptr)
        return nullptr;

    std::vector<LV2_Feature> forwarded;
    for (auto* feature = features; *feature != nullptr; ++feature)
        forwarded.push_back (**feature);
    for (auto& feature : forwarded)
        if (std::strcmp (feature.URI, LV2_INSTANCE_ACCESS_URI) == 0)
            feature.data = plugin->wrapper;
    std::vector<const LV2_Feature*> pointers;
    for (auto& feature : forwarded)
        pointers.push_back (&feature);
    pointers.push_back (nullptr);

    auto result = std::make_unique<UiInstance> (*plugin, write, controller);
    const auto& wrapped = juceUiDescriptor();
    result->ui = wrapped.instantiate (&wrapped, pluginUri, bundle, write, controller, widget, pointers.data());
    return result->ui != nullptr ? result.release() : nullptr;
}

const void* uiExtensionData (const char* uri)
{
    static const LV2UI_Idle_Interface idle{
        [] (LV2UI_Handle handle)
        {
            auto& ui = uiOf (handle);
            ui.idle();
            return juceUiExtension<LV2UI_Idle_Interface> (LV2_UI__idleInterface)->idle (ui.ui);
        }
    };
    static const LV2UI_Resize resize{
        nullptr, [] (LV2UI_Feature_Handle handle, int width, int height)
        { return juceUiExtension<LV2UI_Resize> (LV2_UI__resize)->ui_resize (uiOf (handle).ui, width, height); }
    };
    static const LV2_Options_Interface options{
        [] (LV2_Handle handle, LV2_Options_Option* requested)
        { return juceUiExtension<LV2_Options_Interface> (LV2_OPTIONS__interface)->get (uiOf (handle).ui, requested); },
        [] (LV2_Handle handle, const LV2_Options_Option* given)
        { return juceUiExtension<LV2_Options_Interface> (LV2_OPTIONS__interface)->set (uiOf (handle).ui, given); }
    };

    if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
        return &idle;
    if (std::strcmp (uri, LV2_UI__resize) == 0)
        return &resize;
    if (std::strcmp (uri, LV2_OPTIONS__interface) == 0)
        return &options;
    return nullptr;
}
} // namespace
} // namespace quorl::lv2

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    using namespace quorl::lv2;
    if (index != 0)
        return nullptr;

    static const LV2_Descriptor descriptor{
        juceDescriptor().URI,
        instantiate,
        [] (LV2_Handle handle, uint32_t port, void* data) { instanceOf (handle).connect (port, data); },
        [] (LV2_Handle handle) { juceDescriptor().activate (instanceOf (handle).wrapper); },
        [] (LV2_Handle handle, uint32_t numSamples) { instanceOf (handle).run (numSamples); },
        [] (LV2_Handle handle) { juceDescriptor().deactivate (instanceOf (handle).wrapper); },
        [] (LV2_Handle handle) { delete &instanceOf (handle); },
        extensionData,
    };
    return &descriptor;
}

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    using namespace quorl::lv2;
    if (index != 0)
        return nullptr;

    static const LV2UI_Descriptor descriptor{
        juceUiDescriptor().URI,
        instantiateUi,
        [] (LV2UI_Handle handle) { delete &uiOf (handle); },
        [] (LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
        {
            uiOf (handle).portEvent (port, size, protocol, buffer);
            juceUiDescriptor().port_event (uiOf (handle).ui, port, size, protocol, buffer);
        },
        uiExtensionData,
    };
    return &descriptor;
}
