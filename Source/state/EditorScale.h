#pragma once

#include <atomic>
#include <juce_core/juce_core.h>

namespace quorl
{
// The editor's size as a scale of its 800 x 600 layout. The processor keeps it, so that a window
// opens at the size it last had and the size is saved with the project (a state without one opens at 100 %).
class EditorScale
{
public:
    static constexpr int designWidth = 800;
    static constexpr int designHeight = 600;
    static constexpr float minimum = 0.75f;
    static constexpr float maximum = 2.0f;
    static constexpr float standard = 1.0f;

    float get() const noexcept { return scale.load(); }
    // Any thread. Limited to the editor's range; anything that is not a positive number gives 100 %.
    void set (double newScale) noexcept;

private:
    std::atomic<float> scale{ standard };
};
} // namespace quorl
