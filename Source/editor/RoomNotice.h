#pragma once

#include "lookandfeel/QuorlLookAndFeel.h"
#include <juce_gui_basics/juce_gui_basics.h>

// A line over the top of the room's picture saying what happens to the user's room: "Loading
// Church.wav..." while it loads; why a load failed, or that a loaded room makes the project larger than
// some hosts can save, for a few seconds or until clicked. And, while a project plays a built-in room as
// an earlier release did, that it does, with a button to play today's room, until clicked away.
class RoomNotice : public juce::Component, private juce::Timer
{
public:
    // How long a failure or a warning stays up unless clicked away.
    static constexpr int failureMilliseconds = 6000;
    // Hosts have been seen to fail saving plug-in states larger than about this.
    static constexpr int largestStateMostHostsSaveKilobytes = 1024;

    RoomNotice();
    ~RoomNotice() override;

    // "Loading Church.wav...".
    static juce::String loadingText (const juce::String& fileName);
    void showLoading (const juce::String& fileName);
    void showFailure (const juce::String& fileName, const juce::String& reason);
    // "Church.wav adds 1.4 MB to the project: some hosts cannot save that much".
    void showLargeRoom (const juce::String& fileName, int savedKilobytes);
    // "Quorl 1.6's version, as the project was saved", beside the "Use today's room" button, which calls
    // onUseLatest. `release` names the responses' release ("1.6").
    static juce::String earlierResponseText (const juce::String& release);
    void showEarlierResponse (const juce::String& release);
    void dismiss();

    std::function<void()> onUseLatest;

    bool showsFailure() const noexcept { return isVisible() && failed; }
    bool showsEarlierResponse() const noexcept { return isVisible() && useLatestButton.isVisible(); }
    const juce::String& getText() const noexcept { return text; }
    juce::TextButton& getUseLatestButton() noexcept { return useLatestButton; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent& event) override;

private:
    void show (const juce::String& newText, bool isFailure, bool offersLatest = false);
    void timerCallback() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    juce::String text;
    bool failed = false;
    PresetBarLookAndFeel buttonLookAndFeel;
    juce::TextButton useLatestButton{ "Use today's room" };
};
