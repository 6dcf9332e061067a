#include "engine/ConvolutionEngine.h"

namespace quorl
{
std::unique_ptr<ConvolutionEngine> createConvolutionEngine (juce::AudioBuffer<float>&& shapedImpulseResponse,
                                                            const juce::dsp::ProcessSpec& spec)
{
    auto engine = std::make_unique<ConvolutionEngine>();
    engine->prepare (spec);
    // The processing rate stands in for the file's own rate: rooms are never resampled.
    engine->loadImpulseResponse (std::move (shapedImpulseResponse),
                                 spec.sampleRate,
                                 juce::dsp::Convolution::Stereo::yes,
                                 juce::dsp::Convolution::Trim::no,
                                 juce::dsp::Convolution::Normalise::yes);
    return engine;
}
} // namespace quorl
