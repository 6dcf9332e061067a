#pragma once

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quorl::test
{
// A minimal LV2 host on lilv, as Linux hosts drive a plug-in: the features JUCE's wrapper asks for,
// every port connected to the host's own buffers, control ports starting at their defaults, and
// state saved and restored through the plug-in's state interface.
class LilvHost
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int maxBlockLength = 1024;

    // The host of a test program, for its whole life.
    static LilvHost& shared();

    LilvHost();
    ~LilvHost();

    struct Instance;
    // A new instance of the plug-in at the bundle, activated; nullptr when lilv cannot make one.
    std::unique_ptr<Instance> instantiate();

    // The presets the bundle lists for the plug-in, as hosts find them: each one's URI and label.
    struct PresetListing
    {
        std::string uri, label;
    };
    std::vector<PresetListing> presets();
    // A listed preset as lilv reads it from the bundle (the caller frees it), or nullptr.
    LilvState* loadPreset (const std::string& uri);
    // The classes the bundle gives the plug-in (its rdf:type), which hosts sort their plug-in lists by.
    std::vector<std::string> pluginTypes();
    // The control input ports as the bundle declares them, in index order.
    struct ControlPort
    {
        std::string symbol;
        float minimum, maximum, defaultValue;
        bool toggled, enumeration;
    };
    std::vector<ControlPort> controlInputPorts();
    // The port values a state holds, by symbol; NaN for a value that is not a float, the type hosts
    // hand to ports.
    std::map<std::string, float> portValuesOf (const LilvState* state);

    LV2_URID map (const char* uri);
    const char* unmap (LV2_URID urid) const;

private:
    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    std::map<std::string, LV2_URID> urids;
    std::vector<std::string> uris;
    LV2_URID_Map mapFeature;
    LV2_URID_Unmap unmapFeature;
    std::vector<LV2_Options_Option> options;
    int32_t maxBlock = maxBlockLength, minBlock = 1, sequenceSize = 1 << 16;
    std::vector<LV2_Feature> features;
    std::vector<const LV2_Feature*> featureList;

    friend struct Instance;
};

struct LilvHost::Instance
{
    Instance (LilvHost& host, LilvInstance* instance);
    ~Instance();

    // One cycle of `numSamples` (at most maxBlockLength) of `input` on both channels.
    void run (int numSamples, float input = 0.0f);
    // One cycle of `numSamples` of the two channels given; the output is then in audioOut.
    void run (int numSamples, const float* left, const float* right);
    // One cycle of `numSamples` of what audioIn holds.
    void runOnInput (int numSamples);
    // As hosts stop and restart processing (Ardour's plug-in deactivation).
    void deactivate();
    void activate();

    float& control (const std::string& symbol) { return controls.at (symbol); }
    // A control port by its index, as UIs write them; other ports are left alone.
    void setControlByIndex (uint32_t index, float value);
    uint32_t indexOf (const std::string& symbol) const;
    // The features the host hands the plug-in, ending in nullptr.
    std::vector<const LV2_Feature*> hostFeatures() const { return host.featureList; }

    // A state of the plug-in as hosts keep it: `withPortValues` adds the control ports' values to it,
    // as lilv and Ardour do.
    LilvState* saveState (bool withPortValues);
    // Restores a state; its port values, if any, are written to the ports unless `portValuesOverride`
    // gives other ones (a host holding stale values).
    void restoreState (const LilvState* state, const std::map<std::string, float>* portValuesOverride = nullptr);

    // The properties of the plug-in's own state, as its save stores them.
    struct Property
    {
        std::string key, type, value; // URIs, and the value's bytes
    };
    std::vector<Property> savedProperties();
    // Restores the plug-in's own state from these properties alone, the ports left as they are.
    void restoreProperties (const std::vector<Property>& properties);
    // The same from the plug-in's state bytes, as JUCE's property of its state holds them.
    void restoreStateBytes (const std::vector<uint8_t>& bytes);

    // The parameter values the plug-in itself saves, read from JUCE's property of its own state.
    std::map<std::string, float> savedParameterValues();
    // That property's XML text: the parameters and what the plug-in keeps beside them.
    std::string savedStateText();

    LilvHost& host;
    LilvInstance* instance;
    std::map<std::string, float> controls;
    std::map<uint32_t, std::string> controlSymbols;
    std::vector<std::vector<float>> audioIn, audioOut;
    std::vector<uint64_t> atomIn, atomOut;
    const LV2_URID sequenceType, chunkType; // mapped here: mapping allocates
    float latency = 0.0f;
    bool active = false;
};
} // namespace quorl::test
