// The factory presets in the LV2 bundle's Turtle, as the manifest hook writes them. The lilv tests
// (tests/lilv) load them from the built bundle as hosts do.
#include "hosting/Lv2Presets.h"
#include "parameters/Parameters.h"

#include <gtest/gtest.h>
#include <regex>
#include <set>

using namespace quorl::lv2;

namespace
{
// The same URI is spelled out inside juceManifest and in the expected text of the manifest test,
// so a change here has to be made there too.
constexpr const char* pluginUri = "https://olvane.audio/plugins/quorl";

// manifest.ttl as JUCE's manifest helper writes it, with its one program preset.
const char* const juceManifest = R"ttl(@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .
@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .
@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .
@prefix state: <http://lv2plug.in/ns/ext/state#> .
@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .
@prefix xsd:   <http://www.w3.org/2001/XMLSchema#> .

<https://olvane.audio/plugins/quorl>
	a lv2:Plugin ;
	lv2:binary <libQuorl.so> ;
	rdfs:seeAlso <dsp.ttl> .

<https://olvane.audio/plugins/quorl:UI>
	a ui:X11UI ;
	lv2:binary <libQuorl.so> ;
	rdfs:seeAlso <ui.ttl> .

<https://olvane.audio/plugins/quorl:preset1>
	a pset:Preset ;
	lv2:appliesTo <https://olvane.audio/plugins/quorl> ;
	rdfs:label "Default" ;
	state:state [ <https://olvane.audio/plugins/quorl:Program> "0"^^xsd:int ; ] .

)ttl";

const std::vector<quorl::Preset>& presets()
{
    return quorl::factoryPresets();
}

// The statement about `uri` in the text, from its IRI to the '.' that ends it.
std::string statementAbout (const std::string& text, const juce::String& uri)
{
    // The newline after the closing bracket picks the line where `uri` is the subject: in
    // `lv2:appliesTo <uri> ;` a space and semicolon follow instead. The result stops before " .",
    // so expected texts leave the full stop out, and a `uri` that begins no statement gives an
    // empty string.
    const auto start = text.find ("<" + uri.toStdString() + ">\n");
    return start == std::string::npos ? std::string() : text.substr (start, text.find (" .\n", start) - start);
}
} // namespace

TEST (Lv2Presets, UrisFollowTheNames)
{
    // Letters go to lower case and each run of other characters becomes one hyphen, with none at
    // the ends: in the last case " (" gives a single hyphen, while the leading spaces and the
    // closing ")! " give nothing.
    const std::pair<const char*, const char*> cases[] = {
        { "Tape Hall Vocals", "tape-hall-vocals" },
        { "Matchbox Lo-Fi Loop", "matchbox-lo-fi-loop" },
        { "  Drums (Room 2)! ", "drums-room-2" },
    };
    for (const auto& [name, slug] : cases)
        EXPECT_EQ (presetUri (pluginUri, name), juce::String (pluginUri) + "/presets/" + slug);

    // Different names can still reduce to one slug, for instance when only case or punctuation
    // differs. insert() then returns false in `second`, and the name is printed.
    std::set<juce::String> uris;
    for (const auto& preset : presets())
        EXPECT_TRUE (uris.insert (presetUri (pluginUri, preset.name)).second) << preset.name;
}

TEST (Lv2Presets, EachPresetGivesEveryParameterPortItsValueAsAFloat)
{
    const auto text = presetsTurtle (presets(), pluginUri).toStdString();
    // Digits are required on both sides of the point and white space right after them, so a value
    // written as 20 or 1.5e-3 does not match. Its port is then missing from the map below, which
    // fails the comparison.
    static const std::regex portValue (R"re(lv2:symbol "(\w+)" ;\s+pset:value (-?\d+\.\d+)\s)re");
    for (const auto& preset : presets())
    {
        SCOPED_TRACE (preset.name);
        const auto statement = statementAbout (text, presetUri (pluginUri, preset.name));
        // Stops here when the preset has no statement, as the checks below would only repeat that
        // failure on empty text.
        ASSERT_FALSE (statement.empty());
        EXPECT_NE (statement.find ("a pset:Preset ;"), std::string::npos);
        EXPECT_NE (statement.find ("lv2:appliesTo <" + std::string (pluginUri) + "> ;"), std::string::npos);
        EXPECT_NE (statement.find ("rdfs:label \"" + preset.name.toStdString() + "\" ;"), std::string::npos);

        std::map<juce::String, float> values;
        for (std::sregex_iterator it (statement.begin(), statement.end(), portValue), end; it != end; ++it)
            values[juce::String ((*it)[1].str())] = std::stof ((*it)[2]);
        // Comparing whole maps catches a missing port, an extra one and a wrong value at once. The
        // floats are compared exactly, so the text needs enough digits to read back as the same
        // float.
        EXPECT_EQ (values, preset.values);
    }
}

TEST (Lv2Presets, TheManifestListsThePresetsInsteadOfJucesProgram)
{
    const auto manifest = manifestWithPresets (juceManifest, presets(), pluginUri);
    ASSERT_TRUE (manifest.has_value());
    const auto text = manifest->toStdString();

    EXPECT_EQ (text.find ("preset1"), std::string::npos) << text;
    EXPECT_EQ (text.find ("\"Default\""), std::string::npos) << text;
    // Everything else JUCE wrote stays as it was.
    const std::string juceText (juceManifest);
    // The length comes from JUCE's text in both cases, because the preset1 marker is no longer in
    // the new manifest to search for.
    EXPECT_EQ (text.substr (0, juceText.find ("<https://olvane.audio/plugins/quorl:preset1>")),
               juceText.substr (0, juceText.find ("<https://olvane.audio/plugins/quorl:preset1>")));

    // The manifest entry holds only type, plugin and label, and points to presets.ttl, where the
    // port values are.
    for (const auto& preset : presets())
        EXPECT_EQ (statementAbout (text, presetUri (pluginUri, preset.name)),
                   "<" + presetUri (pluginUri, preset.name).toStdString() +
                       ">\n\ta pset:Preset ;\n\tlv2:appliesTo <https://olvane.audio/plugins/quorl> ;\n\trdfs:label \"" +
                       preset.name.toStdString() + "\" ;\n\trdfs:seeAlso <presets.ttl>");

    // A manifest JUCE no longer writes this way stops the build rather than losing the presets.
    EXPECT_FALSE (manifestWithPresets ("@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n", presets(), pluginUri));
    // Here the preset1 statement is present but the pset: prefix is not declared, which the added
    // statements rely on; the call before has the prefix without the statement. Either one missing
    // gives no manifest.
    EXPECT_FALSE (manifestWithPresets (juce::String (juceManifest).replace ("@prefix pset:", "@prefix p:"), presets(),
                                       pluginUri));
}
