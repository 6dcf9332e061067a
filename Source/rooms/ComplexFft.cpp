/*
 * An in-place radix-2 FFT on double-precision complex values. The constructor computes the
 * twiddles and the bit-reversal table for one length, 2^order. transform() reorders the data by
 * that table, then runs the butterfly passes over it; inverse() adds the scaling that transform()
 * leaves out.
 */
#include "rooms/ComplexFft.h"

#include <cmath>
#include <utility>

namespace quorl
{
ComplexFft::ComplexFft (int order) : twiddles ((size_t) 1 << order), bitReversed ((size_t) 1 << order)
{
    const auto n = (size_t) 1 << order;
    // The twiddles of each stage sit side by side (stage of half-size h at offset h), so that every
    // butterfly pass reads them in order.
    for (size_t half = 1; half < n; half *= 2)
        for (size_t k = 0; k < half; ++k)
            twiddles[half + k] = std::polar (1.0, -M_PI * (double) k / (double) half);
    for (size_t i = 0; i < n; ++i)
    {
        size_t reversed = 0;
        // Mirrors the low `order` bits: with order 3, 1 (001) becomes 4 (100) and 6 (110) becomes
        // 3 (011).
        for (int bit = 0; bit < order; ++bit)
            if (i & ((size_t) 1 << bit))
                reversed |= (size_t) 1 << (order - 1 - bit);
        bitReversed[i] = (int) reversed;
    }
}

// `data` must hold exactly 2^order values: its size, not the tables', bounds the loops. With
// `inverse` set, the result is still n times too large.
void ComplexFft::transform (std::vector<std::complex<double>>& data, bool inverse) const
{
    const auto n = data.size();
    // Each pair is swapped once, from its lower index; a second swap would undo the first.
    for (size_t i = 0; i < n; ++i)
        if ((size_t) bitReversed[i] > i)
            std::swap (data[i], data[(size_t) bitReversed[i]]);

    // The inverse transform conjugates before and after instead of using conjugate twiddles.
    if (inverse)
        for (auto& x : data)
            x = std::conj (x);

    auto* d = data.data();
    for (size_t half = 1; half < n; half *= 2)
    {
        const auto* w = twiddles.data() + half;
        for (size_t start = 0; start < n; start += 2 * half)
        {
            auto* a = d + start;
            auto* b = a + half;
            for (size_t k = 0; k < half; ++k)
            {
                const auto br = b[k].real() * w[k].real() - b[k].imag() * w[k].imag();
                const auto bi = b[k].real() * w[k].imag() + b[k].imag() * w[k].real();
                // Copied first, since a[k] is overwritten before b[k] needs its old value.
                const auto ar = a[k].real(), ai = a[k].imag();
                a[k] = { ar + br, ai + bi };
                b[k] = { ar - br, ai - bi };
            }
        }
    }

    if (inverse)
        for (auto& x : data)
            x = std::conj (x);
}

void ComplexFft::inverse (std::vector<std::complex<double>>& data) const
{
    transform (data, true);
    const auto scale = 1.0 / (double) data.size();
    for (auto& x : data)
        x *= scale;
}
} // namespace quorl
