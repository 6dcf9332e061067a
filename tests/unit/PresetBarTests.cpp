// The window's preset bar: its menu's actions, stepping, the prompt's questions, the user's preset
// folder (a temporary one, through XDG_DATA_HOME) and what the instance remembers. The menu is built
// and its items' actions run as a click on them runs them; a menu shown on screen is checked on a
// virtual display at the end.
#include "MessagePump.h"
#include "editor/PluginEditor.h"
#include "support/ProcessorHarness.h"
#include "support/TemporaryPresetFolder.h"
#include "support/TestRooms.h"
#include "support/XErrors.h"

#include <gtest/gtest.h>

using quorl::test::dispatchMessagesUntil;
using quorl::test::drainMessageQueue;
using quorl::test::getParameter;
using quorl::test::setParameter;
using Kind = quorl::LoadedPreset::Kind;

namespace
{
std::optional<juce::PopupMenu::Item> findItem (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
        if (items.getItem().text == text)
            return items.getItem();
    return {};
}

std::vector<juce::String> itemTexts (const juce::PopupMenu& menu)
{
    std::vector<juce::String> texts;
    for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
        if (! items.getItem().isSeparator)
            texts.push_back (items.getItem().text);
    return texts;
}

// The value every parameter should have after loading `preset`, keeping `kept` as they were.
void expectValues (const QuorlAudioProcessor& processor, const std::map<juce::String, float>& values,
                   const std::map<juce::String, float>& kept = {})
{
    for (const auto& declaration : quorl::parameterDeclarations)
    {
        const auto keptValue = kept.find (declaration.id);
        const float expected = keptValue != kept.end() ? keptValue->second : values.at (declaration.id);
        EXPECT_NEAR (getParameter (processor, declaration.id), expected, 1.0e-3f) << declaration.id;
    }
}

const quorl::Preset& factoryPreset (const juce::String& name)
{
    const auto* preset = quorl::findFactoryPreset (name);
    if (preset == nullptr)
        throw std::runtime_error ("no factory preset " + name.toStdString());
    return *preset;
}

class PresetBarTest : public ::testing::Test
{
protected:
    void SetUp() override { open(); }

    void TearDown() override
    {
        editor.reset();
        drainMessageQueue();
    }

