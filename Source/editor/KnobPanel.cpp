#include "editor/KnobPanel.h"

#include "editor/KnobReadouts.h"

namespace
{
// In the 800 x 600 layout, as the front's small knobs.
constexpr int readoutHeight = 14;
constexpr int knobSize = 30;
constexpr int nameHeight = 11;
} // namespace

KnobPanel::KnobPanel (juce::AudioProcessorValueTreeState& state, const std::vector<const char*>& parameterIDs)
{
    setInterceptsMouseClicks (false, true);
    for (const auto* id : parameterIDs)
    {
        const auto* declaration = quorl::findParameterDeclaration (id);
        auto* parameter = state.getParameter (id);
        jassert (declaration != nullptr && parameter != nullptr);
        if (declaration == nullptr || parameter == nullptr)
            continue;

        auto& entry = *entries.emplace_back (std::make_unique<Entry> (*declaration));
        entry.knob.setLookAndFeel (&knobLook);
        quorl::styleKnob (entry.knob);
        entry.attachment =
            std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, id, entry.knob);
        if (declaration->kind == quorl::ParameterKind::choice)
            quorl::setChoiceText (entry.knob, *parameter);
        else
            quorl::setValueText (entry.knob, *declaration);
        quorl::styleReadout (entry.readout);
        entry.readout.setFont (quorl::skinFont (12.0f, false));
        entry.readout.setMinimumHorizontalScale (0.7f);
        quorl::linkReadoutToKnob (entry.readout, entry.knob);

        const auto order = 2 * (int) entries.size() - 1;
        entry.knob.setTitle (declaration->title);
        entry.knob.setWantsKeyboardFocus (true);
        entry.knob.setExplicitFocusOrder (order);
        entry.readout.setTitle (juce::String (declaration->title) + " value");
        entry.readout.setExplicitFocusOrder (order + 1);
        addAndMakeVisible (entry.knob);
        addAndMakeVisible (entry.readout);
    }
}

KnobPanel::~KnobPanel()
{
    for (auto& entry : entries)
        entry->knob.setLookAndFeel (nullptr);
}

void KnobPanel::resized()
{
    const auto count = getNumKnobs();
    if (count == 0)
        return;
    const auto perRow = juce::jmax (knobsPerRow, (count + 1) / 2);
    const auto rows = (count + perRow - 1) / perRow;
    const auto slotWidth = getWidth() / perRow;
    const auto rowHeight = getHeight() / 2;
    const auto slotHeight = readoutHeight + knobSize + nameHeight;
    for (int i = 0; i < count; ++i)
    {
        auto& entry = *entries[(size_t) i];
        const auto row = i / perRow;
        const auto inRow = juce::jmin (perRow, count - row * perRow);
        // Each row centred, and one row in the middle of the panel.
        const auto left = (getWidth() - inRow * slotWidth) / 2 + (i % perRow) * slotWidth;
        const auto top = (rows == 1 ? (getHeight() - rowHeight) / 2 : row * rowHeight) + (rowHeight - slotHeight) / 2;
        juce::Rectangle<int> slot (left, top, slotWidth, slotHeight);
        entry.readout.setBounds (slot.removeFromTop (readoutHeight).reduced (1, 0));
        entry.knob.setBounds (slot.removeFromTop (knobSize).withSizeKeepingCentre (knobSize, knobSize));
        entry.nameArea = slot;
    }
}

void KnobPanel::paint (juce::Graphics& g)
{
    g.setColour (quorl::SkinColours::paper);
    g.setFont (quorl::skinFont (9.0f, true));
    for (const auto& entry : entries)
        g.drawFittedText (juce::String (entry->declaration.name).toUpperCase(), entry->nameArea,
                          juce::Justification::centred, 1, 0.8f);
}
