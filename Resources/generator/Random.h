#pragma once

#include <cmath>
#include <cstdint>

namespace quorl::assets
{
// A small generator of our own (SplitMix64) so that every build writes the same bytes, whatever the
// standard library's distributions do.
class Random
{
public:
    explicit Random (std::uint64_t seed) : state (seed) {}

    std::uint64_t nextBits()
    {
        auto z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }

    /** Uniform in [0, 1). */
    double uniform() { return double (nextBits() >> 11) * (1.0 / 9007199254740992.0); }

    /** Uniform in [lo, hi). */
    double between (double lo, double hi) { return lo + (hi - lo) * uniform(); }

    double gaussian()
    {
        // Box-Muller gives two independent values; the second is kept for the next call.
        if (hasSpare)
        {
            hasSpare = false;
            return spare;
        }
        const auto radius = std::sqrt (-2.0 * std::log (1.0 - uniform()));
        const auto angle = 6.283185307179586 * uniform();
        spare = radius * std::sin (angle);
        hasSpare = true;
        return radius * std::cos (angle);
    }

private:
    std::uint64_t state;
    double spare = 0.0;
    bool hasSpare = false;
};
} // namespace quorl::assets
