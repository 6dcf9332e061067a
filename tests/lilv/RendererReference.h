#pragma once

#include <string>
#include <vector>

namespace quorl::test
{
// Stereo audio, one vector per channel.
using StereoAudio = std::vector<std::vector<float>>;

// Writes `audio`, of as many channels as it holds, as a 32-bit float WAV; false when it cannot.
bool writeFloatWav (const std::string& path, const StereoAudio& audio, double sampleRate);

// What quorl-render, the renderer users check their exports against, makes of `input` at `sampleRate`
// with its `options` ("--room", "9", "--set", "reverb=100", ...): written to it as a 32-bit float WAV,
// read back from its 32-bit float output, as long as the input. Empty when the renderer fails.
StereoAudio renderWithQuorlRender (const StereoAudio& input, double sampleRate,
                                   const std::vector<std::string>& options);
} // namespace quorl::test