    void open()
    {
        editor.reset (dynamic_cast<QuorlAudioProcessorEditor*> (processor.createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);
    }

    PresetBar& bar() { return editor->getPresetBar(); }
    PresetPrompt& prompt() { return editor->getPresetPrompt(); }

    // What a click on the menu's item does.
    ::testing::AssertionResult choose (const juce::String& text)
    {
        const auto item = findItem (bar().createMenu(), text);
        if (! item)
            return ::testing::AssertionFailure() << "no item \"" << text << "\"";
        if (! item->isEnabled || item->action == nullptr)
            return ::testing::AssertionFailure() << "\"" << text << "\" is off";
        item->action();
        return ::testing::AssertionSuccess();
    }

    // The button's own click, posted as a mouse click posts it.
    void click (juce::Button& button)
    {
        button.triggerClick();
        ASSERT_TRUE (drainMessageQueue());
    }

    // Puts `name` into the prompt's field, which reports the change as typing does.
    void typeName (const juce::String& name)
    {
        prompt().getNameField().setText (name, true);
        ASSERT_TRUE (drainMessageQueue());
    }

    // Saves the current values through the menu and the prompt under `name`.
    void saveThroughThePrompt (const juce::String& name)
    {
        ASSERT_TRUE (choose ("Save preset..."));
        ASSERT_TRUE (prompt().isOpen());
        ASSERT_TRUE (prompt().getNameField().isVisible());
        typeName (name);
        click (prompt().getConfirmButton());
    }

    juce::String shown() { return bar().getMenuButton().getShownName(); }
    bool shownChanged() { return bar().getMenuButton().showsChanged(); }

    quorl::test::TemporaryPresetFolder presetFolder;
    QuorlAudioProcessor processor;
    std::unique_ptr<QuorlAudioProcessorEditor> editor;
};
} // namespace

//==============================================================================
TEST_F (PresetBarTest, TheMenuListsFactoryThenUserPresetsThenWhatToDoWithThem)
{
    ASSERT_TRUE (quorl::UserPresets().save (quorl::capturePreset (processor.apvts, "Bus Glue")).wasOk());

    std::vector<juce::String> expected{ "Factory" };
    for (const auto& preset : quorl::factoryPresets())
        expected.push_back (preset.name);
    for (const char* text :
         { "User", "Bus Glue", "Save preset...", "Rename preset...", "Delete preset", "Keep Reverb and Output" })
        expected.emplace_back (text);
    EXPECT_EQ (itemTexts (bar().createMenu()), expected);

    // An empty folder says so.
    presetFolder.getPresetFolder().deleteRecursively();
    const auto empty = findItem (bar().createMenu(), "No user presets yet");
    ASSERT_TRUE (empty);
    EXPECT_FALSE (empty->isEnabled);
}

TEST_F (PresetBarTest, ChoosingAFactoryPresetSetsItsValuesAndTheBarShowsItsName)
{
    EXPECT_EQ (shown(), juce::String ("Default"));
    const auto& presets = quorl::factoryPresets();
    ASSERT_GE (presets.size(), 3u);

    for (const auto* preset : { &presets.front(), &presets[presets.size() / 2], &presets.back() })
    {
        SCOPED_TRACE (preset->name);
        ASSERT_TRUE (choose (preset->name));
        expectValues (processor, preset->values);
        EXPECT_NEAR (editor->getKnob (0).getValue(), preset->values.at ("reverb"), 1.0e-3);
        EXPECT_EQ (editor->getRoomSelector().getSelectedId(), (int) preset->values.at ("space") + 1);
        EXPECT_EQ (shown(), preset->name);
        EXPECT_FALSE (shownChanged());
        EXPECT_TRUE (findItem (bar().createMenu(), preset->name)->isTicked);

        // A knob turned away marks it changed; turned back, it is the preset again.
        setParameter (processor, "noise", preset->values.at ("noise") + 7.0f);
        bar().refresh();
        EXPECT_TRUE (shownChanged());
        setParameter (processor, "noise", preset->values.at ("noise"));
        bar().refresh();
        EXPECT_FALSE (shownChanged());
    }

    // Rename and delete are for the user's own presets.
    const auto menu = bar().createMenu();
    EXPECT_FALSE (findItem (menu, "Rename preset...")->isEnabled);
    EXPECT_FALSE (findItem (menu, "Delete preset")->isEnabled);
}

TEST_F (PresetBarTest, KeepReverbAndOutputDecidesWhetherLoadingChangesTheMix)
{
    const auto& preset = factoryPreset ("Glacier Pad Wash");
    const std::map<juce::String, float> mix{ { "reverb", 77.0f }, { "output", -5.5f } };
    ASSERT_NE (preset.values.at ("reverb"), mix.at ("reverb"));
    ASSERT_NE (preset.values.at ("output"), mix.at ("output"));

    for (const bool keepMix : { false, true, false })
    {
        SCOPED_TRACE (keepMix ? "kept" : "not kept");
        if (keepMix != processor.getPresets().getLoadedPreset().keepsMix())
        {
            ASSERT_TRUE (choose ("Keep Reverb and Output"));
        }
        EXPECT_EQ (processor.getPresets().getLoadedPreset().keepsMix(), keepMix);
        EXPECT_EQ (findItem (bar().createMenu(), "Keep Reverb and Output")->isTicked, keepMix);

        for (const auto& [id, value] : mix)
            setParameter (processor, id.toRawUTF8(), value);
        ASSERT_TRUE (choose (preset.name));
        expectValues (processor, preset.values, keepMix ? mix : std::map<juce::String, float>{});
        EXPECT_EQ (shown(), preset.name);
        EXPECT_FALSE (shownChanged()) << "what was loaded is what the preset gave";
    }
}

TEST_F (PresetBarTest, NextAndPreviousGoThroughTheFactoryThenTheUserPresetsAndRoundAgain)
{
    // Saved under names whose order differs from their case's.
    std::map<juce::String, quorl::Preset> user;
    for (const auto& [name, reverb] : { std::pair{ "alpha Bus", 11.0f }, { "Beta Keys", 22.0f } })
    {
        setParameter (processor, "reverb", reverb);
        user[name] = quorl::capturePreset (processor.apvts, name);
        ASSERT_TRUE (quorl::UserPresets().save (user[name]).wasOk());
    }
    presetFolder.getPresetFolder().getChildFile ("Aardvark.quorlpreset").replaceWithText ("no preset");
    // Values that are no preset's: the bar names a preset whose values the instance holds.
    setParameter (processor, "reverb", 33.0f);

    const auto& factory = quorl::factoryPresets();
    struct Step
    {
        bool next;
        juce::String shows;
    };
    // From nothing loaded, previous goes to the last.
    const Step steps[] = {
        { false, "Beta Keys" },         { true, factory.front().name }, { false, "Beta Keys" },
        { false, "alpha Bus" },         { false, factory.back().name }, { false, factory[factory.size() - 2].name },
        { true, factory.back().name },  { true, "alpha Bus" },          { true, "Beta Keys" },
        { true, factory.front().name }, { true, factory[1].name },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.shows);
        click (step.next ? bar().getNextButton() : bar().getPreviousButton());
        EXPECT_EQ (shown(), step.shows);
        EXPECT_FALSE (shownChanged());
        const auto* preset = quorl::findFactoryPreset (step.shows);
        expectValues (processor, preset != nullptr ? preset->values : user.at (step.shows).values);
    }

