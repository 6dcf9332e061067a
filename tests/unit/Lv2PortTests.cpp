// The LV2 plug-in's control ports: how they are described to hosts, and how their values reach JUCE's
// wrapper and the wrapper's own reports come back.
#include "hosting/Lv2ControlPorts.h"
#include "hosting/Lv2PortBridge.h"
#include "processor/PluginProcessor.h"
#include "rooms/RoomTable.h"
#include "support/AllocationGuard.h"
#include "support/SilentProcessor.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <thread>

// The LV2 headers are C, with inline functions and macros that cast in the old style. Their
// warnings are switched off around these includes alone, so the code below keeps its own.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wzero-as-null-pointer-constant", "-Wsign-conversion", "-Wcast-align",
                                     "-Wold-style-cast", "-Wcast-qual", "-Wparentheses")
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

using namespace quorl::lv2;

namespace
{
// The base of the parameters' URIs: a colon and the symbol follow it, which is what the `plug:`
// prefix in the text below stands for.
constexpr const char* pluginUri = "https://olvane.audio/plugins/quorl";

// dsp.ttl as JUCE's wrapper writes it, cut down to two parameters: a float and a choice with JUCE 7's
// normalised scale points, and a label holding the characters that end Turtle statements.
const char* const juceDspTtl = R"ttl(@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .
@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .
@prefix patch: <http://lv2plug.in/ns/ext/patch#> .
@prefix pg:    <http://lv2plug.in/ns/ext/port-groups#> .
@prefix plug:  <https://olvane.audio/plugins/quorl:> .
@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .
@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .

plug:reverb
	a lv2:Parameter ;
	rdfs:label "Reverb. Wet; [mix]" ;
	rdfs:range atom:Float ;
	lv2:default 50 ;
	lv2:minimum 0 ;
	lv2:maximum 100 .

plug:space
	a lv2:Parameter ;
	rdfs:label "Space" ;
	rdfs:range atom:Float ;
	lv2:default 0 ;
	lv2:minimum 0 ;
	lv2:maximum 2	 ;
	lv2:portProperty lv2:enumeration ;
	lv2:scalePoint [
		rdfs:label "Shallow Cave" ;
		rdf:value 0 ;
	], [
		rdfs:label "Glacier Cathedral" ;
		rdf:value 0.5 ;
	], [
		rdfs:label "Abandoned Shipyard" ;
		rdf:value 1 ;
	] .

plug:input_group_1
	a pg:InputGroup ;
	lv2:name "Input" ;
	lv2:symbol "input_group_1" .

<https://olvane.audio/plugins/quorl>
	a lv2:Plugin ;
	patch:writable
		plug:reverb ,
		plug:space ;
	patch:readable
		plug:reverb ,
		plug:space ;
	lv2:port [
		a lv2:InputPort , lv2:AudioPort ;
		lv2:index 0 ;
		lv2:symbol "audio_in_1" ;
		lv2:name "Audio In 1" ;
	] , [
		a lv2:InputPort , atom:AtomPort ;
		lv2:index 1 ;
		lv2:symbol "in" ;
		lv2:name "In" ;
	] ;
	lv2:minorVersion 6 .
)ttl";

// The same two parameters as in the text above, in the ports' own units. A choice's value is its
// index, so the three rooms run from 0 to 2 where the text has scale points at 0, 0.5 and 1.
std::vector<ControlPort> twoPorts()
{
    return { { "reverb", "Reverb", 0.0f, 100.0f, 50.0f, {} },
             { "space", "Space", 0.0f, 2.0f, 0.0f, { "Shallow Cave", "Glacier Cathedral", "Abandoned Shipyard" } } };
}

// Makes the comparisons independent of layout. It also strips the blanks inside quoted names
// ("Glacier Cathedral" becomes "GlacierCathedral"), so expected text has to be written that way or
// passed through here too.
juce::String withoutWhitespace (const juce::String& text)
{
    return text.removeCharacters (" \t\n");
}
} // namespace

// The table's order is part of what is tested. Ports are numbered by their place in the list, so a
// parameter put in the middle moves the index of each one after it.
TEST (Lv2ControlPorts, OnePortPerParameterInHostOrderInTheParametersOwnUnits)
{
    QuorlAudioProcessor processor;
    const auto ports = controlPortsOf (processor);

    struct Expected
    {
        const char* symbol;
        const char* name;
        float minimum, maximum, defaultValue;
    };
    // A choice or a switch runs from 0 to its last index: the two slopes give 0 to 1. The other
    // ranges are in the unit the user sees, not normalised to 0 to 1.
    const Expected expected[] = { { "reverb", "Reverb", 0, 100, 50 },  { "lofi", "Lo-Fi", 0, 100, 0 },
                                  { "input", "Input", -24, 24, 0 },    { "predelay", "PreDelay", 1, 200, 20 },
                                  { "length", "Length", 1, 100, 100 }, { "width", "Width", 0, 100, 100 },
                                  { "preamp", "Preamp", 0, 24, 0 },    { "noise", "Noise", 0, 100, 0 },
                                  { "flutter", "Flutter", 0, 100, 0 }, { "space", "Space", 0, 29, 0 },
                                  { "output", "Output", -24, 24, 0 },  { "start", "Start", 0, 500, 0 },
                                  { "reverse", "Reverse", 0, 1, 0 },   { "decay", "Decay", 25, 200, 100 },
                                  { "damping", "Damping", -100, 100, 0 }, { "size", "Size", 50, 200, 100 },
                                  { "lowcut", "Low Cut", 20, 1000, 20 },
                                  { "highcut", "High Cut", 1000, 20000, 20000 },
                                  { "lowcutslope", "Low Cut Slope", 0, 1, 0 },
                                  { "highcutslope", "High Cut Slope", 0, 1, 0 },
                                  { "sync", "PreDelay Sync", 0, 1, 0 },
                                  { "note", "PreDelay Note", 0, 17, 7 } };
    const juce::StringArray slopes{ "12 dB/oct", "24 dB/oct" };
    // Stops the test on a mismatch, because the loop indexes the table by the ports' count and
    // would read past its end if there were more ports than rows.
    ASSERT_EQ (ports.size(), std::size (expected));
    for (size_t i = 0; i < ports.size(); ++i)
    {
        SCOPED_TRACE (expected[i].symbol);
        EXPECT_EQ (ports[i].symbol, expected[i].symbol);
        EXPECT_EQ (ports[i].name, expected[i].name);
        EXPECT_EQ (ports[i].minimum, expected[i].minimum);
        EXPECT_EQ (ports[i].maximum, expected[i].maximum);
        EXPECT_EQ (ports[i].defaultValue, expected[i].defaultValue);
        const juce::String symbol (expected[i].symbol);
        // Whatever is not the room, a slope or the note has to come with an empty list, the
        // switches included. Otherwise it would be described to hosts as an enumeration.
        EXPECT_EQ (ports[i].choices, symbol == "space"           ? roomNames
                                     : symbol.endsWith ("slope") ? slopes
                                     : symbol == "note"          ? quorl::noteValueNames()
                                                                 : juce::StringArray());
        // Compared whole: "lowcutslope" starts like "lowcut" but is a choice, not a frequency.
        EXPECT_EQ (ports[i].logarithmic, symbol == "lowcut" || symbol == "highcut");
        EXPECT_EQ (ports[i].toggled, symbol == "reverse" || symbol == "sync");
    }
}

