// Test audio for every test program and the benchmarks, in plain C++ (the engine's tests link no
// JUCE): a seeded random source that gives the same numbers on every standard library, and a
// deterministic programme of audio that changes character every few thousand frames.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace TestSignal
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

/** Segments of 3001 frames in turn: music-like tones with noise, digital silence with both signs
    of zero, full-scale square bursts that drive the clipper, very quiet noise down in the
    denormal range, a decaying burst, and (when asked) hostile values: NaN, infinities, huge
    values, denormals and signed zeros among ordinary audio. music() gives the tones alone. */
class Programme
{
public:
    explicit Programme (uint32_t seed, bool includeHostileValues = false)
        : random (seed)
        , segments (includeHostileValues ? 6 : 5)
    {
    }

    /** Tones and a little noise and nothing else, peaking at about 0.7 (-3 dBFS): material
        like a mix, on which the soft clipper rests at neutral settings. */
    static Programme music (uint32_t seed)
    {
        Programme p (seed);
        p.segments = 1;
        return p;
    }

    /** The next sample of a channel; call for channel 0, then channel 1, for each frame. */
    float next (int channel)
    {
        const int segment = (int) ((position / 3001) % segments);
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

    /** Fills one block, frame by frame; right may be null (mono). Stereo and mono runs of the
        same seed give channel 0 the same samples. */
    void fill (float* left, float* right, size_t numFrames)
    {
        for (size_t i = 0; i < numFrames; ++i)
        {
            left[i] = next (0);
            const float r = next (1);

            if (right != nullptr)
                right[i] = r;
        }
    }

    /** The same into vectors; right may be empty (mono). */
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
    int segments;
    long long position = 0;
};
} // namespace TestSignal