    // With nothing loaded, next goes to the first.
    setParameter (processor, "width", 33.0f);
    processor.getPresets().getLoadedPreset().forget();
    click (bar().getNextButton());
    EXPECT_EQ (shown(), factory.front().name);
}

TEST_F (PresetBarTest, DamagedUserPresetsAreListedOffAndNeverLoaded)
{
    const auto folder = presetFolder.getPresetFolder();
    ASSERT_TRUE (quorl::UserPresets().save (quorl::capturePreset (processor.apvts, "Whole")).wasOk());
    const auto whole = folder.getChildFile ("Whole.quorlpreset").loadFileAsString();
    const std::pair<const char*, juce::String> damaged[] = {
        { "Cut Short", whole.substring (0, whole.length() / 2) },
        { "Empty", {} },
        { "Not One", "reverb=20\n" },
    };
    for (const auto& [name, text] : damaged)
        ASSERT_TRUE (folder.getChildFile (juce::String (name) + ".quorlpreset").replaceWithText (text));

    setParameter (processor, "reverb", 64.0f);
    const auto before = quorl::capturePreset (processor.apvts, {}).values;
    const auto menu = bar().createMenu();
    for (const auto& [name, text] : damaged)
    {
        SCOPED_TRACE (name);
        EXPECT_FALSE (findItem (menu, name)) << "listed as damaged, not by its name alone";
        const auto item = findItem (menu, juce::String (name) + " (damaged)");
        ASSERT_TRUE (item);
        EXPECT_FALSE (item->isEnabled);
        EXPECT_EQ (item->action, nullptr);
    }
    expectValues (processor, before);

    // Stepping passes them by: the last factory preset, the whole one, round to the first.
    ASSERT_TRUE (choose (quorl::factoryPresets().back().name));
    click (bar().getNextButton());
    EXPECT_EQ (shown(), juce::String ("Whole"));
    click (bar().getNextButton());
    EXPECT_EQ (shown(), quorl::factoryPresets().front().name);
}

//==============================================================================
TEST_F (PresetBarTest, SavingAsksForANameAndAsksBeforeReplacingOne)
{
    const auto file = presetFolder.getPresetFolder().getChildFile ("Bus Verb.quorlpreset");
    setParameter (processor, "reverb", 12.5f);

    ASSERT_TRUE (choose ("Save preset..."));
    EXPECT_EQ (prompt().getTitleText(), juce::String ("Save preset"));
    EXPECT_EQ (prompt().getNameField().getText(), juce::String()) << "nothing loaded, nothing to suggest";
    EXPECT_EQ (prompt().getMessage(), "Saved in " + presetFolder.getPresetFolder().getFullPathName())
        << "where to find them";
    EXPECT_FALSE (prompt().getConfirmButton().isEnabled()) << "no name yet";
    typeName ("  Bus Verb ");
    EXPECT_TRUE (prompt().getConfirmButton().isEnabled());
    click (prompt().getConfirmButton());
    EXPECT_FALSE (prompt().isOpen());
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_FLOAT_EQ (quorl::readPresetFile (file)->values.at ("reverb"), 12.5f);
    EXPECT_EQ (shown(), juce::String ("Bus Verb"));
    EXPECT_FALSE (shownChanged());
    EXPECT_TRUE (findItem (bar().createMenu(), "Bus Verb")->isTicked);

    // The same name, in another case: asked first; cancelled, the file stays as it was.
    setParameter (processor, "reverb", 60.0f);
    for (const bool replace : { false, true })
    {
        SCOPED_TRACE (replace ? "replaced" : "kept");
        ASSERT_TRUE (choose ("Save preset..."));
        EXPECT_EQ (prompt().getNameField().getText(), juce::String ("Bus Verb")) << "the loaded one's name";
        typeName ("bus verb");
        click (prompt().getConfirmButton());
        ASSERT_TRUE (prompt().isOpen());
        EXPECT_EQ (prompt().getTitleText(), juce::String ("Replace preset"));
        EXPECT_TRUE (prompt().getMessage().contains ("\"Bus Verb\""));
        click (replace ? prompt().getConfirmButton() : prompt().getCancelButton());
        EXPECT_FALSE (prompt().isOpen());

        const auto saved = quorl::UserPresets().list();
        ASSERT_EQ (saved.size(), 1u);
        ASSERT_TRUE (saved[0].preset);
        EXPECT_FLOAT_EQ (saved[0].preset->values.at ("reverb"), replace ? 60.0f : 12.5f);
    }
    EXPECT_EQ (shown(), juce::String ("bus verb"));
}