// LV2 allows a symbol letters, digits and underscores, with no digit in front, and each symbol has
// to be unique within the plug-in. The names already taken by the wrapper's ports therefore count
// as well.
TEST (Lv2ControlPorts, SymbolsAreValidAndClashWithNoneOfTheWrappersPorts)
{
    QuorlAudioProcessor processor;
    const juce::StringArray wrapperSymbols{ "audio_in_1", "audio_in_2", "audio_out_1",  "audio_out_2", "in",
                                            "out",        "latency",    "freeWheeling", "enabled" };
    juce::StringArray symbols;
    for (const auto& port : controlPortsOf (processor))
    {
        EXPECT_TRUE (port.symbol.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_"))
            << port.symbol;
        EXPECT_FALSE (juce::CharacterFunctions::isDigit (port.symbol[0])) << port.symbol;
        EXPECT_FALSE (wrapperSymbols.contains (port.symbol)) << port.symbol;
        EXPECT_FALSE (symbols.contains (port.symbol)) << port.symbol;
        // Added after the check, so each symbol is compared with those before it and not with
        // itself.
        symbols.add (port.symbol);
    }
}

TEST (Lv2ControlPorts, FollowTheWrappersPorts)
{
    // Stereo in and out, as JUCE's wrapper creates the processor: audio 0-3, atom in 4, atom out 5,
    // latency 6, free-wheeling 7, enabled 8.
    QuorlAudioProcessor processor;
    // Has to come before the ports are counted. The audio channels are numbered first, so a bus
    // left off would shift the atom ports and the first control port down.
    processor.enableAllBuses();
    const auto ports = wrapperPortsOf (processor);
    EXPECT_EQ (ports.atomInput, 4u);
    EXPECT_EQ (ports.atomOutput, 5u);
    EXPECT_EQ (ports.firstControl, 9u);
    EXPECT_EQ (propertyUri (pluginUri, "space"), "https://olvane.audio/plugins/quorl:space");
}

// Follows one rewrite from both sides: what has to disappear (the parameter statements, and the
// patch properties that point at them) and what has to stay or be added.
TEST (Lv2ControlPorts, DescriptionTradesThePatchPropertiesForPorts)
{
    // The cut-down text numbers its ports 0 and 1, so 2 is the first free index. The two new ports
    // become 2 and 3.
    const auto rewritten = withControlPorts (juceDspTtl, twoPorts(), 2);
    ASSERT_TRUE (rewritten.has_value());
    const auto& text = *rewritten;

    EXPECT_FALSE (text.contains ("lv2:Parameter"));
    EXPECT_FALSE (text.contains ("patch:writable"));
    EXPECT_FALSE (text.contains ("patch:readable"));
    EXPECT_FALSE (text.contains ("plug:reverb"));
    EXPECT_FALSE (text.contains ("0.5")) << "JUCE 7's normalised scale points are gone";

    // What is not about the parameters stays as JUCE wrote it.
    for (const auto* kept : { "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n",
                              "plug:input_group_1\n\ta pg:InputGroup ;\n\tlv2:name \"Input\" ;\n\tlv2:symbol "
                              "\"input_group_1\" .\n",
                              "\t\tlv2:symbol \"in\" ;\n\t\tlv2:name \"In\" ;\n", "\tlv2:minorVersion 6 .\n" })
        EXPECT_TRUE (text.contains (kept)) << kept;

    const auto compact = withoutWhitespace (text);
    // Both sides lose their whitespace, so the match covers the order of the properties and their
    // punctuation but not the indentation.
    EXPECT_TRUE (compact.contains (
        withoutWhitespace (R"([alv2:InputPort,lv2:ControlPort;lv2:index2;lv2:symbol"reverb";lv2:name"Reverb";)"
                           R"(lv2:default50;lv2:minimum0;lv2:maximum100;])")));
    // The scale points are whole indices here: the second room is 1, where JUCE's text had 0.5.
    // Together with the maximum of 2 and the integer property, a host can send the value straight
    // back as the choice.
    EXPECT_TRUE (compact.contains (withoutWhitespace (
        R"([alv2:InputPort,lv2:ControlPort;lv2:index3;lv2:symbol"space";lv2:name"Space";)"
        R"(lv2:default0;lv2:minimum0;lv2:maximum2;lv2:portPropertylv2:integer,lv2:enumeration;)"
        R"(lv2:scalePoint[rdfs:label"ShallowCave";rdf:value0;],[rdfs:label"GlacierCathedral";rdf:value1;],)"
        R"([rdfs:label"AbandonedShipyard";rdf:value2;];])")));
    // The ports join JUCE's list, which still ends the statement's predicate.
    EXPECT_TRUE (compact.contains (R"(lv2:name"In";],[alv2:InputPort,lv2:ControlPort;lv2:index2;)"));
    EXPECT_TRUE (compact.contains (R"(rdf:value2;];];lv2:minorVersion6.)"));

    // A cutoff's port tells hosts that its slider moves evenly in octaves.
    ControlPort cutoff{ "lowcut", "Low Cut", 20.0f, 1000.0f, 20.0f, {} };
    cutoff.logarithmic = true;
    const auto withCutoff = withControlPorts (juceDspTtl, { cutoff }, 2);
    ASSERT_TRUE (withCutoff.has_value());
    EXPECT_TRUE (withoutWhitespace (*withCutoff)
                     .contains (withoutWhitespace (R"(lv2:default20;lv2:minimum20;lv2:maximum1000;)"
                                                   R"(lv2:portProperty<http://lv2plug.in/ns/ext/port-props#logarithmic>;])")));
}

// Checked in two halves: first how a toggled port is written, then that a switch parameter yields
// such a port. Either could break without the other noticing.
TEST (Lv2ControlPorts, ASwitchIsAToggledPortOfZeroAndOne)
{
    // The trailing `true` sets `toggled`, which comes straight after the choices in the aggregate.
    // A member put between them would silently take this value.
    ControlPort reverse{ "reverse", "Reverse", 0.0f, 1.0f, 0.0f, {}, true };
    const auto rewritten = withControlPorts (juceDspTtl, { reverse }, 2);
    ASSERT_TRUE (rewritten.has_value());
    EXPECT_TRUE (withoutWhitespace (*rewritten)
                     .contains (withoutWhitespace (
                         R"([alv2:InputPort,lv2:ControlPort;lv2:index2;lv2:symbol"reverse";lv2:name"Reverse";)"
                         R"(lv2:default0;lv2:minimum0;lv2:maximum1;lv2:portPropertylv2:toggled;])")));

    // The port a switch parameter gets: toggled, without scale points.
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<quorl::SwitchParameter> ("reverse", "Reverse", false));
    quorl::test::SilentProcessor processor;
    // Nothing reads `state`, but its constructor is what adds the parameter to the processor.
    // Without it, controlPortsOf would find no parameters. The processor is declared first because
    // the state refers to it for as long as it lives.
    juce::AudioProcessorValueTreeState state (processor, nullptr, "Test", std::move (layout));
    const auto ports = controlPortsOf (processor);
    ASSERT_EQ (ports.size(), 1u);
    EXPECT_TRUE (ports[0].toggled);
    EXPECT_TRUE (ports[0].choices.isEmpty());
    EXPECT_EQ (ports[0].minimum, 0.0f);
    EXPECT_EQ (ports[0].maximum, 1.0f);
    EXPECT_EQ (ports[0].defaultValue, 0.0f);
}

