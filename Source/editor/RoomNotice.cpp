#include "editor/RoomNotice.h"

namespace
{
constexpr int useLatestButtonWidth = 118;
} // namespace

RoomNotice::RoomNotice()
{
    setVisible (false);
    setTitle ("Room notice");

    useLatestButton.setLookAndFeel (&buttonLookAndFeel);
    useLatestButton.setColour (juce::TextButton::buttonColourId, quorl::SkinColours::accent);
    useLatestButton.onClick = [this]
    {
        dismiss();
        if (onUseLatest != nullptr)
            onUseLatest();
    };
    addChildComponent (useLatestButton);
}

RoomNotice::~RoomNotice()
{
    useLatestButton.setLookAndFeel (nullptr);
}

juce::String RoomNotice::loadingText (const juce::String& fileName)
{
    return "Loading " + fileName + "...";
}

void RoomNotice::showLoading (const juce::String& fileName)
{
    stopTimer();
    show (loadingText (fileName), false);
}

void RoomNotice::showFailure (const juce::String& fileName, const juce::String& reason)
{
    show ("Could not load " + fileName + ": " + reason, true);
    startTimer (failureMilliseconds);
}

void RoomNotice::showLargeRoom (const juce::String& fileName, int savedKilobytes)
{
    show (fileName + " adds " + juce::String (savedKilobytes / 1024.0, 1) +
              " MB to the project: some hosts cannot save that much",
          true);
    startTimer (failureMilliseconds);
}

juce::String RoomNotice::earlierResponseText (const juce::String& release)
{
    return "Quorl " + release + "'s version, as the project was saved";
}

void RoomNotice::showEarlierResponse (const juce::String& release)
{
    stopTimer();
    show (earlierResponseText (release), false, true);
}

void RoomNotice::dismiss()
{
    stopTimer();
    setVisible (false);
}

void RoomNotice::show (const juce::String& newText, bool isFailure, bool offersLatest)
{
    text = newText;
    failed = isFailure;
    useLatestButton.setVisible (offersLatest);
    setDescription (text);
    setVisible (true);
    resized();
    repaint();
    if (auto* handler = getAccessibilityHandler())
        handler->notifyAccessibilityEvent (juce::AccessibilityEvent::textChanged);
}

void RoomNotice::timerCallback()
{
    dismiss();
}

void RoomNotice::mouseUp (const juce::MouseEvent&)
{
    if (failed || useLatestButton.isVisible())
        dismiss();
}

void RoomNotice::resized()
{
    useLatestButton.setBounds (getLocalBounds().reduced (5).removeFromRight (useLatestButtonWidth));
}

std::unique_ptr<juce::AccessibilityHandler> RoomNotice::createAccessibilityHandler()
{
    class Text : public juce::AccessibilityTextValueInterface
    {
    public:
        explicit Text (RoomNotice& noticeToRead) : notice (noticeToRead) {}
        bool isReadOnly() const override { return true; }
        juce::String getCurrentValueAsString() const override { return notice.getText(); }
        void setValueAsString (const juce::String&) override {}

    private:
        RoomNotice& notice;
    };
    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::staticText,
        juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press, [this] { dismiss(); }),
        juce::AccessibilityHandler::Interfaces{ std::make_unique<Text> (*this) });
}

void RoomNotice::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (quorl::SkinColours::panel.withAlpha (0.92f));
    g.fillRoundedRectangle (area, 8.0f);
    g.setColour (failed ? quorl::SkinColours::accent : quorl::SkinColours::dimPaper.withAlpha (0.5f));
    g.drawRoundedRectangle (area, 8.0f, 1.0f);

    auto line = getLocalBounds().reduced (10, 2);
    if (useLatestButton.isVisible())
        line.removeFromRight (useLatestButtonWidth);
    g.setFont (quorl::skinFont (13.0f, false));
    if (failed)
    {
        // A cross at the right end says a click closes it.
        const auto cross = line.removeFromRight (12).toFloat().withSizeKeepingCentre (8.0f, 8.0f);
        g.setColour (quorl::SkinColours::dimPaper);
        g.drawLine ({ cross.getTopLeft(), cross.getBottomRight() }, 1.5f);
        g.drawLine ({ cross.getBottomLeft(), cross.getTopRight() }, 1.5f);
    }
    g.setColour (failed ? quorl::SkinColours::accent.brighter (0.3f) : quorl::SkinColours::paper);
    g.drawFittedText (text, line, juce::Justification::centred, 2, 0.85f);
}
