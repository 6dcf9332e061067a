#pragma once

#include "editor/AccessibleControls.h"
#include "lookandfeel/QuorlLookAndFeel.h"
#include "parameters/Parameters.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <memory>
#include <vector>

// A switch of the knob panel: a pill saying "On" or "Off", lit in the accent while on.
class PanelSwitch : public juce::Button
{
public:
    PanelSwitch();
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
};

// Small knobs laid out from a list of parameter IDs, in one row or two: each with its value read-out over
// it and its name under it, as the skin labels the front's small knobs, bound to its parameter; a switch
// (an on/off parameter) is a pill in a knob's place. A parameter is one entry of the list. Tab goes from
// each knob to its read-out, in the list's order.
class KnobPanel : public juce::Component
{
public:
    // Knobs a row holds at least; more share two rows.
    static constexpr int knobsPerRow = 5;

    KnobPanel (juce::AudioProcessorValueTreeState& state, const std::vector<const char*>& parameterIDs);
    ~KnobPanel() override;

    // Entries in the list's order: each a knob with its read-out, or a switch.
    int getNumEntries() const noexcept { return (int) entries.size(); }
    bool isSwitch (int index) const { return entries[(size_t) index]->toggle != nullptr; }
    juce::Slider& getKnob (int index) { return *entries[(size_t) index]->knob; }
    juce::Label& getReadout (int index) { return *entries[(size_t) index]->readout; }
    juce::Button& getSwitch (int index) { return *entries[(size_t) index]->toggle; }
    // The control that stands for the entry: its knob or its switch.
    juce::Component& getControl (int index);
    const quorl::ParameterDeclaration& getDeclaration (int index) const { return entries[(size_t) index]->declaration; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    // Not a stop of its own: assistive technology reads its knobs and read-outs in the window's order.
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
    {
        return createIgnoredAccessibilityHandler (*this);
    }

    struct Entry
    {
        explicit Entry (const quorl::ParameterDeclaration& declarationToShow) : declaration (declarationToShow) {}
        const quorl::ParameterDeclaration& declaration;
        std::unique_ptr<juce::Slider> knob;
        std::unique_ptr<ValueReadout> readout;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> knobAttachment;
        std::unique_ptr<PanelSwitch> toggle;
        std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> toggleAttachment;
        juce::Rectangle<int> nameArea;
    };

    OutlineKnobLookAndFeel knobLook;
    PresetBarLookAndFeel switchLook;
    std::vector<std::unique_ptr<Entry>> entries;
};
