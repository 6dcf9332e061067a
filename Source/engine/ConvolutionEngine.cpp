#include "engine/ConvolutionEngine.h"

namespace quorl
{
std::unique_ptr<ConvolutionEngine> createConvolutionEngine (juce::AudioBuffer<float>&& shapedImpulseResponse,
                                                            const juce::dsp::ProcessSpec& spec)
{
    auto engine = std::make_unique<ConvolutionEngine>();
    // The processing rate stands in for the file's own rate: rooms are never resampled.
    engine->loadImpulseResponse (std::move (shapedImpulseResponse),
                                 spec.sampleRate,
                                 juce::dsp::Convolution::Stereo::yes,
                                 juce::dsp::Convolution::Trim::no,
                                 juce::dsp::Convolution::Normalise::yes);
    // Preparing after the load installs the impulse response now, on this thread: the engine plays
    // its room from its first block instead of a placeholder faded over in the background.
    engine->prepare (spec);
    return engine;
}
} // namespace quorl
