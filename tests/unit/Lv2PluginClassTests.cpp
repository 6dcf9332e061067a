// The LV2 plug-in's class, as the bundle declares it to hosts that sort plug-ins by class.
#include "hosting/Lv2PluginClass.h"

#include <gtest/gtest.h>

using namespace quorl::lv2;

namespace
{
// The plug-in's statement as JUCE's wrapper writes it in dsp.ttl, cut down, after a port group's.
const char* const juceDspTtl = R"ttl(@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .
@prefix pg:    <http://lv2plug.in/ns/ext/port-groups#> .
@prefix plug:  <https://olvane.audio/plugins/quorl:> .
@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .

plug:input_group_1
	a pg:InputGroup ;
	lv2:name "Input" ;
	lv2:symbol "input_group_1" .

<https://olvane.audio/plugins/quorl>
	ui:ui <https://olvane.audio/plugins/quorl:UI> ;
	a lv2:Plugin ;
	lv2:port [
		a lv2:InputPort , lv2:AudioPort ;
		lv2:index 0 ;
		lv2:symbol "audio_in_1" ;
		lv2:name "Audio In 1. Left; [main]" ;
	] ;
	lv2:minorVersion 7 .
)ttl";
} // namespace

TEST (Lv2PluginClass, ThePluginIsAReverbBesidesAPlugin)
{
    EXPECT_STREQ (pluginClass, "lv2:ReverbPlugin");
    const auto rewritten = withPluginClass (juceDspTtl);
    ASSERT_TRUE (rewritten.has_value());

    // Only the plug-in's type changes; the rest stays as JUCE wrote it.
    EXPECT_EQ (*rewritten,
               juce::String (juceDspTtl).replace ("\ta lv2:Plugin ;", "\ta lv2:Plugin , lv2:ReverbPlugin ;"));
    EXPECT_FALSE (rewritten->contains ("a pg:InputGroup , lv2:ReverbPlugin"));
}

TEST (Lv2PluginClass, RefusesTextWithoutExactlyOnePlugin)
{
    const juce::String text (juceDspTtl);
    const auto twoPlugins = text + "\n<https://olvane.audio/plugins/other>\n\ta lv2:Plugin .\n";
    struct Case
    {
        const char* what;
        juce::String text;
    };
    const Case cases[] = { { "no plug-in", text.replace ("a lv2:Plugin", "a lv2:Thing") },
                           { "two plug-ins", twoPlugins },
                           { "empty", "" } };
    for (const auto& c : cases)
        EXPECT_FALSE (withPluginClass (c.text).has_value()) << c.what;
}