TEST_F (PresetBarTest, ANameThatCannotBeAFileSaysWhyAndSavesNothing)
{
    for (const char* name : { "Vocals/Hall", "..", ".hidden" })
    {
        SCOPED_TRACE (name);
        saveThroughThePrompt (name);
        ASSERT_TRUE (prompt().isOpen());
        EXPECT_EQ (prompt().getTitleText(), juce::String ("Could not save the preset"));
        EXPECT_TRUE (prompt().getMessage().isNotEmpty());
        EXPECT_FALSE (prompt().getConfirmButton().isVisible()) << "only a button to close it";
        click (prompt().getCancelButton());
        EXPECT_FALSE (prompt().isOpen());
        EXPECT_TRUE (quorl::UserPresets().list().empty());
        EXPECT_EQ (shown(), juce::String ("Default"));
    }
}

TEST_F (PresetBarTest, RenameAndDeleteActOnTheLoadedUserPresetAndDeleteAsksFirst)
{
    const auto folder = presetFolder.getPresetFolder();
    setParameter (processor, "lofi", 30.0f);
    saveThroughThePrompt ("Old Name");
    ASSERT_TRUE (folder.getChildFile ("Old Name.quorlpreset").existsAsFile());

    ASSERT_TRUE (choose ("Rename preset..."));
    EXPECT_EQ (prompt().getNameField().getText(), juce::String ("Old Name"));
    typeName ("New Name");
    click (prompt().getConfirmButton());
    EXPECT_FALSE (prompt().isOpen());
    EXPECT_FALSE (folder.getChildFile ("Old Name.quorlpreset").exists());
    EXPECT_TRUE (folder.getChildFile ("New Name.quorlpreset").existsAsFile());
    EXPECT_EQ (shown(), juce::String ("New Name"));

    for (const bool confirmed : { false, true })
    {
        SCOPED_TRACE (confirmed ? "confirmed" : "cancelled");
        ASSERT_TRUE (choose ("Delete preset"));
        ASSERT_TRUE (prompt().isOpen());
        EXPECT_TRUE (prompt().getMessage().contains ("\"New Name\""));
        click (confirmed ? prompt().getConfirmButton() : prompt().getCancelButton());
        EXPECT_EQ (folder.getChildFile ("New Name.quorlpreset").existsAsFile(), ! confirmed);
    }
    // The values stay; they are no preset's now.
    EXPECT_FLOAT_EQ (getParameter (processor, "lofi"), 30.0f);
    EXPECT_EQ (shown(), juce::String ("No preset"));
    EXPECT_FALSE (findItem (bar().createMenu(), "Delete preset")->isEnabled);
}

