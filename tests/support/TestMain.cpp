#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

// JUCE's message manager and GUI services exist for the whole run, as they do in a host.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    return RUN_ALL_TESTS();
}
