/*
 * Loads the plug-in's LV2 bundle through lilv and runs it as a host would, giving tests a hand on
 * its ports, audio and saved state. The host object owns the lilv world, the URI map and the
 * features; each Instance it makes borrows them, so it must not outlive the host. An Instance
 * connects the plug-in's ports to its own memory once, when constructed, and each run then fills
 * that memory and calls the plug-in. State travels either as lilv's state objects or as the raw
 * properties the plug-in stores, from which the parameter values are decoded.
 */
#include "LilvHost.h"

#include <lv2/buf-size/buf-size.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <regex>
#include <stdexcept>

namespace quorl::test
{
namespace
{
constexpr const char* pluginUri = "https://olvane.audio/plugins/quorl";
// The key of the state property JUCE's wrapper saves the plug-in's state bytes under.
constexpr const char* juceStateUri = "https://olvane.audio/plugins/quorl:StateString";

// JUCE's MemoryBlock::toBase64Encoding: the byte count, a dot, then six bits per character, least
// significant bits first, from its own alphabet.
std::string fromJuceBase64 (const std::string& text)
{
    static const std::string alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    const auto dot = text.find ('.');
    if (dot == std::string::npos)
        return {};
    // Starts as all zeros, since the loop below only ever sets bits. A count that is not a number
    // makes stoul throw, while a text without a dot gives an empty result.
    std::string bytes (std::stoul (text.substr (0, dot)), '\0');
    size_t bit = 0;
    // For example "1.AA" is one byte: A stands for 1, so the first sets bit 0 and the second, six
    // bits on, sets bit 6, which gives 0x41. Decoding ends at a zero character too, because a
    // saved string property may include its terminator.
    for (size_t i = dot + 1; i < text.size() && text[i] != '\0'; ++i, bit += 6)
    {
        const auto value = alphabet.find (text[i]);
        // A character outside the alphabet still takes up its six bits but leaves them zero, and
        // bits past the announced byte count are dropped.
        for (size_t b = 0; b < 6 && value != std::string::npos; ++b)
            if (((value >> b) & 1) != 0 && (bit + b) / 8 < bytes.size())
                bytes[(bit + b) / 8] = (char) (bytes[(bit + b) / 8] | (1 << ((bit + b) % 8)));
    }
    return bytes;
}

std::string toJuceBase64 (const std::vector<uint8_t>& bytes)
{
    static const std::string alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    auto text = std::to_string (bytes.size()) + ".";
    // Each character takes the next six bits, and the last is filled up with zeros: one byte gives
    // two characters, three bytes give four. The byte 0x41 becomes "1.AA", which fromJuceBase64()
    // reads back.
    for (size_t bit = 0; bit < bytes.size() * 8; bit += 6)
    {
        size_t value = 0;
        for (size_t b = 0; b < 6 && (bit + b) / 8 < bytes.size(); ++b)
            value |= (size_t) ((bytes[(bit + b) / 8] >> ((bit + b) % 8)) & 1) << b;
        text += alphabet[value];
    }
    return text;
}
} // namespace

// Created on the first call and kept until the program ends, so the bundle is loaded once for all
// the callers.
LilvHost& LilvHost::shared()
{
    static LilvHost host;
    return host;
}

LilvHost::LilvHost()
{
    // Both features carry this object's address for their callbacks, so the host must stay where
    // it was constructed.
    mapFeature = { this, [] (LV2_URID_Map_Handle self, const char* uri)
                   { return static_cast<LilvHost*> (self)->map (uri); } };
    unmapFeature = { this, [] (LV2_URID_Unmap_Handle self, LV2_URID urid)
                     { return static_cast<LilvHost*> (self)->unmap (urid); } };

    const auto intType = map (LV2_ATOM__Int);
    // The entries point at the members that hold the values, which must live as long as the
    // plug-in may read them. The zeroed entry ends the array.
    options = { { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType, &maxBlock },
                { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), intType, &minBlock },
                { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__sequenceSize), sizeof (int32_t), intType, &sequenceSize },
                { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
    features = { { LV2_URID__map, &mapFeature },
                 { LV2_URID__unmap, &unmapFeature },
                 { LV2_OPTIONS__options, options.data() },
                 { LV2_BUF_SIZE__boundedBlockLength, nullptr } };
    // The list holds the addresses of the elements of features, so nothing may be added to
    // features or removed from it after this.
    for (auto& feature : features)
        featureList.push_back (&feature);
    featureList.push_back (nullptr);

    world = lilv_world_new();
    // The slash at the end matters: lilv takes a bundle as the URI of a directory.
    auto* bundle = lilv_new_file_uri (world, nullptr, QUORL_LV2_BUNDLE "/");
    lilv_world_load_bundle (world, bundle);
    lilv_node_free (bundle);
    auto* uri = lilv_new_uri (world, pluginUri);
    // The world keeps ownership of the plug-in found here, so it is never freed by itself.
    plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
    lilv_node_free (uri);
    if (plugin == nullptr)
        throw std::runtime_error ("lilv finds no plug-in in " QUORL_LV2_BUNDLE);
}

LilvHost::~LilvHost()
{
    lilv_world_free (world);
}

std::vector<LilvHost::PresetListing> LilvHost::presets()
{
    auto* presetType = lilv_new_uri (world, LV2_PRESETS__Preset);
    auto* label = lilv_new_uri (world, LILV_NS_RDFS "label");
    std::vector<PresetListing> listings;
    auto* related = lilv_plugin_get_related (plugin, presetType);
    LILV_FOREACH (nodes, i, related)
    {
        const auto* preset = lilv_nodes_get (related, i);
        // As hosts do before they show a preset: its data may be in a file of its own.
        lilv_world_load_resource (world, preset);
        auto* name = lilv_world_get (world, preset, label, nullptr);
        listings.push_back ({ lilv_node_as_uri (preset), name != nullptr ? lilv_node_as_string (name) : "" });
        lilv_node_free (name);
    }
    lilv_nodes_free (related);
    lilv_node_free (label);
    lilv_node_free (presetType);
    return listings;
}

// The caller owns the state returned and frees it with lilv_state_free(). The resource is loaded
// first, so a preset whose data is in a file of its own is found even if presets() was never
// called.
LilvState* LilvHost::loadPreset (const std::string& uri)
{
    auto* node = lilv_new_uri (world, uri.c_str());
    lilv_world_load_resource (world, node);
    auto* state = lilv_state_new_from_world (world, &mapFeature, node);
    lilv_node_free (node);
    return state;
}

std::vector<std::string> LilvHost::pluginTypes()
{
    auto* type = lilv_new_uri (world, LILV_NS_RDF "type");
    // As hosts read it: from the plug-in's data files, which lilv loads on this first question.
    auto* types = lilv_plugin_get_value (plugin, type);
    std::vector<std::string> uris;
    LILV_FOREACH (nodes, i, types)
        uris.push_back (lilv_node_as_uri (lilv_nodes_get (types, i)));
    lilv_nodes_free (types);
    lilv_node_free (type);
    return uris;
}

std::vector<LilvHost::ControlPort> LilvHost::controlInputPorts()
{
    auto* control = lilv_new_uri (world, LV2_CORE__ControlPort);
    auto* input = lilv_new_uri (world, LV2_CORE__InputPort);
    auto* toggled = lilv_new_uri (world, LV2_CORE__toggled);
    auto* enumeration = lilv_new_uri (world, LV2_CORE__enumeration);
    std::vector<ControlPort> ports;
    for (uint32_t i = 0; i < lilv_plugin_get_num_ports (plugin); ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, i);
        if (! lilv_port_is_a (plugin, port, control) || ! lilv_port_is_a (plugin, port, input))
            continue;
        // lilv hands out new nodes for the range, freed below. One the port does not state stays
        // null and is listed as NaN, which tells it apart from a real 0.
        LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
        lilv_port_get_range (plugin, port, &def, &min, &max);
        ports.push_back ({ lilv_node_as_string (lilv_port_get_symbol (plugin, port)),
                           min != nullptr ? lilv_node_as_float (min) : NAN, max != nullptr ? lilv_node_as_float (max) : NAN,
                           def != nullptr ? lilv_node_as_float (def) : NAN, lilv_port_has_property (plugin, port, toggled),
                           lilv_port_has_property (plugin, port, enumeration) });
        lilv_node_free (def);
        lilv_node_free (min);
        lilv_node_free (max);
    }
    for (auto* node : { control, input, toggled, enumeration })
        lilv_node_free (node);
    return ports;
}

