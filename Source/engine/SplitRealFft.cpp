#include "engine/SplitRealFft.h"

#include <cmath>
#include <map>
#include <memory>
#include <mutex>

namespace quorl
{
namespace
{
struct Complex
{
    float re, im;
};

Complex operator+ (Complex a, Complex b) noexcept
{
    return { a.re + b.re, a.im + b.im };
}
Complex operator- (Complex a, Complex b) noexcept
{
    return { a.re - b.re, a.im - b.im };
}
Complex operator* (Complex a, Complex b) noexcept
{
    return { a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re };
}
Complex conj (Complex a) noexcept
{
    return { a.re, -a.im };
}
Complex timesI (Complex a) noexcept
{
    return { -a.im, a.re };
}

Complex bin (const float* spectrum, int k) noexcept
{
    return { spectrum[2 * k], spectrum[2 * k + 1] };
}
void setBin (float* spectrum, int k, Complex value) noexcept
{
    spectrum[2 * k] = value.re;
    spectrum[2 * k + 1] = value.im;
}

size_t alignedSize (size_t numFloats)
{
    return (numFloats + 15) / 16 * 16;
}
} // namespace

SplitRealFft::SplitRealFft (int sizeToUse)
    : size (sizeToUse), pieceSize (sizeToUse / numPieces),
      pieceStride ((int) alignedSize (2 * ((size_t) sizeToUse / numPieces / 2 + 1))),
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
    static std::mutex mutex;
    static std::map<int, std::unique_ptr<SplitRealFft>> transforms;

    const std::lock_guard<std::mutex> lock (mutex);
    auto& transform = transforms[size];
    if (transform == nullptr)
        transform.reset (new SplitRealFft (size));
    return *transform;
}

void SplitRealFft::forwardPiece (const float* time, int piece, float* pieceSpectra, float* scratch) const noexcept
{
    for (int j = 0; j < pieceSize; ++j)
        scratch[j] = time[numPieces * j + piece];
    pieceFft.forward (scratch, pieceSpectra + (size_t) piece * (size_t) pieceStride);
}

void SplitRealFft::combine (const float* pieceSpectra, float* spectrum) const noexcept
{
    // X[k] = sum over r of W^(r k) X_r[k mod L], with W = exp (-2 pi i / size) and L the piece size.
    // Bins k and k + L come from the same four bins of the pieces, W^(r L) being (-i)^r.
    const float* x[numPieces];
    for (int r = 0; r < numPieces; ++r)
        x[r] = pieceSpectra + (size_t) r * (size_t) pieceStride;
    const int half = pieceSize / 2;

    for (int k = 0; k < pieceSize; ++k)
    {
        // A real sequence's spectrum above its middle mirrors the bins below it.
        const bool mirrored = k > half;
        const auto pieceBin = [&] (int r) { return mirrored ? conj (bin (x[r], pieceSize - k)) : bin (x[r], k); };
        const Complex w1 = bin (twiddles.data(), k);
        const Complex w2 = w1 * w1;
        const Complex w3 = w2 * w1;
        const Complex b0 = pieceBin (0), b1 = w1 * pieceBin (1), b2 = w2 * pieceBin (2), b3 = w3 * pieceBin (3);
        const Complex sum02 = b0 + b2, difference02 = b0 - b2, sum13 = b1 + b3, difference13 = b1 - b3;
        setBin (spectrum, k, sum02 + sum13);
        setBin (spectrum, k + pieceSize, difference02 - timesI (difference13));
    }
    // The last bin, k = 2 L: the twiddles of bin 0, with signs (-1)^r.
    const Complex b0 = bin (x[0], 0), b1 = bin (x[1], 0), b2 = bin (x[2], 0), b3 = bin (x[3], 0);
    setBin (spectrum, 2 * pieceSize, (b0 + b2) - (b1 + b3));
}

void SplitRealFft::split (const float* spectrum, float* pieceSpectra) const noexcept
{
    // Z_r[k] = W^(-r k) times the sum over q of X[k + q L] i^(r q), for k up to L / 2, where the
    // bins above size / 2 mirror those below it; sample 4 j + r of the inverse is then the inverse
    // of Z_r at j.
    float* z[numPieces];
    for (int r = 0; r < numPieces; ++r)
        z[r] = pieceSpectra + (size_t) r * (size_t) pieceStride;

    for (int k = 0; k <= pieceSize / 2; ++k)
    {
        const Complex c0 = bin (spectrum, k);
        const Complex c1 = bin (spectrum, k + pieceSize);
        const Complex c2 = conj (bin (spectrum, 2 * pieceSize - k));
        const Complex c3 = conj (bin (spectrum, pieceSize - k));
        const Complex sum02 = c0 + c2, difference02 = c0 - c2, sum13 = c1 + c3, difference13 = c1 - c3;

        const Complex w1 = conj (bin (twiddles.data(), k));
        const Complex w2 = w1 * w1;
        const Complex w3 = w2 * w1;
        setBin (z[0], k, sum02 + sum13);
        setBin (z[1], k, w1 * (difference02 + timesI (difference13)));
        setBin (z[2], k, w2 * (sum02 - sum13));
        setBin (z[3], k, w3 * (difference02 - timesI (difference13)));
    }
}

void SplitRealFft::inversePiece (float* pieceSpectra, int piece, float* time) const noexcept
{
    pieceFft.inverse (pieceSpectra + (size_t) piece * (size_t) pieceStride, time);
}
} // namespace quorl
