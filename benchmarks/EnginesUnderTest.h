#pragma once

#include <functional>
#include <juce_dsp/juce_dsp.h>

namespace quorl::bench
{
// A convolution engine under test, processing a stereo block in place; `stop` ends any threads it runs.
struct EngineUnderTest
{
    std::function<void (juce::AudioBuffer<float>&)> process;
    std::function<void()> stop = [] {};
};

// Our partitioned convolver at a schedule phase of its own choosing.
EngineUnderTest makeOurs (const juce::AudioBuffer<float>& ir, int blockSize, int schedulePhase = 0);

// juce::dsp::Convolution, uniform by default or with the given head size, response in place at once.
EngineUnderTest makeJuce (const juce::AudioBuffer<float>& ir, int blockSize);
EngineUnderTest makeJuce (const juce::AudioBuffer<float>& ir, int blockSize, juce::dsp::Convolution::NonUniform head);

#if QUORL_HAVE_ZITA
// zita-convolver with its worker threads running as jconvolver runs them, at the level JUCE normalises to.
EngineUnderTest makeZita (const juce::AudioBuffer<float>& ir, int blockSize);
#endif
} // namespace quorl::bench