// LV2 port indices have to run without gaps or repeats, so the rewrite gives no result, rather
// than a partial one, when it cannot meet that or finds nowhere to put the ports.
TEST (Lv2ControlPorts, DescriptionRefusesWhatItCannotPlace)
{
    struct Case
    {
        const char* what;
        juce::String text;
        uint32_t firstIndex;
    };
    const juce::String noPortList = juce::String (juceDspTtl).replace ("lv2:port [", "lv2:extra [");
    const juce::String noPlugin = juce::String (juceDspTtl).replace ("a lv2:Plugin", "a lv2:Thing");
    // The last index in the text is 1, so 2 alone fits: 3 would leave index 2 unused, and 1 would
    // be taken twice.
    const Case cases[] = { { "ports would not follow the wrapper's last one", juceDspTtl, 3 },
                           { "ports would overlap the wrapper's", juceDspTtl, 1 },
                           { "no port list", noPortList, 2 },
                           { "no plug-in", noPlugin, 2 },
                           { "empty", "", 2 } };
    for (const auto& c : cases)
        EXPECT_FALSE (withControlPorts (c.text, twoPorts(), c.firstIndex).has_value()) << c.what;
}

namespace
{
// Stands in for the host's URID map. The bridge, the sequences and eventsOf have to share one
// instance, since the numbers mean nothing in another.
class UridMap
{
public:
    // The handle is this object's own address, so the map has to stay where it was built: a copy's
    // feature would still look up in the first one. The lambda captures nothing, which lets it
    // convert to the C function pointer LV2 expects.
    LV2_URID_Map feature{ this,
                          [] (LV2_URID_Map_Handle handle, const char* uri) -> LV2_URID
                          {
                              auto& known = static_cast<UridMap*> (handle)->uris;
                              // A new URI gets the size before insertion plus one, so the first is
                              // 1 and the second 2, and 0 stays free, as LV2 keeps it for "no
                              // URID". For a known URI, emplace inserts nothing and returns the
                              // number it already has.
                              return known.emplace (uri, (LV2_URID) known.size() + 1).first->second;
                          } };

    LV2_URID operator() (const char* uri) { return feature.map (this, uri); }

private:
    std::map<std::string, LV2_URID> uris;
};

// A sequence in 8-byte words, written with LV2's forge.
class Sequence
{
public:
    // Whole 64-bit words give the 8-byte alignment atoms need. The count is rounded up: 4096 bytes
    // make 512 words, and 20 would make 3. The forge is still told the exact byte count.
    Sequence (UridMap& mapIn, uint32_t bytes = 4096) : map (mapIn), words ((bytes + 7) / 8)
    {
        // The order matters: init also resets the forge's buffer, so the buffer has to be set
        // after it, and the head can be written once there is a buffer. The head's frame stays
        // open, so each event written later is added to the sequence's size.
        lv2_atom_forge_init (&forge, &map.feature);
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (words.data()), bytes);
        lv2_atom_forge_sequence_head (&forge, &frame, 0);
    }

