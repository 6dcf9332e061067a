#pragma once

#include "editor/AccessibleControls.h"
#include "editor/PresetPrompt.h"
#include "lookandfeel/QuorlLookAndFeel.h"
#include "presets/PresetCatalogue.h"
#include "processor/PluginProcessor.h"

// The preset bar at the window's top right: the previous and next buttons either side of the name of the
// preset the instance holds, which opens the preset menu. The menu lists the factory presets and the
// user's (a damaged file is listed, off), saves the current values as a user preset (with the user's room
// while it plays, if the user wants), renames or deletes the loaded one, and holds the choice to keep
// "reverb" and "output" when loading. Questions go through the window's prompt. What is held, and the
// choice, belong to the instance (`LoadedPreset`): the bar names a preset however its values came.
class PresetBar : public juce::Component, private juce::Timer
{
public:
    PresetBar (QuorlAudioProcessor& processor, PresetPrompt& prompt);
    ~PresetBar() override;

    // The menu the name opens; every item carries its action. The user presets are read afresh.
    juce::PopupMenu createMenu();
    void showMenu();

    // Loads the next (+1) or the previous (-1) preset: the factory presets, then the user's, round
    // and round. With none loaded, the first or the last.
    void step (int direction);

    // Message thread: shows what changed elsewhere (a knob, automation, a host's preset, a restored
    // state, the user's room).
    void refresh();

    PresetMenuButton& getMenuButton() noexcept { return menuButton; }
    StepButton& getPreviousButton() noexcept { return previousButton; }
    StepButton& getNextButton() noexcept { return nextButton; }

    void resized() override;

private:
    void timerCallback() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    std::vector<quorl::CataloguedPreset> steppingOrder() const;
    // A user preset's file is read as it is now.
    void load (const quorl::CataloguedPreset& choice);
    void load (quorl::LoadedPreset::Kind kind, const quorl::Preset& preset);
    std::optional<quorl::CataloguedPreset> findUserPreset (const juce::String& name) const;
    void askToSave();
    void save (const juce::String& name, bool withUserRoom);
    void askToRename();
    void askToDelete();

    QuorlAudioProcessor& processor;
    quorl::LoadedPreset& loadedPreset;
    PresetPrompt& prompt;
    PresetBarLookAndFeel lookAndFeel;
    StepButton previousButton{ true, "Previous preset" };
    PresetMenuButton menuButton;
    StepButton nextButton{ false, "Next preset" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBar)
};