TEST_F (PresetBarTest, EscapeClosesThePromptWithoutSaving)
{
    ASSERT_TRUE (choose ("Save preset..."));
    typeName ("Never");
    EXPECT_TRUE (prompt().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (prompt().isOpen());
    EXPECT_TRUE (quorl::UserPresets().list().empty());
}

//==============================================================================
namespace
{
juce::MemoryBlock savedState (QuorlAudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

void restore (QuorlAudioProcessor& processor, const juce::MemoryBlock& state)
{
    processor.setStateInformation (state.getData(), (int) state.getSize());
}
} // namespace

TEST_F (PresetBarTest, TheLoadedPresetAndKeepMixBelongToTheInstanceAndItsProject)
{
    // An instance that never used the bar saves what earlier versions saved, and the revision of the
    // rooms' responses that every state now names.
    auto parameters = processor.apvts.copyState();
    parameters.setProperty ("responsesRevision", processor.getRoomChoice().getResponsesRevision(), nullptr);
    juce::MemoryBlock parametersAlone;
    juce::AudioProcessor::copyXmlToBinary (*parameters.createXml(), parametersAlone);
    EXPECT_TRUE (savedState (processor) == parametersAlone);

    const auto& preset = quorl::factoryPresets()[2];
    ASSERT_TRUE (choose ("Keep Reverb and Output"));
    ASSERT_TRUE (choose (preset.name));

    // The window closed and opened again shows them.
    editor.reset();
    open();
    EXPECT_EQ (shown(), preset.name);
    EXPECT_TRUE (findItem (bar().createMenu(), "Keep Reverb and Output")->isTicked);

    // So does another instance given the project, unchanged and then changed.
    for (const bool changed : { false, true })
    {
        SCOPED_TRACE (changed ? "changed" : "as loaded");
        if (changed)
            setParameter (processor, "width", 3.0f);
        QuorlAudioProcessor reopened;
        restore (reopened, savedState (processor));
        std::unique_ptr<QuorlAudioProcessorEditor> window (
            dynamic_cast<QuorlAudioProcessorEditor*> (reopened.createEditorIfNeeded()));
        EXPECT_EQ (window->getPresetBar().getMenuButton().getShownName(), preset.name);
        EXPECT_EQ (window->getPresetBar().getMenuButton().showsChanged(), changed);
        EXPECT_TRUE (reopened.getPresets().getLoadedPreset().keepsMix());
        expectValues (reopened, quorl::capturePreset (processor.apvts, {}).values);
    }

    // A project saved without them takes the instance back to none and to loading the mix.
    restore (processor, parametersAlone);
    bar().refresh();
    EXPECT_EQ (shown(), juce::String ("Default"));
    EXPECT_FALSE (processor.getPresets().getLoadedPreset().keepsMix());
    EXPECT_TRUE (savedState (processor) == parametersAlone);
}

//==============================================================================
namespace
{
// Sets every value as a host does (its preset menu, its automation), without the window's bar.
void setAsAHostDoes (QuorlAudioProcessor& processor, const std::map<juce::String, float>& values)
{
    for (const auto& [id, value] : values)
        setParameter (processor, id, value);
}

// The state the values alone make, as a host keeps a preset of its own.
juce::MemoryBlock stateOfValues (const std::map<juce::String, float>& values)
{
    QuorlAudioProcessor source;
    setAsAHostDoes (source, values);
    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (*source.apvts.copyState().createXml(), state);
    return state;
}

bool samePresetAttributes (const juce::MemoryBlock& state, const juce::String& name, bool changed)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    return xml != nullptr && xml->getStringAttribute ("presetName") == name &&
           xml->hasAttribute ("presetChanged") == changed;
}

bool sameSamples (const quorl::UserRoom& a, const quorl::UserRoom& b)
{
    if (a.response.getNumChannels() != b.response.getNumChannels() ||
        a.response.getNumSamples() != b.response.getNumSamples() || ! std::equal_to<>() (a.sampleRate, b.sampleRate))
        return false;
    for (int c = 0; c < a.response.getNumChannels(); ++c)
        if (! std::equal (a.response.getReadPointer (c), a.response.getReadPointer (c) + a.response.getNumSamples(),
                          b.response.getReadPointer (c)))
            return false;
    return true;
}
} // namespace

// However a preset's values arrive, the bar names that preset: a host's preset setting them one by one
// (an LV2 host's menu sets the control ports), a state that holds the values alone (a VST3 preset file
// of 1.7.0, a host's own preset), a user preset's values. Moved away it is that preset changed, moved
// back it is the preset again, and the arrows go on from it.
TEST_F (PresetBarTest, ValuesThatArriveAsAPresetsAreNamedHoweverTheyCame)
{
    auto mine = quorl::factoryPresets()[5].values;
    mine["width"] = 13.0f;
    ASSERT_TRUE (quorl::UserPresets().save ({ "Narrow Alley", mine }).wasOk());

    struct Way
    {
        const char* how;
        Kind kind;
        juce::String name;
        std::map<juce::String, float> values;
        bool asAState;
    };
    const auto& factory = quorl::factoryPresets();
    const Way ways[] = {
        { "a host's preset, port by port", Kind::factory, factory[2].name, factory[2].values, false },
        { "a state of the values alone", Kind::factory, factory.back().name, factory.back().values, true },
        { "a user preset's values", Kind::user, "Narrow Alley", mine, false },
    };
    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.how);
        if (way.asAState)
            restore (processor, stateOfValues (way.values));
        else
            setAsAHostDoes (processor, way.values);
        bar().refresh();
        EXPECT_EQ (shown(), way.name);
        EXPECT_FALSE (shownChanged());
        EXPECT_EQ (processor.getPresets().getLoadedPreset().getIdentity().kind, way.kind);
        EXPECT_TRUE (findItem (bar().createMenu(), way.name)->isTicked);
        EXPECT_TRUE (samePresetAttributes (savedState (processor), way.name, false)) << "the project names it";

        setParameter (processor, "predelay", way.values.at ("predelay") + 3.0f);
        bar().refresh();
        EXPECT_EQ (shown(), way.name);
        EXPECT_TRUE (shownChanged());
        EXPECT_TRUE (samePresetAttributes (savedState (processor), way.name, true));
        setParameter (processor, "predelay", way.values.at ("predelay"));
        bar().refresh();
        EXPECT_FALSE (shownChanged());
    }

    // The arrows step on from the preset the values are.
    setAsAHostDoes (processor, factory[7].values);
    click (bar().getNextButton());
    EXPECT_EQ (shown(), factory[8].name);
}