    // Writes the message by which LV2 sets a parameter: a patch:Set object naming the property by
    // URID, with the value as a float. The object's own frame is closed before returning, so that
    // the next event lands beside it in the sequence and not inside it.
    Sequence& patchSet (int64_t time, const char* property, float value)
    {
        lv2_atom_forge_frame_time (&forge, time);
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_object (&forge, &object, 0, map (LV2_PATCH__Set));
        lv2_atom_forge_key (&forge, map (LV2_PATCH__property));
        lv2_atom_forge_urid (&forge, map (property));
        lv2_atom_forge_key (&forge, map (LV2_PATCH__value));
        lv2_atom_forge_float (&forge, value);
        lv2_atom_forge_pop (&forge, &object);
        return *this;
    }

    // An event that has nothing to do with parameters, for checking that the bridge passes such
    // events through with their times and order unchanged.
    Sequence& integer (int64_t time, int32_t value)
    {
        lv2_atom_forge_frame_time (&forge, time);
        lv2_atom_forge_int (&forge, value);
        return *this;
    }

    // The object has a type and no properties at all, so whoever reads it has to look at the type
    // before asking for a property or value.
    Sequence& stateChanged (int64_t time)
    {
        lv2_atom_forge_frame_time (&forge, time);
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_object (&forge, &object, 0, map (LV2_STATE__StateChanged));
        lv2_atom_forge_pop (&forge, &object);
        return *this;
    }

    // Closes the sequence the first time and may be called again, as the flag stops the frame from
    // being popped twice. Add all events before the first call: later ones would no longer count
    // towards the sequence's size. The pointer leads into this object's storage and is valid as
    // long as that is.
    LV2_Atom_Sequence* get()
    {
        if (! finished)
            lv2_atom_forge_pop (&forge, &frame);
        finished = true;
        return reinterpret_cast<LV2_Atom_Sequence*> (words.data());
    }

private:
    UridMap& map;
    std::vector<uint64_t> words;
    LV2_Atom_Forge forge;
    LV2_Atom_Forge_Frame frame;
    bool finished = false;
};

// %g drops trailing zeros, so 50.0f reads "50" and -3.5f reads "-3.5" in the expected texts. It
// keeps six significant digits, enough for the values used here.
std::string number (float value)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%g", (double) value);
    return text;
}

// One event of a sequence as text, so a whole sequence compares in one line: "t:set property=value",
// "t:int value", "t:state-changed".
std::vector<std::string> eventsOf (const LV2_Atom_Sequence* sequence, UridMap& map)
{
    // Built by mapping the three test URIs again, which gives the same numbers the events carry.
    // `uri + 2` skips the "p:". A property outside this list comes out with an empty name, as in
    // "12:set =3".
    std::map<LV2_URID, std::string> names;
    for (const auto* uri : { "p:reverb", "p:space", "p:output" })
        names[map (uri)] = uri + 2;

    std::vector<std::string> events;
    LV2_ATOM_SEQUENCE_FOREACH (sequence, event)
    {
        auto text = std::to_string (event->time.frames) + ":";
        if (event->body.type == map (LV2_ATOM__Int))
            text += "int " + std::to_string (reinterpret_cast<const LV2_Atom_Int*> (&event->body)->body);
        else if (event->body.type == map (LV2_ATOM__Object))
        {
            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
            // Tested first, because this object carries neither property nor value, and the other
            // branch reads both without asking.
            if (object->body.otype == map (LV2_STATE__StateChanged))
                text += "state-changed";
            else
            {
                const LV2_Atom* property = nullptr;
                const LV2_Atom* value = nullptr;
                // Takes pairs of a key and where to put its value, and the closing 0 ends the
                // list. A key the object lacks leaves its pointer null, so sets have to carry
                // both.
                lv2_atom_object_get (object, map (LV2_PATCH__property), &property, map (LV2_PATCH__value), &value, 0);
                text += "set " + names[reinterpret_cast<const LV2_Atom_URID*> (property)->body] + "=" +
                        number (reinterpret_cast<const LV2_Atom_Float*> (value)->body);
            }
        }
        events.push_back (text);
    }
    return events;
}

using Events = std::vector<std::string>;

// A bridge for three parameters, with the host's ports.
struct BridgeHarness
{
    // Declared before the bridge, which takes its feature on construction; members are built in
    // the order they are declared.
    UridMap map;
    // The last argument is the room in bytes the bridge has for events. It is small on purpose: 60
    // integer events of 24 bytes each, 1440 in all, do not fit, while the host's buffers of 4096
    // bytes hold them.
    PortBridge bridge{ map.feature, { "p:reverb", "p:space", "p:output" }, 1024 };
    // These are the host's port buffers. The bridge is given their addresses, so a test moves a
    // port simply by assigning here, and the bridge sees it when it next looks.
    float reverb = 50.0f, space = 0.0f, output = 0.0f;

    void connectAll()
    {
        bridge.connectControl (0, &reverb);
        bridge.connectControl (1, &space);
        bridge.connectControl (2, &output);
    }

    // One cycle: what the bridge hands the wrapper, then the wrapper reporting `reverbReports` (as the
    // editor's changes reach it) at its end.
    Events cycle (std::initializer_list<float> reverbReports = {})
    {
        // With no host events, what comes back holds the bridge's own moves and nothing else, so
        // an empty result means that no port move was handed on.
        auto handed = eventsOf (bridge.wrapperInput (nullptr), map);
        Sequence written (map);
        for (const auto value : reverbReports)
            written.patchSet (0, "p:reverb", value);
        auto* out = bridge.wrapperOutput (1024);
        // An atom's size counts its body but not its 8-byte header, so the header is added. The
        // copy also overwrites the size in `out`, which until then told the wrapper how much room
        // it had.
        std::memcpy (out, written.get(), sizeof (LV2_Atom) + written.get()->atom.size);
        Sequence host (map);
        // The delivered events are dropped. The call matters for its other effect: this is where
        // the bridge picks up the wrapper's parameter reports for takeReport.
        bridge.deliverOutput (*host.get(), 4096);
        bridge.endCycle();
        return handed;
    }

