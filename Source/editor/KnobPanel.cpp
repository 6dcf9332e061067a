/*
 * Builds a panel of knobs and switches from parameter IDs and lays them out in one row or two. The
 * constructor makes an entry for each ID it can find, ties its control to the parameter and gives
 * a knob an editable read-out. resized() then places the controls and stores where each name goes,
 * which paint() relies on, as the panel draws the names itself. The controls share two
 * look-and-feel objects owned by the panel.
 */
#include "editor/KnobPanel.h"

#include "editor/KnobReadouts.h"

namespace
{
// In the 800 x 600 layout, as the front's small knobs.
constexpr int readoutHeight = 14;
constexpr int knobSize = 30;
constexpr int nameHeight = 11;
constexpr int switchWidth = 40, switchHeight = 18;
} // namespace

PanelSwitch::PanelSwitch() : juce::Button ({})
{
    // Without this a click would leave the toggle state as it was, and the state is what the
    // attachment and paintButton() read.
    setClickingTogglesState (true);
}

void PanelSwitch::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    using namespace quorl::SkinColours;
    const auto area = getLocalBounds().toFloat().reduced (0.5f);
    const auto radius = area.getHeight() * 0.5f;
    const bool on = getToggleState();
    g.setColour (on ? accent : juce::Colours::black.withAlpha (0.3f));
    g.fillRoundedRectangle (area, radius);
    g.setColour (on ? accent : (highlighted || down ? accent : dimPaper.withAlpha (0.5f)));
    // The stroke is centred on its path, so moving the path in by half its width keeps it inside
    // the filled pill.
    g.drawRoundedRectangle (area.reduced (0.5f), radius, 1.0f);
    g.setColour (on ? ink : paper);
    g.setFont (quorl::skinFont (11.0f, true));
    g.drawText (on ? "On" : "Off", area, juce::Justification::centred, false);
}

//==============================================================================
KnobPanel::KnobPanel (juce::AudioProcessorValueTreeState& state, const std::vector<const char*>& parameterIDs)
{
    setInterceptsMouseClicks (false, true);
    for (const auto* id : parameterIDs)
    {
        const auto* declaration = quorl::findParameterDeclaration (id);
        auto* parameter = state.getParameter (id);
        jassert (declaration != nullptr && parameter != nullptr);
        // Where assertions are off, an unknown ID is passed over, so indices count the entries
        // made, not the IDs given.
        if (declaration == nullptr || parameter == nullptr)
            continue;

        auto& entry = *entries.emplace_back (std::make_unique<Entry> (*declaration));
        // Two places in the tab order for each entry: 1 and 2 for the first, 3 and 4 for the
        // second. It starts at 1 because JUCE takes 0 as no order set.
        const auto order = 2 * (int) entries.size() - 1;
        if (declaration->kind == quorl::ParameterKind::onOff)
        {
            entry.toggle = std::make_unique<PanelSwitch>();
            entry.toggle->setLookAndFeel (&switchLook);
            entry.toggleAttachment =
                std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, id, *entry.toggle);
            entry.toggle->setTitle (declaration->title);
            entry.toggle->setExplicitFocusOrder (order);
            addAndMakeVisible (*entry.toggle);
            continue;
        }

        entry.knob = std::make_unique<juce::Slider>();
        entry.readout = std::make_unique<ValueReadout>();
        auto& knob = *entry.knob;
        auto& readout = *entry.readout;
        knob.setLookAndFeel (&knobLook);
        quorl::styleKnob (knob);
        // Goes before the text functions: the attachment installs its own on the slider, which
        // those below must replace.
        entry.knobAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, id, knob);
        if (declaration->kind == quorl::ParameterKind::choice)
            quorl::setChoiceText (knob, *parameter);
        else
            quorl::setValueText (knob, *declaration);
        quorl::styleReadout (readout);
        readout.setFont (quorl::skinFont (12.0f, false));
        readout.setMinimumHorizontalScale (0.7f);
        quorl::linkReadoutToKnob (readout, knob);

        knob.setTitle (declaration->title);
        knob.setWantsKeyboardFocus (true);
        knob.setExplicitFocusOrder (order);
        readout.setTitle (juce::String (declaration->title) + " value");
        readout.setExplicitFocusOrder (order + 1);
        addAndMakeVisible (knob);
        addAndMakeVisible (readout);
    }
}

KnobPanel::~KnobPanel()
{
    // Detached first, since a look-and-feel must not be in use when it is destroyed. An entry has
    // a knob or a switch, so the other pointer is null.
    for (auto& entry : entries)
    {
        if (entry->knob != nullptr)
            entry->knob->setLookAndFeel (nullptr);
        if (entry->toggle != nullptr)
            entry->toggle->setLookAndFeel (nullptr);
    }
}

juce::Component& KnobPanel::getControl (int index)
{
    auto& entry = *entries[(size_t) index];
    return entry.toggle != nullptr ? static_cast<juce::Component&> (*entry.toggle) : *entry.knob;
}

void KnobPanel::resized()
{
    const auto count = getNumEntries();
    if (count == 0)
        return;
    // At most two rows: 7 entries give max (5, 4) = 5 to a row, so rows of 5 and 2; 12 give 6 and
    // 6.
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
        // In a panel 120 high a row is 60 and a slot 55, so a single row starts at 30 + 2 = 32,
        // two rows at 2 and 62.
        const auto top = (rows == 1 ? (getHeight() - rowHeight) / 2 : row * rowHeight) + (rowHeight - slotHeight) / 2;
        juce::Rectangle<int> slot (left, top, slotWidth, slotHeight);
        // Centred on one whole unit, so that a read-out stands exactly over its knob.
        const auto centreX = slot.getCentreX();
        // Rounded down to an even width so that it halves exactly: a slot of 75 gives 72.
        const auto readoutWidth = (slotWidth - 2) / 2 * 2;
        const auto readoutArea =
            slot.removeFromTop (readoutHeight).withX (centreX - readoutWidth / 2).withWidth (readoutWidth);
        const auto knobArea = slot.removeFromTop (knobSize);
        if (entry.toggle != nullptr)
            entry.toggle->setBounds (knobArea.withX (centreX - switchWidth / 2)
                                         .withWidth (switchWidth)
                                         .withSizeKeepingCentre (switchWidth, switchHeight));
        else
        {
            entry.readout->setBounds (readoutArea);
            entry.knob->setBounds (centreX - knobSize / 2, knobArea.getY(), knobSize, knobSize);
        }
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
