// What the engine's tests share: bit-for-bit comparisons of samples and of the chain's whole
// state, a block of stereo audio, and (from tests/helpers/Programme.h) the seeded random source
// and the programmes of test audio, hostile values included.
#pragma once

#include "Programme.h"
#include "engine/ChainState.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace EngineTest
{
using TestSignal::Programme;
using TestSignal::Random;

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