// Automation that leaves the loaded preset's values and comes back to them: marked changed on the way,
// the preset again once back. The instance follows with its window closed too, so the project saved
// then names the preset automation brought it to.
TEST_F (PresetBarTest, AutomationBackToAPresetsValuesClearsTheMarkWithOrWithoutAWindow)
{
    const auto& loaded = factoryPreset ("Skate Bowl Snare");
    ASSERT_TRUE (choose (loaded.name));
    const float start = loaded.values.at ("predelay");
    for (const auto& [value, away] :
         { std::pair{ start + 1.0f, true }, { start + 40.0f, true }, { start + 0.25f, true }, { start, false } })
    {
        SCOPED_TRACE (value);
        quorl::test::setParameterFromAnotherThread (processor, "predelay", value);
        bar().refresh();
        EXPECT_EQ (shown(), loaded.name);
        EXPECT_EQ (shownChanged(), away);
    }

    editor.reset();
    const auto& other = factoryPreset ("Bucket Drums");
    for (const auto& [id, value] : other.values)
        quorl::test::setParameterFromAnotherThread (processor, id.toRawUTF8(), value);
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return processor.getPresets().getLoadedPreset().getIdentity().name == other.name; }))
        << "followed without a window";
    quorl::test::setParameterFromAnotherThread (processor, "noise", 20.0f);
    EXPECT_TRUE (samePresetAttributes (savedState (processor), other.name, true));
    quorl::test::setParameterFromAnotherThread (processor, "noise", other.values.at ("noise"));
    EXPECT_TRUE (samePresetAttributes (savedState (processor), other.name, false));
    open();
}

// A room of one's own is part of what plays: loading it over a preset marks the preset changed, and
// playing the preset's own room again takes the mark away.
TEST_F (PresetBarTest, LoadingARoomOfYourOwnMarksThePresetChangedAndLeavingItClearsTheMark)
{
    const auto room = quorl::test::noiseRoom ("/rooms/Stairwell.wav", 11);
    ASSERT_NE (room, nullptr);
    ASSERT_TRUE (choose ("Glacier Pad Wash"));

    const std::pair<const char*, std::function<void()>> steps[] = {
        { "loaded", [&] { processor.getRoomChoice().useUserRoom (room); } },
        { "the built-in room chosen", [&] { processor.getRoomChoice().playBuiltInRoom(); } },
        { "the user's room chosen again", [&] { processor.getRoomChoice().playUserRoom(); } },
        { "removed", [&] { processor.getRoomChoice().removeUserRoom(); } },
    };
    for (const auto& [what, step] : steps)
    {
        SCOPED_TRACE (what);
        step();
        bar().refresh();
        EXPECT_EQ (shown(), juce::String ("Glacier Pad Wash"));
        EXPECT_EQ (shownChanged(), processor.getRoomChoice().getUserRoomStatus().playing);
    }

    // With no preset loaded, the defaults with a room of one's own are no longer "Default".
    restore (processor, stateOfValues ({}));
    bar().refresh();
    EXPECT_EQ (shown(), juce::String ("Default"));
    processor.getRoomChoice().useUserRoom (room);
    bar().refresh();
    EXPECT_EQ (shown(), juce::String ("No preset"));
}

