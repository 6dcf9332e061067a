#pragma once

#include "engine/PartitionedConvolver.h"

namespace quorl
{
// The convolution engine that plays a room. Every engine of the plug-in is created here, so how
// engines are made and configured is decided in one place.
using ConvolutionEngine = PartitionedConvolver;

// A prepared engine holding `shapedImpulseResponse`, which plays at the processing rate and is
// normalised by the engine; empty when there is not enough memory to build it.
std::unique_ptr<ConvolutionEngine> createConvolutionEngine (juce::AudioBuffer<float>&& shapedImpulseResponse,
                                                            const juce::dsp::ProcessSpec& spec);
} // namespace quorl
