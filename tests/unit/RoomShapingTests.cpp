// The shaping steps after "length", each against the same step done here directly on the response.
#include "rooms/ResponseCharacter.h"
#include "rooms/RoomShaping.h"
#include <soxr.h>
#include <gtest/gtest.h>

namespace
{
constexpr double rate = 48000.0;

// A room of decaying noise: `gapSeconds` of silence, then noise that falls 60 dB in `decaySeconds`, the
// highs (above about 3 kHz) `highsFaster` times as fast as the rest, over `seconds` in all.
juce::AudioBuffer<float> decayingNoise (double seconds, double decaySeconds, double gapSeconds = 0.01,
                                        double highsFaster = 2.0)
{
    const int frames = (int) (seconds * rate), channels = 2;
    juce::AudioBuffer<float> ir (channels, frames);
    ir.clear();
    juce::Random random (7);
    const double lowPass = 1.0 - std::exp (-juce::MathConstants<double>::twoPi * 3000.0 / rate);
    for (int c = 0; c < channels; ++c)
    {
        double low = 0.0;
        for (int i = (int) (gapSeconds * rate); i < frames; ++i)
        {
            const double t = i / rate - gapSeconds;
            const double x = random.nextFloat() * 2.0 - 1.0;
            low += lowPass * (x - low);
            const double high = x - low;
            ir.setSample (c, i, (float) (low * std::pow (10.0, -3.0 * t / decaySeconds) +
                                         high * std::pow (10.0, -3.0 * highsFaster * t / decaySeconds)));
        }
    }
    return ir;
}

double largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    EXPECT_EQ (a.getNumChannels(), b.getNumChannels());
    EXPECT_EQ (a.getNumSamples(), b.getNumSamples());
    double largest = 0.0;
    for (int c = 0; c < juce::jmin (a.getNumChannels(), b.getNumChannels()); ++c)
        for (int i = 0; i < juce::jmin (a.getNumSamples(), b.getNumSamples()); ++i)
            largest = std::max (largest, std::abs ((double) a.getSample (c, i) - (double) b.getSample (c, i)));
    return largest;
}

// The response's bands, split here in double precision: each split's low-pass (a Butterworth biquad
// run forward, then backward) takes its share of what the bands below left, the top band the rest.
std::vector<std::vector<std::vector<double>>> bandsOf (const juce::AudioBuffer<float>& ir)
{
    const double splits[] = { 250.0, 1000.0, 4000.0 };
    const int frames = ir.getNumSamples();
    std::vector<std::vector<std::vector<double>>> bands (
        4, std::vector<std::vector<double>> ((size_t) ir.getNumChannels(), std::vector<double> ((size_t) frames)));
    for (int c = 0; c < ir.getNumChannels(); ++c)
    {
        std::vector<double> rest ((size_t) frames);
        for (int i = 0; i < frames; ++i)
            rest[(size_t) i] = ir.getSample (c, i);
        for (int b = 0; b < 3; ++b)
        {
            const double w = juce::MathConstants<double>::twoPi * splits[b] / rate;
            const double q = std::sqrt (0.5), alpha = std::sin (w) / (2.0 * q), a0 = 1.0 + alpha;
            const double b0 = (1.0 - std::cos (w)) / 2.0 / a0, b1 = (1.0 - std::cos (w)) / a0, b2 = b0;
            const double a1 = -2.0 * std::cos (w) / a0, a2 = (1.0 - alpha) / a0;
            // Direct form I, forward and then backward.
            auto filter = [&] (const std::vector<double>& in, bool backward)
            {
                std::vector<double> out (in.size());
                double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
                for (int k = 0; k < frames; ++k)
                {
                    const auto i = (size_t) (backward ? frames - 1 - k : k);
                    const double y = b0 * in[i] + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
                    x2 = x1, x1 = in[i], y2 = y1, y1 = y;
                    out[i] = y;
                }
                return out;
            };
            const auto low = filter (filter (rest, false), true);
            for (int i = 0; i < frames; ++i)
            {
                bands[(size_t) b][(size_t) c][(size_t) i] = low[(size_t) i];
                rest[(size_t) i] -= low[(size_t) i];
            }
        }
        bands[3][(size_t) c] = rest;
    }
    return bands;
}

