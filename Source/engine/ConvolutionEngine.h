#pragma once

#include "engine/PartitionedConvolver.h"

namespace quorl
{
// Every engine of the plug-in is made here, so how engines are made is decided in one place.

// The spectra of `shapedImpulseResponse`, which plays at the processing rate and is normalised by the
// engine; empty when there is not enough memory to build them.
std::shared_ptr<const ResponseSpectra> createResponseSpectra (const juce::AudioBuffer<float>& shapedImpulseResponse);

// An engine playing `spectra` at `schedulePhase`; empty for no spectra, or when there is not enough
// memory for the engine's own state.
std::unique_ptr<PartitionedConvolver> createConvolutionEngine (std::shared_ptr<const ResponseSpectra> spectra,
                                                               int schedulePhase);

// An engine with spectra of its own, for tools and benchmarks that build one engine for one response.
std::unique_ptr<PartitionedConvolver> createConvolutionEngine (juce::AudioBuffer<float>&& shapedImpulseResponse,
                                                               int schedulePhase);
} // namespace quorl
