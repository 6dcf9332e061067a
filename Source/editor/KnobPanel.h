#pragma once

#include "editor/AccessibleControls.h"
#include "lookandfeel/QuorlLookAndFeel.h"
#include "parameters/Parameters.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <memory>
#include <vector>

// Small knobs laid out from a list of parameter IDs, in one row or two: each with its value read-out over
// it and its name under it, as the skin labels the front's small knobs, bound to its parameter. A parameter
// is one entry of the list. Tab goes from each knob to its read-out, in the list's order.
class KnobPanel : public juce::Component
{
public:
    // Knobs a row holds at least; more share two rows.
    static constexpr int knobsPerRow = 5;

    KnobPanel (juce::AudioProcessorValueTreeState& state, const std::vector<const char*>& parameterIDs);
    ~KnobPanel() override;

    int getNumKnobs() const noexcept { return (int) entries.size(); }
    juce::Slider& getKnob (int index) { return entries[(size_t) index]->knob; }
    juce::Label& getReadout (int index) { return entries[(size_t) index]->readout; }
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
        juce::Slider knob;
        ValueReadout readout;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
        juce::Rectangle<int> nameArea;
    };

    OutlineKnobLookAndFeel knobLook;
    std::vector<std::unique_ptr<Entry>> entries;
};
