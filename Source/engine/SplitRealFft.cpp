#include "engine/SplitRealFft.h"

#include "engine/AlignedMemory.h"
#include "engine/SharedPerSize.h"
#include <algorithm>
#include <cmath>

namespace quorl
{
SplitRealFft::SplitRealFft (int sizeToUse)
    : size (sizeToUse), pieceSize (sizeToUse / numPieces),
      pieceStride ((int) AlignedFloats::alignedSize (2 * ((size_t) sizeToUse / numPieces / 2 + 1))),
      pieceFft (RealFft::forSize (sizeToUse / numPieces)), twiddles (2 * (size_t) pieceSize)
{
    for (int k = 0; k < pieceSize; ++k)
    {
        const double angle = -2.0 * 3.14159265358979323846 * k / size;
        twiddles[2 * (size_t) k] = (float) std::cos (angle);
        twiddles[2 * (size_t) k + 1] = (float) std::sin (angle);
    }
}

const SplitRealFft& SplitRealFft::forSize (int size)
{
    return sharedPerSize<SplitRealFft> (size,
                                        [] (int n) { return std::unique_ptr<SplitRealFft> (new SplitRealFft (n)); });
}

void SplitRealFft::forwardPiece (const float* time, int piece, float* pieceSpectra, float* scratch) const noexcept
{
    for (int j = 0; j < pieceSize; ++j)
        scratch[j] = time[numPieces * j + piece];
    pieceFft.forward (scratch, pieceSpectra + (size_t) piece * (size_t) pieceStride);
}

void SplitRealFft::combine (const float* pieceSpectra, float* spectrum, int slice, int numSlices) const noexcept
{
    // X[k] = the sum over r of W^(r k) X_r[k mod L], with W = exp (-2 pi i / size) and L the piece
    // size; bins k and k + L use the same four bins of the pieces, W^(r L) being (-i)^r. A real
    // sequence's spectrum above its middle mirrors the bins below it, so the bins from L / 2 up take
    // the pieces' bins L - k, conjugated.
    const float* __restrict x0 = pieceSpectra;
    const float* __restrict x1 = x0 + pieceStride;
    const float* __restrict x2 = x1 + pieceStride;
    const float* __restrict x3 = x2 + pieceStride;
    const float* __restrict w = twiddles.data();
    float* __restrict low = spectrum;
    float* __restrict high = spectrum + 2 * (size_t) pieceSize;
    const int half = pieceSize / 2;

    const auto butterfly = [&] (int k, int from, float sign)
    {
        const float w1r = w[2 * k], w1i = w[2 * k + 1];
        const float w2r = w1r * w1r - w1i * w1i, w2i = 2.0f * w1r * w1i;
        const float w3r = w2r * w1r - w2i * w1i, w3i = w2r * w1i + w2i * w1r;
        const float a0r = x0[2 * from], a0i = sign * x0[2 * from + 1];
        const float a1r = x1[2 * from], a1i = sign * x1[2 * from + 1];
        const float a2r = x2[2 * from], a2i = sign * x2[2 * from + 1];
        const float a3r = x3[2 * from], a3i = sign * x3[2 * from + 1];
        const float b1r = w1r * a1r - w1i * a1i, b1i = w1r * a1i + w1i * a1r;
        const float b2r = w2r * a2r - w2i * a2i, b2i = w2r * a2i + w2i * a2r;
        const float b3r = w3r * a3r - w3i * a3i, b3i = w3r * a3i + w3i * a3r;
        const float s02r = a0r + b2r, s02i = a0i + b2i, d02r = a0r - b2r, d02i = a0i - b2i;
        const float s13r = b1r + b3r, s13i = b1i + b3i, d13r = b1r - b3r, d13i = b1i - b3i;
        low[2 * k] = s02r + s13r;
        low[2 * k + 1] = s02i + s13i;
        // d02 - i d13
        high[2 * k] = d02r + d13i;
        high[2 * k + 1] = d02i - d13r;
    };
    const int begin = pieceSize * slice / numSlices, end = pieceSize * (slice + 1) / numSlices;
    for (int k = begin; k < std::min (end, half + 1); ++k)
        butterfly (k, k, 1.0f);
    for (int k = std::max (begin, half + 1); k < end; ++k)
        butterfly (k, pieceSize - k, -1.0f);

    // The last bin, k = 2 L: the twiddles of bin 0, with signs (-1)^r.
    if (slice == numSlices - 1)
    {
        high[2 * pieceSize] = (x0[0] + x2[0]) - (x1[0] + x3[0]);
        high[2 * pieceSize + 1] = (x0[1] + x2[1]) - (x1[1] + x3[1]);
    }
}

void SplitRealFft::split (const float* spectrum, float* pieceSpectra, int slice, int numSlices) const noexcept
{
    // Z_r[k] = W^(-r k) times the sum over q of X[k + q L] i^(r q), for k up to L / 2, where the
    // bins above size / 2 mirror those below it; sample 4 j + r of the inverse is then the inverse
    // of Z_r at j.
    float* __restrict z0 = pieceSpectra;
    float* __restrict z1 = z0 + pieceStride;
    float* __restrict z2 = z1 + pieceStride;
    float* __restrict z3 = z2 + pieceStride;
    const float* __restrict w = twiddles.data();
    const float* __restrict x = spectrum;
    const int quarter = pieceSize; // bins from X[k] to X[k + L]

    const int numBins = pieceSize / 2 + 1;
    for (int k = numBins * slice / numSlices; k < numBins * (slice + 1) / numSlices; ++k)
    {
        const float c0r = x[2 * k], c0i = x[2 * k + 1];
        const float c1r = x[2 * (k + quarter)], c1i = x[2 * (k + quarter) + 1];
        const float c2r = x[2 * (2 * quarter - k)], c2i = -x[2 * (2 * quarter - k) + 1];
        const float c3r = x[2 * (quarter - k)], c3i = -x[2 * (quarter - k) + 1];
        const float s02r = c0r + c2r, s02i = c0i + c2i, d02r = c0r - c2r, d02i = c0i - c2i;
        const float s13r = c1r + c3r, s13i = c1i + c3i, d13r = c1r - c3r, d13i = c1i - c3i;
        // Conjugated twiddles.
        const float w1r = w[2 * k], w1i = -w[2 * k + 1];
        const float w2r = w1r * w1r - w1i * w1i, w2i = 2.0f * w1r * w1i;
        const float w3r = w2r * w1r - w2i * w1i, w3i = w2r * w1i + w2i * w1r;

        z0[2 * k] = s02r + s13r;
        z0[2 * k + 1] = s02i + s13i;
        // d02 + i d13
        const float e1r = d02r - d13i, e1i = d02i + d13r;
        z1[2 * k] = w1r * e1r - w1i * e1i;
        z1[2 * k + 1] = w1r * e1i + w1i * e1r;
        const float e2r = s02r - s13r, e2i = s02i - s13i;
        z2[2 * k] = w2r * e2r - w2i * e2i;
        z2[2 * k + 1] = w2r * e2i + w2i * e2r;
        // d02 - i d13
        const float e3r = d02r + d13i, e3i = d02i - d13r;
        z3[2 * k] = w3r * e3r - w3i * e3i;
        z3[2 * k + 1] = w3r * e3i + w3i * e3r;
    }
}

void SplitRealFft::inversePiece (float* pieceSpectra, int piece, float* time) const noexcept
{
    pieceFft.inverse (pieceSpectra + (size_t) piece * (size_t) pieceStride, time);
}
} // namespace quorl