// "decay" and "damping" as described: each band's envelope tilted from the response's first sample,
// its decay time scaled by decay * 2^(-damping * weight), its gain held where its floor would come
// within 70 dB of the response's peak (and at most 60 dB).
juce::AudioBuffer<float> tiltedHere (const juce::AudioBuffer<float>& ir, float decay, float damping)
{
    const auto measured = quorl::measureBandDecays (ir, rate);
    const auto bands = bandsOf (ir);
    juce::AudioBuffer<float> out (ir.getNumChannels(), ir.getNumSamples());
    for (int c = 0; c < ir.getNumChannels(); ++c)
        for (int i = 0; i < ir.getNumSamples(); ++i)
        {
            double sum = 0.0;
            for (int b = 0; b < 4; ++b)
            {
                const double scale = decay * std::pow (2.0, -(double) damping * b / 3.0);
                const double dbPerSecond = -60.0 / measured[(size_t) b].seconds * (1.0 / scale - 1.0);
                const double cap = juce::jlimit (0.0, 60.0, -70.0 - measured[(size_t) b].floorDb);
                sum += bands[(size_t) b][(size_t) c][(size_t) i] *
                       std::pow (10.0, std::min (dbPerSecond * i / rate, cap) / 20.0);
            }
            out.setSample (c, i, (float) sum);
        }
    return out;
}

// The band's decay time, as the tilt measures it.
double bandSeconds (const juce::AudioBuffer<float>& ir, int band)
{
    return quorl::measureBandDecays (ir, rate)[(size_t) band].seconds;
}
} // namespace

TEST (RoomShaping, StartCutsTheResponsesBeginningAndFadesInWhatIsLeft)
{
    const auto room = decayingNoise (0.5, 0.3, 0.0);
    struct Case
    {
        float startMs;
        int cut;
    };
    // 2 ms of fade at 48 kHz: 96 frames. The cut never takes more than 90 % of the response.
    for (const auto& c : { Case{ 0.0f, 0 }, Case{ 0.01f, 0 }, Case{ 1.0f, 48 }, Case{ 120.0f, 5760 },
                           Case{ 500.0f, 21600 } })
    {
        SCOPED_TRACE (c.startMs);
        auto shaped = room;
        quorl::cutResponseStart (shaped, rate, c.startMs);
        EXPECT_EQ (quorl::startCutFrames (room.getNumSamples(), rate, c.startMs), c.cut);

        juce::AudioBuffer<float> expected (room.getNumChannels(), room.getNumSamples() - c.cut);
        for (int ch = 0; ch < room.getNumChannels(); ++ch)
            for (int i = 0; i < expected.getNumSamples(); ++i)
            {
                const double fade = c.cut == 0 || i >= 96 ? 1.0 : 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * (i + 1) / 97.0);
                expected.setSample (ch, i, (float) (room.getSample (ch, i + c.cut) * fade));
            }
        EXPECT_LE (largestDifference (shaped, expected), 1.0e-7);
    }
}

TEST (RoomShaping, ReversePlaysTheResponseBackwards)
{
    const auto room = decayingNoise (0.2, 0.1);
    auto shaped = room;
    quorl::reverseResponse (shaped);
    for (int c = 0; c < room.getNumChannels(); ++c)
        for (int i = 0; i < room.getNumSamples(); ++i)
            ASSERT_EQ (shaped.getSample (c, i), room.getSample (c, room.getNumSamples() - 1 - i)) << c << " " << i;
}