// Saved while the user's room plays, a preset can carry it, as the project does; the prompt says what it
// adds. Loaded again (after another preset, after the room was removed, in another project), it plays
// that room, sample for sample. Saved without it, the preset is its values and the built-in room, which
// loading it plays.
TEST_F (PresetBarTest, APresetSavedWhileYourRoomPlaysCanCarryItAndLoadsItBack)
{
    ASSERT_TRUE (choose ("Save preset..."));
    EXPECT_FALSE (prompt().getChoiceButton().isVisible()) << "no room of the user's to carry";
    click (prompt().getCancelButton());

    const auto room = quorl::test::noiseRoom ("/rooms/Chapel.wav", 7);
    ASSERT_NE (room, nullptr);
    setParameter (processor, "reverb", 64.0f);
    setParameter (processor, "space", 3.0f);
    processor.getRoomChoice().useUserRoom (room);
    const auto values = quorl::capturePreset (processor.apvts, {}).values;

    for (const bool withRoom : { false, true })
    {
        SCOPED_TRACE (withRoom ? "with the room" : "without it");
        const juce::String name = withRoom ? "Chapel Verb" : "Chapel Dry";
        ASSERT_TRUE (choose ("Save preset..."));
        auto& choice = prompt().getChoiceButton();
        ASSERT_TRUE (choice.isVisible());
        EXPECT_TRUE (choice.getToggleState()) << "on at first: the preset sounds as what plays";
        EXPECT_TRUE (choice.getButtonText().startsWith ("Include your room ("));
        EXPECT_TRUE (choice.getButtonText().endsWith (" KB)"));
        choice.setToggleState (withRoom, juce::dontSendNotification);
        typeName (name);
        click (prompt().getConfirmButton());
        ASSERT_FALSE (prompt().isOpen());

        const auto file = presetFolder.getPresetFolder().getChildFile (name + ".quorlpreset");
        const auto saved = quorl::readPresetFile (file);
        ASSERT_TRUE (saved.has_value());
        EXPECT_EQ (saved->room.has_value(), withRoom);
        EXPECT_EQ (file.loadFileAsString().contains ("<QuorlPreset version=\"2\""), withRoom);
        EXPECT_EQ (shown(), name);
        EXPECT_EQ (shownChanged(), ! withRoom) << "what plays is the preset only with its room";
    }

    struct Load
    {
        const char* before;
        std::function<void()> step;
    };
    const Load loads[] = {
        { "after a factory preset", [&] { ASSERT_TRUE (choose ("Tape Hall Vocals")); } },
        { "after the room was removed", [&] { processor.getRoomChoice().removeUserRoom(); } },
        { "over the room playing", [&] { processor.getRoomChoice().useUserRoom (room); } },
    };
    for (const auto& load : loads)
    {
        SCOPED_TRACE (load.before);
        load.step();
        ASSERT_TRUE (choose ("Chapel Verb"));
        expectValues (processor, values);
        ASSERT_TRUE (processor.getRoomChoice().getUserRoomStatus().playing);
        ASSERT_NE (processor.getRoomChoice().getUserRoom(), nullptr);
        EXPECT_TRUE (sameSamples (*processor.getRoomChoice().getUserRoom(), *room));
        EXPECT_EQ (processor.getRoomChoice().getUserRoom()->fileName, juce::String ("Chapel.wav"));
        EXPECT_EQ (shown(), juce::String ("Chapel Verb"));
        EXPECT_FALSE (shownChanged());

        // Its values alone are the other preset's, whose "space" is already set: the built-in room plays.
        ASSERT_TRUE (choose ("Chapel Dry"));
        EXPECT_FALSE (processor.getRoomChoice().getUserRoomStatus().playing);
        EXPECT_FALSE (shownChanged());
    }

    // The project keeps it as loaded, with its room.
    ASSERT_TRUE (choose ("Chapel Verb"));
    QuorlAudioProcessor reopened;
    restore (reopened, savedState (processor));
    std::unique_ptr<QuorlAudioProcessorEditor> window (
        dynamic_cast<QuorlAudioProcessorEditor*> (reopened.createEditorIfNeeded()));
    EXPECT_EQ (window->getPresetBar().getMenuButton().getShownName(), juce::String ("Chapel Verb"));
    EXPECT_FALSE (window->getPresetBar().getMenuButton().showsChanged());
    ASSERT_NE (reopened.getRoomChoice().getUserRoom(), nullptr);
    EXPECT_TRUE (sameSamples (*reopened.getRoomChoice().getUserRoom(), *room));

    // Renamed, it keeps its room.
    ASSERT_TRUE (choose ("Rename preset..."));
    typeName ("Chapel Hall");
    click (prompt().getConfirmButton());
    const auto renamed =
        quorl::readPresetFile (presetFolder.getPresetFolder().getChildFile ("Chapel Hall.quorlpreset"));
    ASSERT_TRUE (renamed.has_value());
    ASSERT_TRUE (renamed->room.has_value());
    EXPECT_EQ (quorl::savedAudioIdentity (renamed->room->audio),
               quorl::savedAudioIdentity (quorl::savedAudioOf (*room)));
    EXPECT_EQ (shown(), juce::String ("Chapel Hall"));
    EXPECT_FALSE (shownChanged());
}

