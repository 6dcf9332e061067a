#pragma once

#include "processor/PluginProcessor.h"
#include <optional>
#include <vector>

namespace quorl
{
// The player's steps on any instance, for tests that drive a processor (or a hosted plug-in) directly:
// a parameter set or read in its own units as a host's automation would, prepared as a host prepares
// (rate and block size, then prepareToPlay), one block played in place. Setting a value allocates
// nothing, so tests may move parameters on the audio thread as hosts do.
void setParameter (juce::AudioProcessor& instance, juce::StringRef id, float value);
float getParameter (const QuorlAudioProcessor& instance, juce::StringRef id);
void prepareLikeHost (juce::AudioProcessor& instance, double sampleRate, int blockSize);
void process (juce::AudioProcessor& instance, juce::AudioBuffer<float>& block);

// Plays the plug-in as a host would, without a host: the renderer, the tests, the fuzz targets and the
// benchmarks all drive it through here. Make an instance, restore a state or set values, prepare it at
// a rate, play buffers with parameter changes at given samples, and read what a host would read.
class OfflinePlayer
{
public:
    // How a host runs the instance: its rate, the largest block it hands over, a mono or stereo input,
    // and whether it renders offline (builds a new room in the block that asks for it) or live (the
    // loader thread builds it while the audio plays on).
    // The tempo is what the host's play head gives for every block (a pre-delay in time with the song
    // follows it); none is a host that gives no tempo.
    struct Setup
    {
        double sampleRate = 48000.0;
        int blockSize = 512;
        int inputChannels = 2;
        bool offline = true;
        std::optional<double> tempo;
    };

    // A parameter moved to `value` (in its own units: dB, %, ms, room index) before the sample `sample`
    // of a play.
    struct Change
    {
        int sample;
        const char* id;
        float value;
    };

    OfflinePlayer() = default;
    explicit OfflinePlayer (const Setup& setupToUse) { prepare (setupToUse); }

    QuorlAudioProcessor& getProcessor() noexcept { return processor; }
    const QuorlAudioProcessor& getProcessor() const noexcept { return processor; }

    // Sets a parameter in its own units, as a host's automation would. Any time.
    void set (const juce::String& id, float value) { setParameter (processor, id, value); }
    float get (const juce::String& id) const { return getParameter (processor, id); }
    void restoreState (const juce::MemoryBlock& state);
    juce::MemoryBlock saveState();

    // Lays out the buses, then prepares as a host does.
    void prepare (const Setup& setupToUse);
    void release() { processor.releaseResources(); }
    const Setup& getSetup() const noexcept { return setup; }

    // Plays one block in place: input in, output out (stereo).
    void play (juce::AudioBuffer<float>& block);

    // Plays `input` followed by `extraSamples` of silence in blocks of the prepared size, each change
    // applied at its sample (a block is cut short there), and returns the stereo output.
    juce::AudioBuffer<float> play (const juce::AudioBuffer<float>& input, int extraSamples = 0,
                                   std::vector<Change> changes = {});

private:
    // A host's transport, playing from the first block at the setup's tempo.
    struct PlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override;
        std::optional<double> bpm;
        juce::int64 samplesPlayed = 0;
    };

    QuorlAudioProcessor processor;
    Setup setup;
    PlayHead playHead;
};

// Seeded white noise in [-amplitude, amplitude), the test signal everything here plays.
juce::AudioBuffer<float> makeNoise (int numChannels, int numSamples, juce::int64 seed, float amplitude = 0.5f);
} // namespace quorl
