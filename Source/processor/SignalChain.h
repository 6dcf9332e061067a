#pragma once

#include "dsp/CutFilter.h"
#include "dsp/LoFiStage.h"
#include "dsp/NoiseStage.h"
#include "dsp/PreDelayFlutter.h"
#include "dsp/TempoSync.h"
#include "parameters/Parameters.h"
#include "player/RoomPlayer.h"
#include <juce_dsp/juce_dsp.h>

namespace quorl
{
// What a block goes through: input gain, then on the wet path pre-delay with flutter, preamp, lo-fi, the
// room and its low and high cuts, then width, the dry/wet mix, hiss and output gain. The room plays in `room`, which the
// processor shares with the room choice.
class SignalChain
{
public:
    explicit SignalChain (RoomPlayer& room) : roomPlayer (room) {}

    // Host control thread, never alongside process; the room player is prepared first.
    void prepare (const juce::dsp::ProcessSpec& spec);
    // Audio thread: the block in place, with the parameters read for it and the host's play head (or
    // none), whose tempo a pre-delay in time with the song follows.
    void process (juce::AudioBuffer<float>& buffer, const ParameterSnapshot& p, juce::AudioPlayHead* playHead) noexcept;

    // The tempo the pre-delay follows in time with the song: the host's, the last it gave, or 120 BPM.
    // Any thread.
    const TempoFollower& getTempo() const noexcept { return tempo; }

    const PreDelayFlutter& getPreDelay() const noexcept { return preDelay; }
    const LoFiStage& getLoFi() const noexcept { return loFi; }
    const juce::SmoothedValue<float>& getInputGain() const noexcept { return inputGain; }
    const juce::SmoothedValue<float>& getOutputGain() const noexcept { return outputGain; }

private:
    void ensureScratchBuffers (int numChannels, int numSamples);
    void applyOutputGain (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    RoomPlayer& roomPlayer;
    double sampleRate = 44100.0;
    LoFiStage loFi;
    juce::SmoothedValue<float> inputGain{ 1.0f };
    juce::SmoothedValue<float> outputGain{ 1.0f };
    PreDelayFlutter preDelay;
    TempoFollower tempo;
    bool preDelayWasSynced = false;
    CutFilter lowCut{ CutFilter::Response::highPass }, highCut{ CutFilter::Response::lowPass };
    NoiseStage noise;
    juce::AudioBuffer<float> dry, crushed;
};
} // namespace quorl