std::map<std::string, float> LilvHost::portValuesOf (const LilvState* state)
{
    struct Values
    {
        std::map<std::string, float> bySymbol;
        LV2_URID floatType;
    } values{ {}, map (LV2_ATOM__Float) };
    lilv_state_emit_port_values (
        state,
        [] (const char* symbol, void* data, const void* value, uint32_t size, uint32_t type)
        {
            auto& v = *static_cast<Values*> (data);
            auto& entry = v.bySymbol[symbol];
            // Set before the type is checked, so a port value saved as something other than a
            // float is still listed, as NaN, instead of looking absent.
            entry = std::numeric_limits<float>::quiet_NaN();
            if (type == v.floatType && size == sizeof (float))
                std::memcpy (&entry, value, sizeof (float));
        },
        &values);
    return values.bySymbol;
}

// IDs count up from 1, as LV2 reserves 0 for "no ID". The third new URI gets 3 and is kept in
// uris[2], where unmap() finds it. A URI seen before keeps its first ID, so entries of uris must
// never be removed or reordered.
LV2_URID LilvHost::map (const char* uri)
{
    const auto [entry, added] = urids.try_emplace (uri, (LV2_URID) uris.size() + 1);
    if (added)
        uris.push_back (uri);
    return entry->second;
}

const char* LilvHost::unmap (LV2_URID urid) const
{
    return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
}

