#pragma once

#include <complex>
#include <vector>

namespace quorl::assets
{
/** An in-place radix-2 FFT of our own, so the generator needs no DSP library and its output stays the
    same everywhere it builds. */
class Fft
{
public:
    explicit Fft (int order);

    int size() const { return (int) twiddles.size(); }

    void forward (std::vector<std::complex<double>>& data) const { transform (data, false); }
    /** Inverse transform including the 1/N scaling. */
    void inverse (std::vector<std::complex<double>>& data) const;

private:
    void transform (std::vector<std::complex<double>>& data, bool inverse) const;

    std::vector<std::complex<double>> twiddles;
    std::vector<int> bitReversed;
};
} // namespace quorl::assets