    std::vector<PortMove> pending() const { return bridge.movesNotHandedOn(); }
};

// Inheriting the harness lets the tests use its members by name, while a test that needs a fresh
// bridge for each case can still build harnesses of its own.
struct BridgeFixture : testing::Test, BridgeHarness
{
};
} // namespace

TEST_F (BridgeFixture, HandsOnEachPortMoveOnceAheadOfTheHostsEvents)
{
    connectAll();
    auto host = Sequence (map).integer (3, 7).integer (40, 8);

    // The first cycle hands on every port: the wrapper cannot know what the host holds.
    EXPECT_EQ (eventsOf (bridge.wrapperInput (host.get()), map),
               (Events{ "0:set reverb=50", "0:set space=0", "0:set output=0", "3:int 7", "40:int 8" }));
    EXPECT_EQ (eventsOf (bridge.wrapperInput (host.get()), map), (Events{ "3:int 7", "40:int 8" }));

    // Two ports move together: both come out at time 0, in port order, ahead of the host's event
    // at 3, and the unmoved reverb is left out.
    space = 14.0f;
    output = -3.5f;
    EXPECT_EQ (eventsOf (bridge.wrapperInput (host.get()), map),
               (Events{ "0:set space=14", "0:set output=-3.5", "3:int 7", "40:int 8" }));
    EXPECT_EQ (eventsOf (bridge.wrapperInput (nullptr), map), Events{}) << "no host events, no moves";
}

TEST_F (BridgeFixture, IgnoresUnconnectedPortsAndValuesThatAreNotNumbers)
{
    // Only this port is connected, so the first cycle, which hands on every port it can read, says
    // nothing of the other two.
    bridge.connectControl (0, &reverb);
    bridge.connectControl (7, &space); // no such port: ignored
    // NaN is unequal even to itself, so a bare comparison with the last value would find a move in
    // every cycle. The refused values are not remembered either: the 12 that follows still goes
    // out as this port's first move.
    reverb = std::nanf ("");
    EXPECT_EQ (eventsOf (bridge.wrapperInput (nullptr), map), Events{});
    reverb = INFINITY;
    EXPECT_EQ (eventsOf (bridge.wrapperInput (nullptr), map), Events{});
    reverb = 12.0f;
    EXPECT_EQ (eventsOf (bridge.wrapperInput (nullptr), map), (Events{ "0:set reverb=12" }));
}

TEST_F (BridgeFixture, MovesWaitWhenTheHostsEventsLeaveNoRoom)
{
    connectAll();
    auto crowded = Sequence (map, 4096);
    for (int i = 0; i < 60; ++i)
        crowded.integer (i, i);
    auto* hostEvents = crowded.get();

    // The same pointer comes back, not a copy. The host's events need more than the bridge's 1024
    // bytes, so they take precedence and the moves stay pending.
    EXPECT_EQ (bridge.wrapperInput (hostEvents), hostEvents) << "the host's events go through untouched";
    // The moves left out are still complete one cycle later, because they count as handed on only
    // once written. The temporary sequence lives to the end of this expression, long enough for
    // the events to be read.
    EXPECT_EQ (eventsOf (bridge.wrapperInput (Sequence (map).integer (5, 1).get()), map),
               (Events{ "0:set reverb=50", "0:set space=0", "0:set output=0", "5:int 1" }));
}

TEST_F (BridgeFixture, KeepsTheWrappersParameterReportsFromTheHost)
{
    connectAll();
    bridge.wrapperInput (nullptr);

    auto* out = bridge.wrapperOutput (4096);
    // Has to be read before the copy below. An LV2 output port arrives with its capacity in the
    // size field, and the wrapper's own events then replace it.
    const auto room = out->atom.size;
    EXPECT_EQ (room, 1024u) << "never more room than the bridge has";
    // One event of each kind: a report of a known parameter, which the bridge keeps, then a state
    // change and a set of a property it does not know, which both go on to the host.
    auto written = Sequence (map).patchSet (0, "p:reverb", 70.0f).stateChanged (0).patchSet (12, "p:unknown", 3.0f);
    std::memcpy (out, written.get(), sizeof (LV2_Atom) + written.get()->atom.size);

    Sequence host (map, 4096);
    auto* hostOutput = host.get();
    bridge.deliverOutput (*hostOutput, 4096);
    EXPECT_EQ (eventsOf (hostOutput, map), (Events{ "0:state-changed", "12:set =3" }))
        << "only the parameters' reports are held back";

    EXPECT_EQ (bridge.takeReport (0), 70.0f);
    EXPECT_EQ (bridge.takeReport (0), std::nullopt) << "handed out once";
    EXPECT_EQ (bridge.takeReport (1), std::nullopt);
    EXPECT_EQ (bridge.takeReport (9), std::nullopt);
}

TEST_F (BridgeFixture, AHostMoveOvertakesAnOlderReport)
{
    connectAll();
    bridge.wrapperInput (nullptr);
    auto written = Sequence (map).patchSet (0, "p:space", 3.0f);
    auto* out = bridge.wrapperOutput (1024);
    std::memcpy (out, written.get(), sizeof (LV2_Atom) + written.get()->atom.size);
    Sequence host (map);
    bridge.deliverOutput (*host.get(), 4096);

    space = 20.0f;
    // Handing on the host's 20 also discards the waiting report of 3. If it stayed, the UI would
    // write 3 into the port and undo the host's move.
    bridge.wrapperInput (nullptr);
    EXPECT_EQ (bridge.takeReport (1), std::nullopt) << "the UI must not write the older value back";
}