// The Instance takes over the lilv instance and frees it in its destructor; null means the plug-in
// could not be instantiated.
std::unique_ptr<LilvHost::Instance> LilvHost::instantiate()
{
    auto* instance = lilv_plugin_instantiate (plugin, sampleRate, featureList.data());
    return instance != nullptr ? std::make_unique<Instance> (*this, instance) : nullptr;
}

// Connects the audio, atom and control ports to memory held here, then activates the plug-in. The
// atom buffers are made of eight-byte elements, hence the division of the size in bytes.
LilvHost::Instance::Instance (LilvHost& hostIn, LilvInstance* instanceIn)
    : host (hostIn), instance (instanceIn), atomIn (hostIn.sequenceSize / 8), atomOut (hostIn.sequenceSize / 8),
      sequenceType (hostIn.map (LV2_ATOM__Sequence)), chunkType (hostIn.map (LV2_ATOM__Chunk))
{
    auto* world = host.world;
    auto* audioPort = lilv_new_uri (world, LV2_CORE__AudioPort);
    auto* controlPort = lilv_new_uri (world, LV2_CORE__ControlPort);
    auto* inputPort = lilv_new_uri (world, LV2_CORE__InputPort);
    auto* atomPort = lilv_new_uri (world, LV2_ATOM__AtomPort);

    const auto numPorts = lilv_plugin_get_num_ports (host.plugin);
    std::vector<float> defaults (numPorts);
    lilv_plugin_get_port_ranges_float (host.plugin, nullptr, nullptr, defaults.data());
    for (uint32_t i = 0; i < numPorts; ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (host.plugin, i);
        const bool input = lilv_port_is_a (host.plugin, port, inputPort);
        if (lilv_port_is_a (host.plugin, port, audioPort))
        {
            auto& buffers = input ? audioIn : audioOut;
            // The plug-in keeps the address given to it below, so a channel's buffer must not be
            // resized later.
            buffers.emplace_back (maxBlockLength, 0.0f);
            lilv_instance_connect_port (instance, i, buffers.back().data());
        }
        else if (lilv_port_is_a (host.plugin, port, atomPort))
        {
            lilv_instance_connect_port (instance, i, input ? atomIn.data() : atomOut.data());
        }
        else if (lilv_port_is_a (host.plugin, port, controlPort))
        {
            if (! input)
            {
                // A control output is not listed among the controls: its value lands in latency.
                lilv_instance_connect_port (instance, i, &latency);
                continue;
            }
            const std::string symbol = lilv_node_as_string (lilv_port_get_symbol (host.plugin, port));
            // lilv reports NaN for a port without a default; such a port starts at 0.
            controls[symbol] = std::isnan (defaults[i]) ? 0.0f : defaults[i];
            controlSymbols[i] = symbol;
            // The port reads the map's own entry, whose address stays the same as more symbols are
            // added. Writing to controls[symbol] therefore sets the port directly, but erasing an
            // entry would leave the port dangling.
            lilv_instance_connect_port (instance, i, &controls[symbol]);
        }
    }
    for (auto* node : { audioPort, controlPort, inputPort, atomPort })
        lilv_node_free (node);

    activate();
}

