#pragma once

#include <complex>
#include <vector>

namespace quorl
{
/** An in-place radix-2 complex FFT in double precision, for analysing and synthesising whole responses:
    our own, so that the asset generator's rooms come out the same everywhere it builds. */
class ComplexFft
{
public:
    explicit ComplexFft (int order);

    int size() const { return (int) twiddles.size(); }

    void forward (std::vector<std::complex<double>>& data) const { transform (data, false); }
    /** Inverse transform including the 1/N scaling. */
    void inverse (std::vector<std::complex<double>>& data) const;

private:
    void transform (std::vector<std::complex<double>>& data, bool inverse) const;

    std::vector<std::complex<double>> twiddles;
    std::vector<int> bitReversed;
};
} // namespace quorl