// A preset whose room's audio turns out damaged when it is loaded says so, and nothing of it is applied.
TEST_F (PresetBarTest, APresetWhoseRoomCannotBeReadSaysWhyAndChangesNothing)
{
    const auto room = quorl::test::noiseRoom ("/rooms/Crypt.wav", 5);
    auto preset = quorl::capturePreset (processor.apvts, "Crypt");
    preset.values["reverb"] = 90.0f;
    preset.room = quorl::SavedUserRoom{ room->fileName, room->originalPath, quorl::savedAudioOf (*room), true };
    // The header that tells the room stays; the samples after it do not match their signature.
    auto& audio = preset.room->audio;
    audio = audio.substring (0, audio.length() / 2) + juce::String::repeatedString ("A", 400) +
            audio.substring (audio.length() / 2 + 400);
    ASSERT_TRUE (quorl::UserPresets().save (preset).wasOk());

    const auto before = quorl::capturePreset (processor.apvts, {}).values;
    ASSERT_TRUE (choose ("Crypt"));
    ASSERT_TRUE (prompt().isOpen());
    EXPECT_EQ (prompt().getTitleText(), juce::String ("Could not load the preset"));
    EXPECT_TRUE (prompt().getMessage().contains ("Crypt.wav")) << prompt().getMessage();
    expectValues (processor, before);
    EXPECT_EQ (processor.getRoomChoice().getUserRoom(), nullptr);
    EXPECT_EQ (shown(), juce::String ("Default"));
}

//==============================================================================
namespace
{
// The bar on screen: the menu it opens and the prompt typed into as a user types.
class PresetBarOnADisplay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "needs an X display: run under xvfb-run, as ctest does";
        quorl::test::ignoreXErrors();
    }

    static std::unique_ptr<QuorlAudioProcessorEditor> openOnScreen (QuorlAudioProcessor& processor)
    {
        std::unique_ptr<QuorlAudioProcessorEditor> editor (
            dynamic_cast<QuorlAudioProcessorEditor*> (processor.createEditorIfNeeded()));
        if (editor != nullptr)
        {
            editor->addToDesktop (0);
            editor->setVisible (true);
        }
        return editor;
    }

    quorl::test::TemporaryPresetFolder presetFolder;
};
} // namespace

TEST_F (PresetBarOnADisplay, APresetSavedInOneInstanceIsAFileInTheUsersFolderThatLoadsInAnother)
{
    QuorlAudioProcessor first;
    const std::map<juce::String, float> chosen{
        { "reverb", 21.0f }, { "lofi", 33.0f }, { "space", 5.0f }, { "output", -2.5f }
    };
    for (const auto& [id, value] : chosen)
        setParameter (first, id, value);
    const auto values = quorl::capturePreset (first.apvts, {}).values;

    {
        auto editor = openOnScreen (first);
        ASSERT_NE (editor, nullptr);
        ASSERT_NE (editor->getPeer(), nullptr);
        auto& bar = editor->getPresetBar();

        // A click on the name opens the menu inside the window.
        bar.getMenuButton().triggerClick();
        ASSERT_TRUE (drainMessageQueue());
        EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
        ASSERT_TRUE (drainMessageQueue());

        bar.getMenuButton().grabKeyboardFocus();
        const auto save = findItem (bar.createMenu(), "Save preset...");
        ASSERT_TRUE (save);
        save->action();
        auto& prompt = editor->getPresetPrompt();
        ASSERT_TRUE (prompt.isShowing());
        ASSERT_TRUE (prompt.getNameField().hasKeyboardFocus (true)) << "ready for typing";

        // Keys go in where a window's keys arrive.
        auto* peer = editor->getPeer();
        for (const auto character : juce::String ("Bus Verb"))
            peer->handleKeyPress (juce::KeyPress ((int) character, {}, character));
        peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
        ASSERT_TRUE (drainMessageQueue());
        EXPECT_FALSE (prompt.isOpen());
        EXPECT_TRUE (bar.getMenuButton().hasKeyboardFocus (false)) << "the keyboard is back where it was";
        EXPECT_EQ (bar.getMenuButton().getShownName(), juce::String ("Bus Verb"));
        editor.reset();
        ASSERT_TRUE (drainMessageQueue());
    }

    const auto file = presetFolder.getDataHome().getChildFile ("Olvane/Quorl/Presets/Bus Verb.quorlpreset");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_TRUE (file.loadFileAsString().contains ("Bus Verb"));

    QuorlAudioProcessor second;
    auto editor = openOnScreen (second);
    ASSERT_NE (editor, nullptr);
    const auto item = findItem (editor->getPresetBar().createMenu(), "Bus Verb");
    ASSERT_TRUE (item);
    ASSERT_TRUE (item->isEnabled);
    item->action();
    expectValues (second, values);
    EXPECT_EQ (editor->getRoomSelector().getSelectedId(), 6);
    EXPECT_EQ (editor->getPresetBar().getMenuButton().getShownName(), juce::String ("Bus Verb"));
    editor.reset();
    ASSERT_TRUE (drainMessageQueue());
}