LilvHost::Instance::~Instance()
{
    deactivate();
    lilv_instance_free (instance);
}

// The flag makes a repeated call do nothing, here and in activate(), so tests may stop and restart
// the plug-in and the destructor can still call this.
void LilvHost::Instance::deactivate()
{
    if (active)
        lilv_instance_deactivate (instance);
    active = false;
}

void LilvHost::Instance::activate()
{
    if (! active)
        lilv_instance_activate (instance);
    active = true;
}

// An index that is no control input is ignored, whereas indexOf() throws for an unknown symbol.
void LilvHost::Instance::setControlByIndex (uint32_t index, float value)
{
    if (const auto found = controlSymbols.find (index); found != controlSymbols.end())
        controls[found->second] = value;
}

uint32_t LilvHost::Instance::indexOf (const std::string& symbol) const
{
    for (const auto& [index, name] : controlSymbols)
        if (name == symbol)
            return index;
    throw std::invalid_argument ("no control port " + symbol);
}

// Needs two audio inputs and at most maxBlockLength samples, the size the buffers were given. The
// output stays in audioOut until the next run overwrites it.
void LilvHost::Instance::run (int numSamples, const float* left, const float* right)
{
    std::copy (left, left + numSamples, audioIn[0].begin());
    std::copy (right, right + numSamples, audioIn[1].begin());
    runOnInput (numSamples);
}

void LilvHost::Instance::run (int numSamples, float input)
{
    for (auto& channel : audioIn)
        std::fill (channel.begin(), channel.begin() + numSamples, input);
    runOnInput (numSamples);
}

void LilvHost::Instance::runOnInput (int numSamples)
{
    auto* in = reinterpret_cast<LV2_Atom_Sequence*> (atomIn.data());
    // An empty sequence: its size counts the body alone, with no events after it.
    in->atom = { (uint32_t) sizeof (LV2_Atom_Sequence_Body), sequenceType };
    in->body = { 0, 0 };
    auto* out = reinterpret_cast<LV2_Atom_Sequence*> (atomOut.data());
    // Before each run an output atom port tells the plug-in how much room it has, as a chunk
    // without the atom's header: 1024 elements give 8192 - 8 = 8184 bytes. It is set every cycle
    // because the plug-in writes its own size and type over it.
    out->atom = { (uint32_t) (atomOut.size() * 8 - sizeof (LV2_Atom)), chunkType };

    lilv_instance_run (instance, (uint32_t) numSamples);
}

// The caller owns the state returned. Without port values, lilv gets no function to ask for them
// and the state holds only what the plug-in itself saves.
LilvState* LilvHost::Instance::saveState (bool withPortValues)
{
    const LilvGetPortValueFunc portValue = [] (const char* symbol, void* self, uint32_t* size,
                                               uint32_t* type) -> const void*
    {
        auto& me = *static_cast<Instance*> (self);
        const auto found = me.controls.find (symbol);
        if (found == me.controls.end())
            return nullptr;
        *size = sizeof (float);
        *type = me.host.map (LV2_ATOM__Float);
        return &found->second;
    };
    return lilv_state_new_from_instance (host.plugin, instance, &host.mapFeature, nullptr, nullptr, nullptr, nullptr,
                                         withPortValues ? portValue : nullptr, this,
                                         LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, host.featureList.data());
}

