#include "processor/SignalChain.h"

#include "dsp/WetShaping.h"

namespace quorl
{
void SignalChain::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    const double rampSeconds = 2.0 * spec.maximumBlockSize / spec.sampleRate;
    inputGain.reset (spec.sampleRate, rampSeconds);
    outputGain.reset (spec.sampleRate, rampSeconds);

    preDelay.prepare (spec);
    noise.prepare();
    loFi.prepare (spec.sampleRate);
    lowCut.prepare (spec.sampleRate);
    highCut.prepare (spec.sampleRate);

    // Sized for the blocks the host announced, so that none of them allocates.
    ensureScratchBuffers ((int) spec.numChannels, juce::jmax (2048, (int) spec.maximumBlockSize));
}

void SignalChain::ensureScratchBuffers (int numChannels, int numSamples)
{
    for (auto* buffer : { &dry, &crushed })
        buffer->setSize (numChannels, numSamples, false, false, true);
}

void SignalChain::process (juce::AudioBuffer<float>& buffer, const ParameterSnapshot& p,
                           juce::AudioPlayHead* playHead) noexcept
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    ensureScratchBuffers (numChannels, numSamples);

    inputGain.setTargetValue (p.inputGain);
    outputGain.setTargetValue (p.outputGain);

    // The line below receives the input gain again, smoothed: the wet path carries it twice.
    buffer.applyGain (0, numSamples, inputGain.getTargetValue());
    for (int c = 0; c < numChannels; ++c)
        dry.copyFrom (c, 0, buffer, c, 0, numSamples);

    // In time with the song the pre-delay glides to each new length, as the tempo or the note moves and
    // into and out of sync; otherwise it takes "predelay" as it comes.
    tempo.follow (playHead);
    const float preDelayMs = p.preDelaySync ? syncedPreDelayMs (p.preDelayNote, tempo.getBpm()) : p.preDelayMs;
    const bool glide = p.preDelaySync || preDelayWasSynced || preDelay.isGliding();
    preDelayWasSynced = p.preDelaySync;
    preDelay.process (buffer, numSamples, preDelayMs, p.flutterAmount, sampleRate, inputGain, glide);
    applyPreamp (buffer, numSamples, p.preampDecibels);
    loFi.process (buffer, crushed, numSamples, p.loFiMix);

    roomPlayer.process (buffer, numSamples);
    // On the room's sound, so that a move of either cut reaches the tail that is ringing.
    lowCut.process (buffer, numSamples, { p.lowCutOn, p.lowCutHz, p.lowCutSteep });
    highCut.process (buffer, numSamples, { p.highCutOn, p.highCutHz, p.highCutSteep });

    applyWidth (buffer, numSamples, p.width);
    mixDryWet (buffer, dry, numSamples, p.wetMix);
    noise.process (buffer, numSamples, p.noiseAmount);
    applyOutputGain (buffer, numSamples);
}

void SignalChain::applyOutputGain (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    const int numChannels = buffer.getNumChannels();
    auto* const* channels = buffer.getArrayOfWritePointers();
    // A settled gain is the same multiply for every sample: done a block at a time, and not at all at 1.
    const bool gainSettled = ! outputGain.isSmoothing();
    if (gainSettled && outputGain.getTargetValue() != 1.0f)
        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::multiply (channels[c], outputGain.getTargetValue(), numSamples);
    for (int i = 0; ! gainSettled && i < numSamples; ++i)
    {
        const float gain = outputGain.getNextValue();
        for (int c = 0; c < numChannels; ++c)
            channels[c][i] *= gain;
    }
}
} // namespace quorl
