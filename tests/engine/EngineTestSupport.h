// What the engine's tests share: a seeded random source that is the same on every standard
// library, bit-for-bit comparisons of samples and of the chain's whole state, and programmes of
// test audio, hostile values included.
#pragma once

#include "engine/ChainState.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace EngineTest
{
/** std::mt19937's sequence is fixed by the standard, and the mappings below are our own, so a
    seed gives the same numbers everywhere. */
class Random
{
public:
    explicit Random (uint32_t seed)
        : engine (seed)
    {
    }

    /** Uniform in [0, 1), on a grid of 2^-24. */
    float nextFloat() noexcept { return (float) (engine() >> 8) * (1.0f / 16777216.0f); }

    /** Uniform in [0, n). */
    int nextInt (int n) noexcept { return (int) (engine() % (uint32_t) n); }

    bool nextBool() noexcept { return (engine() & 1u) != 0; }

private:
    std::mt19937 engine;
};

inline bool sameBits (float a, float b) noexcept { return std::memcmp (&a, &b, sizeof (float)) == 0; }
inline bool sameBits (double a, double b) noexcept { return std::memcmp (&a, &b, sizeof (double)) == 0; }

/** Index of the first sample whose bits differ, or -1. */
inline long firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (! sameBits (a[i], b[i]))
            return (long) i;

    return a.size() == b.size() ? -1 : (long) std::min (a.size(), b.size());
}

inline bool sameChannel (const ToneChannel& a, const ToneChannel& b) noexcept
{
    static_assert (sizeof (ToneChannel) == 37 * sizeof (double), "ToneChannel is expected to be plain doubles");
    return std::memcmp (&a, &b, sizeof (ToneChannel)) == 0;
}

/** Every field that can still reach the sound. The step size counts only while a ramp runs: a
    ramp at rest returns its target, and the next ramp computes a step of its own. */
inline bool sameRamp (const LinearSmoother& a, const LinearSmoother& b) noexcept
{
    return sameBits (a.getCurrentValue(), b.getCurrentValue()) && sameBits (a.getTargetValue(), b.getTargetValue())
           && a.getRemainingSteps() == b.getRemainingSteps() && a.getRampLength() == b.getRampLength()
           && (! a.isRamping() || sameBits (a.getStepSize(), b.getStepSize()));
}

/** Where two states differ, bit for bit ("" when they are the same): every filter coefficient
    and memory, the three ramps, the DC pole and the sample rate. */
inline std::string stateDifference (const ChainState& a, const ChainState& b)
{
    std::string d;

    for (int ch = 0; ch < 2; ++ch)
        if (! sameChannel (a.tone[ch], b.tone[ch]))
            d += " tone[" + std::to_string (ch) + "]";

    if (! sameRamp (a.inputSmoother, b.inputSmoother))
        d += " inputSmoother";

    if (! sameRamp (a.driveSmoother, b.driveSmoother))
        d += " driveSmoother";

    if (! sameRamp (a.outputGainSmoother, b.outputGainSmoother))
        d += " outputGainSmoother";

    if (! sameBits (a.dcCoefficient, b.dcCoefficient))
        d += " dcCoefficient";

    if (! sameBits (a.currentSampleRate, b.currentSampleRate))
        d += " currentSampleRate";

    return d;
}

inline std::string describe (const BlockPeaks& p)
{
    std::ostringstream s;
    s.precision (9);
    s << "{ input " << p.input << ", output " << p.output << " }";
    return s.str();
}

inline bool samePeaks (const BlockPeaks& a, const BlockPeaks& b) noexcept
{
    return sameBits (a.input, b.input) && sameBits (a.output, b.output);
}

//==============================================================================
/** A deterministic programme that changes character every few thousand frames: music-like
    tones with noise, digital silence with both signs of zero, full-scale square bursts that
    drive the clipper, very quiet noise down in the denormal range, a decaying burst, and (when
    asked) hostile values: NaN, infinities, huge values, denormals and signed zeros among
    ordinary audio. */
class Programme
{
public:
    explicit Programme (uint32_t seed, bool includeHostileValues = false)
        : random (seed)
        , hostile (includeHostileValues)
    {
    }

    /** The next sample of a channel; call for channel 0, then channel 1, for each frame. */
    float next (int channel)
    {
        const int segment = (int) ((position / 3001) % (hostile ? 6 : 5));
        const double t = (double) position;
        const float noise = random.nextFloat() * 2.0f - 1.0f;
        float x = 0.0f;

        switch (segment)
        {
            case 0: // tones and a little noise
                x = (float) (0.4 * std::sin (t * 0.031 + channel) + 0.25 * std::sin (t * 0.0041)) + 0.05f * noise;
                break;
            case 1: // digital silence, both signs of zero
                x = random.nextInt (3) == 0 ? -0.0f : 0.0f;
                break;
            case 2: // full-scale square with a low-frequency body
                x = (position / 37) % 2 == 0 ? 1.0f : -1.0f;
                break;
            case 3: // very quiet noise, down to denormals
                x = noise * (channel == 0 ? 1.0e-6f : 1.0e-30f) * (random.nextInt (4) == 0 ? 1.0e-12f : 1.0f);
                break;
            case 4: // a decaying burst
                x = noise * (float) std::exp (-(double) (position % 3001) / 400.0);
                break;
            default: // hostile values among normal audio
            {
                static constexpr float specials[] = { std::numeric_limits<float>::quiet_NaN(),
                                                      -std::numeric_limits<float>::quiet_NaN(),
                                                      std::numeric_limits<float>::signaling_NaN(),
                                                      std::numeric_limits<float>::infinity(),
                                                      -std::numeric_limits<float>::infinity(),
                                                      1.0e30f,
                                                      -FLT_MAX,
                                                      FLT_MAX,
                                                      1.0e-40f,
                                                      -1.0e-45f,
                                                      FLT_MIN,
                                                      0.0f,
                                                      -0.0f,
                                                      1.0e6f,
                                                      -1.0000001e6f };
                constexpr int numSpecials = (int) (sizeof (specials) / sizeof (specials[0]));
                x = random.nextInt (7) == 0 ? specials[random.nextInt (numSpecials)] : 0.5f * noise;
                break;
            }
        }

        if (channel == 1)
            ++position;

        return x;
    }

    /** Fills one block, frame by frame; right may be empty (mono). Stereo and mono runs of the
        same seed give channel 0 the same samples. */
    void fill (std::vector<float>& left, std::vector<float>& right)
    {
        for (size_t i = 0; i < left.size(); ++i)
        {
            left[i] = next (0);
            const float r = next (1);

            if (i < right.size())
                right[i] = r;
        }
    }

private:
    Random random;
    bool hostile;
    long long position = 0;
};

/** One block of audio in two channels; right is empty in mono. */
struct StereoBuffer
{
    std::vector<float> left, right;

    StereoBuffer (size_t numFrames, int numChannels)
        : left (numFrames)
        , right (numChannels > 1 ? numFrames : 0)
    {
    }

    float* leftData() noexcept { return left.data(); }
    float* rightData() noexcept { return right.empty() ? nullptr : right.data(); }
    size_t numFrames() const noexcept { return left.size(); }
};
} // namespace EngineTest