TEST_F (BridgeFixture, AfterAStateRestoreThePortsAreTheHostsCopyOfItWhateverTheyHold)
{
    connectAll();
    cycle();
    reverb = 30.0f;
    EXPECT_EQ (cycle(), (Events{ "0:set reverb=30" }));

    // Restored with the ports left as they were (stale), or set by the host just after (to the
    // state's values or not): none of it overrides the state.
    bridge.stateRestored();
    space = 4.0f;
    // The cycle after a restore adopts whatever the ports hold as already known: 30 for the reverb
    // and 4 for the space. That is why only the output turns up as a move in the cycle after this
    // one.
    EXPECT_EQ (cycle ({ 80.0f }), Events{});
    EXPECT_EQ (bridge.takeReport (0), 80.0f) << "the UI shows the state's value";

    // Moves after that are the host's again.
    output = -6.0f;
    EXPECT_EQ (cycle(), (Events{ "0:set output=-6" }));
}

TEST_F (BridgeFixture, AnEditorDragEndsWhereTheDragEndedAsItsValuesComeBack)
{
    connectAll();
    cycle();

    // The UI writes what it finds after the first and the third cycle of the drag; the host gives
    // each back through the port a cycle or two later, after newer values were reported.
    cycle ({ 60.0f });
    const float firstWritten = *bridge.takeReport (0);
    cycle ({ 61.0f });
    // Nobody took the 61, and this newer report replaces it, so the UI next finds 62. Both 60 and
    // 62 have then been written by the UI, and the bridge has to recognise either when it comes
    // back through the port.
    cycle ({ 62.0f });
    const float lastWritten = *bridge.takeReport (0);

    reverb = firstWritten;
    EXPECT_EQ (cycle(), Events{}) << "the editor's own older value is not a host move";
    reverb = lastWritten;
    EXPECT_EQ (cycle(), Events{});
    EXPECT_EQ (lastWritten, 62.0f);
    // Both answers are right: nothing, as the port holds 62 by now, or 62 once more. An older
    // value such as 60 would pull the port back.
    const auto stillToWrite = bridge.takeReport (0);
    EXPECT_TRUE (! stillToWrite.has_value() || *stillToWrite == 62.0f) << "the port ends where the drag ended";
}

TEST_F (BridgeFixture, AHostMoveWinsOverAnOlderEditorValueThatComesBackLate)
{
    connectAll();
    cycle();
    // The order is what counts here: the editor reports 70 and the UI takes it, the host then
    // moves to 20, and the 70 reaches the port last. Going by the port alone, 70 would look like
    // the newest move.
    cycle ({ 70.0f });
    const float written = *bridge.takeReport (0);

    reverb = 20.0f;
    EXPECT_EQ (cycle(), (Events{ "0:set reverb=20" }));
    reverb = written; // the UI's write, applied by the host after its own move
    EXPECT_EQ (cycle(), Events{}) << "the older editor value does not reach the wrapper";
    EXPECT_EQ (bridge.takeReport (0), 20.0f) << "the UI puts the port back to the host's move";

    // And an editor change after a host move wins in turn.
    reverb = 20.0f;
    cycle ({ 35.0f });
    reverb = *bridge.takeReport (0);
    EXPECT_EQ (cycle(), Events{});
}