// An override replaces a port value the state holds; it adds none. If the state has "reverb" at 40
// and the override says 70, the port gets 70, but an overridden symbol missing from the state
// leaves its port as it was.
void LilvHost::Instance::restoreState (const LilvState* state, const std::map<std::string, float>* portValuesOverride)
{
    struct Restore
    {
        Instance& instance;
        const std::map<std::string, float>* override;
    } restore{ *this, portValuesOverride };

    const LilvSetPortValueFunc setPortValue =
        [] (const char* symbol, void* data, const void* value, uint32_t size, uint32_t)
    {
        auto& r = *static_cast<Restore*> (data);
        const auto found = r.instance.controls.find (symbol);
        if (found == r.instance.controls.end() || size != sizeof (float))
            return;
        if (r.override != nullptr && r.override->count (symbol) != 0)
            found->second = r.override->at (symbol);
        else
            std::memcpy (&found->second, value, sizeof (float));
    };
    lilv_state_restore (state, instance, setPortValue, &restore, 0, host.featureList.data());
}

// Asks the plug-in's state interface directly, without a LilvState between, so tests see just the
// properties it stores. Each value is copied with its full size, zero bytes included, inside the
// callback.
std::vector<LilvHost::Instance::Property> LilvHost::Instance::savedProperties()
{
    struct Saved
    {
        LilvHost& host;
        std::vector<Property> properties;
    } saved{ host, {} };

    const auto* interface =
        static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
    interface->save (
        lilv_instance_get_handle (instance),
        [] (LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t type,
            uint32_t) -> LV2_State_Status
        {
            auto& s = *static_cast<Saved*> (handle);
            s.properties.push_back (
                { s.host.unmap (key), s.host.unmap (type), std::string (static_cast<const char*> (value), size) });
            return LV2_STATE_SUCCESS;
        },
        &saved, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, host.featureList.data());
    return saved.properties;
}

void LilvHost::Instance::restoreProperties (const std::vector<Property>& properties)
{
    struct Stored
    {
        LilvHost& host;
        const std::vector<Property>& properties;
    } stored{ host, properties };

    const auto* interface =
        static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
    interface->restore (
        lilv_instance_get_handle (instance),
        [] (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void*
        {
            auto& s = *static_cast<Stored*> (handle);
            // The plug-in asks by mapped key, so the stored URIs are mapped to compare. The first
            // match wins, and its bytes stay valid through the call because the caller holds the
            // properties. Null tells the plug-in that the key is not there.
            for (const auto& property : s.properties)
            {
                if (s.host.map (property.key.c_str()) != key)
                    continue;
                *size = property.value.size();
                *type = s.host.map (property.type.c_str());
                *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
                return property.value.data();
            }
            return nullptr;
        },
        &stored, 0, host.featureList.data());
}

void LilvHost::Instance::restoreStateBytes (const std::vector<uint8_t>& bytes)
{
    // The zero character is part of the value, as the size of an LV2 string counts its terminator.
    restoreProperties ({ { juceStateUri, LV2_ATOM__String, toJuceBase64 (bytes) + '\0' } });
}

// Empty when the plug-in saved no such property, as the empty text has no dot to decode from.
std::string LilvHost::Instance::savedStateText()
{
    std::string text;
    for (const auto& property : savedProperties())
        if (property.key == juceStateUri && property.type == LV2_ATOM__String)
            text = property.value;
    // The plug-in's state bytes: a header of eight bytes, then its parameters as XML.
    return fromJuceBase64 (text);
}

std::map<std::string, float> LilvHost::Instance::savedParameterValues()
{
    const auto bytes = savedStateText();
    std::map<std::string, float> values;
    // Searched for anywhere in the bytes, so the header needs no skipping. An element beginning
    // <PARAM id="width" value="30.0" gives "width" the value 30; one with anything between id and
    // value is passed over.
    static const std::regex parameter (R"re(<PARAM id="(\w+)" value="([^"]+)")re");
    for (std::sregex_iterator it (bytes.begin(), bytes.end(), parameter), end; it != end; ++it)
        values[(*it)[1]] = std::stof ((*it)[2]);
    return values;
}

} // namespace quorl::test