TEST (RoomShaping, SizeResamplesTheResponseInTime)
{
    // An impulse 10 ms in, then the room: a bigger room's first reflection comes later, and it rings longer.
    auto room = decayingNoise (1.0, 0.4, 0.05);
    for (int c = 0; c < room.getNumChannels(); ++c)
        room.setSample (c, 480, 1.0f);

    for (const float size : { 0.5f, 0.8f, 1.5f, 2.0f })
    {
        SCOPED_TRACE (size);
        const auto shaped = quorl::scaleResponseInTime (room, size);
        const int frames = (int) std::ceil (room.getNumSamples() * (double) size);
        ASSERT_EQ (shaped.getNumSamples(), frames);
        EXPECT_EQ (quorl::scaledFrames (room.getNumSamples(), size), frames);

        // libsoxr at its high quality, over the whole response, as a user's room is brought to a rate.
        juce::AudioBuffer<float> expected (room.getNumChannels(), frames);
        expected.clear();
        const auto io = soxr_io_spec (SOXR_FLOAT32_S, SOXR_FLOAT32_S);
        const auto quality = soxr_quality_spec (SOXR_HQ, 0);
        size_t done = 0;
        ASSERT_EQ (soxr_oneshot (rate, rate * size, (unsigned) room.getNumChannels(),
                                 (soxr_in_t) room.getArrayOfReadPointers(), (size_t) room.getNumSamples(), nullptr,
                                 (soxr_out_t) expected.getArrayOfWritePointers(), (size_t) frames, &done, &io,
                                 &quality, nullptr),
                   nullptr);
        EXPECT_LE (largestDifference (shaped, expected), 1.0e-6);

        // The impulse moves to size times its time, and the decay is size times as long.
        int loudest = 0;
        for (int i = 0; i < (int) (0.04 * rate * size); ++i)
            if (std::abs (shaped.getSample (0, i)) > std::abs (shaped.getSample (0, loudest)))
                loudest = i;
        EXPECT_NEAR (loudest, 480.0 * size, 1.0);
        const double before = quorl::measureResponseCharacter (room, rate).decaySeconds;
        EXPECT_NEAR (quorl::measureResponseCharacter (shaped, rate).decaySeconds / before, size, 0.08 * size);
    }
}

TEST (RoomShaping, DecayAndDampingTiltEachBandsEnvelope)
{
    // Long enough to fall to nothing: lengthening may lift the tail by its full 60 dB.
    const auto deep = decayingNoise (3.0, 0.6);
    // Ends 60 dB down: 10 dB of lift at most, before the floor comes within 70 dB of the peak.
    const auto shallow = decayingNoise (0.6, 0.6);
    struct Case
    {
        const char* what;
        const juce::AudioBuffer<float>& room;
        float decay, damping;
    };
    const Case cases[] = {
        { "shorter", deep, 0.25f, 0.0f }, { "half", deep, 0.5f, 0.0f },          { "longer", deep, 2.0f, 0.0f },
        { "darker", deep, 1.0f, 1.0f },   { "brighter", deep, 1.0f, -1.0f },     { "both", deep, 1.5f, 0.5f },
        { "lifted to the floor", shallow, 2.0f, -1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto shaped = c.room;
        quorl::tiltResponseDecay (shaped, rate, c.decay, c.damping);
        const auto expected = tiltedHere (c.room, c.decay, c.damping);
        EXPECT_LE (largestDifference (shaped, expected), 2.0e-5 * expected.getMagnitude (0, expected.getNumSamples()));
    }

    // Measured: each band's decay time scales as asked, the lowest by "decay" alone, the highest by
    // "damping" too (on a room whose bands all decay alike: a band that holds two rates, as the top one
    // of a room with faster highs, bends where the slower takes over, and its T30 follows that bend).
    const auto even = decayingNoise (3.0, 0.6, 0.01, 1.0);
    for (const auto& [decay, damping] : { std::pair{ 0.5f, 0.0f }, std::pair{ 2.0f, 0.0f }, std::pair{ 1.0f, 1.0f },
                                          std::pair{ 1.0f, -1.0f } })
    {
        SCOPED_TRACE (juce::String (decay) + " " + juce::String (damping));
        auto shaped = even;
        quorl::tiltResponseDecay (shaped, rate, decay, damping);
        for (const int band : { 0, 3 })
        {
            // The lowest band's measure is the least sure (its noise has the fewest cycles in the fit: it
            // reads this room's 0.6 s as 0.57 s, and the tilt follows what it reads), and it hears a
            // little of the band above it, which damping moves.
            const double tolerance = band == 0 ? 0.3 : 0.08;
            EXPECT_NEAR (bandSeconds (shaped, band) / bandSeconds (even, band),
                         decay * std::pow (2.0, -(double) damping * band / 3.0), tolerance)
                << "band " << band;
        }
    }

    // Each band's floor stays 70 dB under the peak, whatever is asked.
    auto lifted = shallow;
    quorl::tiltResponseDecay (lifted, rate, 2.0f, -1.0f);
    for (const auto& band : quorl::measureBandDecays (lifted, rate))
        EXPECT_LT (band.floorDb, -69.5);
}