// What a state saved now holds beside the parameters: what the next cycle would hand on.
TEST_F (BridgeFixture, TellsTheMovesTheNextCycleWouldHandOn)
{
    using Moves = std::vector<PortMove>;
    struct Case
    {
        const char* name;
        std::function<void (BridgeHarness&)> since; // after a first cycle
        Moves pending;
    };
    // Each case starts after one full cycle with the ports at 50, 0 and 0, so the first handing on
    // of every port is done and what is pending comes from the case itself.
    const Case cases[] = {
        { "nothing moved", [] (BridgeHarness&) {}, {} },
        { "moved, not yet run",
          [] (BridgeHarness& f)
          {
              f.reverb = 100.0f;
              f.space = 1.0f;
          },
          { { 0, 100.0f }, { 1, 1.0f } } },
        { "moved and run",
          [] (BridgeHarness& f)
          {
              f.reverb = 100.0f;
              f.cycle();
          },
          {} },
        { "moved and moved back",
          [] (BridgeHarness& f)
          {
              // Moves are found by comparing values, not by counting writes: the port is back at
              // the 50 last handed on, so there is nothing to tell.
              f.reverb = 100.0f;
              f.reverb = 50.0f;
          },
          {} },
        { "not a number", [] (BridgeHarness& f) { f.reverb = std::nanf (""); }, {} },
        { "the editor's own value coming back",
          [] (BridgeHarness& f)
          {
              f.cycle ({ 70.0f });
              f.reverb = *f.bridge.takeReport (0);
          },
          {} },
        { "a move the host's events left no room for",
          [] (BridgeHarness& f)
          {
              auto crowded = Sequence (f.map, 4096);
              for (int i = 0; i < 60; ++i)
                  crowded.integer (i, i);
              f.reverb = 20.0f;
              // The crowded events take all the room, so the move to 20 is not handed on in this
              // cycle, and ending the cycle must not mark it as done.
              f.bridge.wrapperInput (crowded.get());
              f.bridge.endCycle();
          },
          { { 0, 20.0f } } },
        { "restored: the ports are the state's",
          [] (BridgeHarness& f)
          {
              f.bridge.stateRestored();
              f.reverb = 10.0f;
          },
          {} },
        { "restored with moves of its own, not yet run",
          [] (BridgeHarness& f)
          {
              // Of the four moves two survive: there is no port 9, and infinity is not a usable
              // value. The rest are told in port order, 0 before 2, whatever order they came in.
              // The space port's 5 is the host's copy of the state and not a move.
              f.bridge.stateRestored ({ { 2, -6.0f }, { 0, 90.0f }, { 9, 1.0f }, { 1, INFINITY } });
              f.space = 5.0f;
          },
          { { 0, 90.0f }, { 2, -6.0f } } },
        { "restored with moves of its own, and run",
          [] (BridgeHarness& f)
          {
              f.bridge.stateRestored ({ { 0, 90.0f } });
              f.cycle();
          },
          {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A harness of its own for each case, not the fixture's, so that nothing one case did to
        // the bridge carries over to the next.
        BridgeHarness f;
        f.connectAll();
        f.cycle();
        c.since (f);
        EXPECT_EQ (f.pending(), c.pending);
    }
}

TEST_F (BridgeFixture, AfterARestoreTheStatesMovesAreHandedOnOnceAndThePortsAreTheHostsAgain)
{
    connectAll();
    cycle();
    bridge.stateRestored ({ { 0, 100.0f }, { 1, 1.0f } });
    reverb = 100.0f; // the host's copy of the ports, current or not
    space = 7.0f;
    // The state's moves go out whatever the ports hold: reverb although its port already reads
    // 100, and space as the state's 1, not the port's 7. The 7 is then taken as known, so the
    // following cycle is empty.
    EXPECT_EQ (cycle(), (Events{ "0:set reverb=100", "0:set space=1" }));
    EXPECT_EQ (cycle(), Events{});
    output = -6.0f;
    EXPECT_EQ (cycle(), (Events{ "0:set output=-6" }));

    bridge.stateRestored();
    EXPECT_EQ (cycle(), Events{}) << "a later restore without moves brings none of the earlier ones back";
}

// Hosts save from their own threads while cycles run: a save sees a cycle's bookkeeping all done or
// not begun. Here the port holds the editor's own value, which the cycle takes back: never a move.
TEST_F (BridgeFixture, ASaveAlongsideACycleSeesItWholeOrNotAtAll)
{
    connectAll();
    cycle();
    for (int round = 0; round < 200; ++round)
    {
        // Each round reports a value the port does not hold yet. That guarantees a report to take
        // below, which is dereferenced without a check.
        cycle ({ (float) round });
        reverb = *bridge.takeReport (0);

        std::atomic<bool> saving{ true };
        std::thread saver (
            [&]
            {
                // Checks at least once even if both cycles are over before this thread gets going.
                // The port itself is not written while the thread runs, so what the two sides
                // share is the bridge's own bookkeeping.
                do
                    EXPECT_EQ (pending(), std::vector<PortMove>{});
                while (saving.load());
            });
        cycle();
        // Leaves a newer report waiting while the port still holds the older value. A save at this
        // point must not take that difference for a host move.
        cycle ({ (float) round + 0.5f });
        saving.store (false);
        saver.join();
    }
}

// The moves as a saved state holds them: written in the ports' order, read back exactly, and of a
// damaged text only the entries that can be read.
TEST (Lv2PortMoves, ReadBackAsWrittenAndOnlyWhatCanBeRead)
{
    const juce::StringArray symbols = { "reverb", "space", "output" };
    // Out of port order on purpose, since the text is sorted. The values need care to survive as
    // text: -3.1415927 is enough digits to read back as exactly the same float.
    const std::vector<PortMove> moves = { { 2, -3.14159274f }, { 0, 100.0f }, { 1, 1e-7f } };
    const auto text = movesText (symbols, moves);
    EXPECT_EQ (text, "reverb=100;space=1e-07;output=-3.1415927");
    EXPECT_EQ (movesFromText (symbols, text),
               (std::vector<PortMove>{ { 0, 100.0f }, { 1, 1e-7f }, { 2, -3.14159274f } }));
    EXPECT_EQ (movesText (symbols, {}), "");

    struct Case
    {
        const char* text;
        std::vector<PortMove> read;
    };
    // Each entry stands or falls alone: unknown symbols, missing parts, numbers with anything
    // before or after them, and values not finite as a float (1e99 is too large) are skipped and
    // the rest is kept. Symbols are case-sensitive, and of two entries for one port the later
    // wins.
    const Case cases[] = {
        { "", {} },
        { ";;", {} },
        { "reverb=12;space=2", { { 0, 12.0f }, { 1, 2.0f } } },
        { "nosuch=3;reverb=12", { { 0, 12.0f } } },
        { "reverb=nan;space=inf;output=-inf", {} },
        { "reverb=1e99", {} },
        { "reverb=abc;reverb=;reverb;=4;reverb=12x;reverb= 12", {} },
        { "reverb=12;reverb=14", { { 0, 14.0f } } },
        { "Reverb=12;output=-6", { { 2, -6.0f } } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (movesFromText (symbols, c.text), c.read) << c.text;
}

TEST_F (BridgeFixture, DropsWholeEventsThatDoNotFitTheHostsBuffer)
{
    auto written = Sequence (map).integer (1, 1).integer (2, 2).integer (3, 3);
    auto* out = bridge.wrapperOutput (1024);
    std::memcpy (out, written.get(), sizeof (LV2_Atom) + written.get()->atom.size);

    // Room for the sequence header and two events of 24 bytes each.
    std::vector<uint64_t> small (8);
    auto* hostOutput = reinterpret_cast<LV2_Atom_Sequence*> (small.data());
    // The limit is the 64 passed here, as the zeroed buffer's own size field says nothing. 16
    // bytes of header and two events of 24 fill it exactly; the third would need 88, so it is left
    // out whole, not cut.
    bridge.deliverOutput (*hostOutput, 64);
    EXPECT_EQ (eventsOf (hostOutput, map), (Events{ "1:int 1", "2:int 2" }));
}

TEST_F (BridgeFixture, AllocatesNothingWhileRunning)
{
    connectAll();
    auto hostEvents = Sequence (map).integer (3, 7);
    auto written = Sequence (map).patchSet (0, "p:reverb", 70.0f).integer (2, 2);
    Sequence host (map);
    const std::vector<PortMove> restoredMoves = { { 0, 40.0f } };

    // Everything that allocates by itself, such as the sequences and the vector of moves, is built
    // above, so whatever the guard counts comes from the running cycles.
    const quorl::test::AllocationGuard guard;
    for (int cycle = 0; cycle < 4; ++cycle)
    {
        reverb = (float) cycle;
        bridge.wrapperInput (hostEvents.get());
        auto* out = bridge.wrapperOutput (1024);
        std::memcpy (out, written.get(), sizeof (LV2_Atom) + written.get()->atom.size);
        bridge.deliverOutput (*host.get(), 4096);
        bridge.endCycle();
        bridge.takeReport (0);
        // Restoring halfway lets the remaining two cycles cover the state's move being handed on
        // and the port's moves after it, besides the plain moves of the first two.
        if (cycle == 1)
            bridge.stateRestored (restoredMoves);
    }
    EXPECT_EQ (guard.allocations(), 0);
}

// Hosts tell the plug-in's UI of their port moves, and some run no cycles while stopped (Qtractor): a
// move seen there is handed on at once, for the UI to set the parameter, and by the same rules as at a
// cycle.
TEST_F (BridgeFixture, APortEventHandsOnAHostMoveAtOnceAndTheNextCycleFindsItActedOn)
{
    connectAll();
    cycle();

    reverb = 70.0f;
    EXPECT_EQ (bridge.hostPortValue (0), 70.0f) << "what the UI finds in the host's port";
    // The returned value is what the UI should set the parameter to. The event also marks the move
    // as acted on, so neither a save nor the next cycle brings it up again.
    EXPECT_EQ (bridge.hostPortEvent (0, 70.0f), 70.0f);
    EXPECT_EQ (pending(), std::vector<PortMove>{}) << "a state saved now holds it in the parameters";
    // The wrapper reports the parameter the UI set: the port already holds it.
    EXPECT_EQ (cycle ({ 70.0f }), Events{});
    EXPECT_EQ (bridge.takeReport (0), std::nullopt) << "nothing for the UI to write back";

    struct Case
    {
        const char* name;
        size_t index;
        float value;
    };
    // A new harness has no ports connected until connectAll is called.
    EXPECT_EQ (BridgeHarness().bridge.hostPortValue (0), std::nullopt) << "an unconnected port holds nothing";
    EXPECT_EQ (bridge.hostPortValue (7), std::nullopt) << "no such port";
    const Case ignored[] = { { "the value already acted on", 0, 70.0f },
                             { "the value handed on at the first cycle", 1, 0.0f },
                             { "not a number", 2, std::nanf ("") },
                             { "infinite", 2, INFINITY },
                             { "no such port", 7, 1.0f } };
    for (const auto& c : ignored)
        EXPECT_EQ (bridge.hostPortEvent (c.index, c.value), std::nullopt) << c.name;

    // A host move overtakes an editor change not yet written to the port, as at a cycle.
    cycle ({ 40.0f });
    output = -3.0f;
    EXPECT_EQ (bridge.hostPortEvent (2, -3.0f), -3.0f);
    reverb = 90.0f;
    EXPECT_EQ (bridge.hostPortEvent (0, 90.0f), 90.0f);
    EXPECT_EQ (bridge.takeReport (0), std::nullopt) << "the UI must not write the older value back";
    EXPECT_EQ (cycle(), Events{});
}

TEST_F (BridgeFixture, APortEventOfTheEditorsOwnValueComingBackIsNoMove)
{
    connectAll();
    cycle();
    cycle ({ 60.0f });
    cycle ({ 61.0f });
    const float written = *bridge.takeReport (0);
    cycle ({ 62.0f });

    // A host that tells the UI of the UI's own writes, late: after the editor has moved on.
    reverb = written;
    // The editor reported 60, 61 and 62, and the UI wrote the 61. Its return is recognised
    // although 62 is newer, and the 62 stays waiting to be written to the port.
    EXPECT_EQ (bridge.hostPortEvent (0, written), std::nullopt);
    EXPECT_EQ (cycle(), Events{});
    EXPECT_EQ (bridge.takeReport (0), 62.0f) << "the port is put where the editor is";
}

TEST_F (BridgeFixture, AfterARestoreEachPortsFirstEventIsTheHostsCopyOfTheState)
{
    connectAll();
    cycle();
    // Two things are set up here: the moves the next cycle is to hand on, and for each port one
    // event still to be taken as the host's copy. So reverb's 10 is absorbed, but its 20 counts as
    // a move and cancels the state's 90.
    bridge.stateRestored ({ { 0, 90.0f }, { 1, 4.0f } });

    // The host writes its copy of the state's port values, and tells the UI.
    reverb = 10.0f;
    space = 3.0f;
    EXPECT_EQ (bridge.hostPortEvent (0, 10.0f), std::nullopt);
    EXPECT_EQ (bridge.hostPortEvent (1, 3.0f), std::nullopt);
    // The user then moves one of them: a move, which overtakes the state's own move of that port.
    reverb = 20.0f;
    EXPECT_EQ (bridge.hostPortEvent (0, 20.0f), 20.0f);
    EXPECT_EQ (cycle(), (Events{ "0:set space=4" })) << "the state's move of the other port is handed on";
    output = -6.0f;
    EXPECT_EQ (bridge.hostPortEvent (2, -6.0f), -6.0f) << "ports are the host's again after that cycle";
}

// Hosts send port events from the UI's thread while cycles run (Ardour): the editor's own values
// coming back are never taken for moves, however the two meet.
TEST_F (BridgeFixture, PortEventsAlongsideCyclesNeverTakeTheEditorsValueForAMove)
{
    connectAll();
    cycle();
    for (int round = 0; round < 200; ++round)
    {
        // Starting at 100 keeps every round's value different from what the port holds, 50 at
        // first and then the previous round's value, so there is a report to take.
        cycle ({ (float) round + 100.0f });
        const float written = *bridge.takeReport (0);
        reverb = written;

        std::optional<float> handed;
        // The event and the cycle may meet in either order, and whichever comes first must leave
        // the other knowing the value for the editor's own. `handed` is read after the join, so it
        // needs no lock.
        std::thread ui ([&] { handed = bridge.hostPortEvent (0, written); });
        cycle();
        ui.join();
        EXPECT_EQ (handed, std::nullopt) << round;
    }
}
