#pragma once

#include <juce_core/juce_core.h>

// One line per room: its index (for --room), its name, the length of its impulse response in
// seconds and its channels.
juce::String roomListText();
