#pragma once

#include "engine/RealFft.h"
#include <vector>

namespace quorl
{
// A real transform of `size` points done as four transforms of a quarter of the size (one per
// residue of the sample index modulo four) and a pass that combines their spectra, or for the
// inverse a pass that splits a spectrum and four inverse quarter transforms. Each piece can run in
// a call of its own, so a large transform's work can be spread over several blocks. Results equal
// RealFft's of the full size up to rounding; the inverse is scaled up by `size` in the same way.
class SplitRealFft
{
public:
    static constexpr int numPieces = 4;

    // Makes the quarter-size plans and the twiddles on first use, one caller at a time: never call
    // this on the audio thread.
    static const SplitRealFft& forSize (int size);

    int getSize() const noexcept { return size; }
    int getPieceSize() const noexcept { return pieceSize; }
    // Floats from one piece's spectrum to the next, kept aligned for the transforms.
    int getPieceStride() const noexcept { return pieceStride; }

    // Arrays are AlignedFloats, or parts of one starting a multiple of 16 floats in; `pieceSpectra`
    // holds numPieces spectra getPieceStride() floats apart.

    // Transforms the samples time[4 j + piece] into the piece's spectrum. `scratch` holds
    // getPieceSize() floats.
    void forwardPiece (const float* time, int piece, float* pieceSpectra, float* scratch) const noexcept;
    // The size / 2 + 1 bins of the full transform, from all four pieces' spectra. The work can be cut
    // into `numSlices` calls, each doing its `slice`, in any order.
    void combine (const float* pieceSpectra, float* spectrum, int slice = 0, int numSlices = 1) const noexcept;

    // Splits size / 2 + 1 bins into the spectra of the four residues' samples, in slices as above.
    void split (const float* spectrum, float* pieceSpectra, int slice = 0, int numSlices = 1) const noexcept;
    // The piece's samples, time[j] standing for the full inverse's sample 4 j + piece; the piece's
    // spectrum is overwritten.
    void inversePiece (float* pieceSpectra, int piece, float* time) const noexcept;

    SplitRealFft (const SplitRealFft&) = delete;
    SplitRealFft& operator= (const SplitRealFft&) = delete;

private:
    explicit SplitRealFft (int sizeToUse);

    int size, pieceSize, pieceStride;
    const RealFft& pieceFft;
    // exp (-2 pi i k / size) for k below the piece size, interleaved (re, im).
    std::vector<float> twiddles;
};
} // namespace quorl
