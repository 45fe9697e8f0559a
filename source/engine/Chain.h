// The chain, one sample frame at a time, in the order the signal flows. This is the plain
// reading of the sound: the chunked form that the plug-in runs (ChunkedChain.h) is tested
// against it bit for bit, and the tests take it as their oracle.
//
// Samples are floats between the stages; the filters compute in double precision inside and
// round their output to float; std::fma is written exactly where a fused multiply-add is meant,
// and nothing else is fused (the build compiles with -ffp-contract=off).
#pragma once

#include "ChainState.h"
#include "SaturationStages.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace Chain
{
/** What the three ramps give one sample frame; both channels use the same values. */
struct FrameGains
{
    float inputGain;    // g, linear
    float preGain;      // 1 + 7·d
    float drive;        // d, 0..1
    float compensation; // takes back half of the pre-gain in dB
    float outputGain;   // linear
};

/** Advances the ramps by one frame, in the order input, drive, output, and applies the gain law. */
inline FrameGains nextFrameGains (ChainState& state) noexcept
{
    const float inputDb = state.inputSmoother.getNextValue();
    const float d = state.driveSmoother.getNextValue();
    const float outputGain = state.outputGainSmoother.getNextValue();

    // Drive pre-gain, 1 + 7·d: single precision, fused.
    const float pre = std::fma (7.0f, d, 1.0f);

    // Input gain 10^(dB/20) in single precision, and the compensation, which never boosts.
    // -100 dB or less is silence, which needs no compensation.
    float g = 0.0f, comp = 1.0f;

    if (inputDb > -100.0f)
    {
        g = std::pow (10.0f, inputDb * 0.05f);
        comp = 1.0f / std::sqrt (std::max (g * pre, 1.0f));
    }

    return { g, pre, d, comp, outputGain };
}

/** One sample of one channel through the whole chain. Raises the block's peaks. */
inline float processSample (ToneChannel& c, double dcCoefficient, const FrameGains& f, float x, BlockPeaks& peaks) noexcept
{
    // Limit the input: NaN counts as silence, anything beyond ±1e6 is held there.
    const float limited = Saturation::limitInput (x);

    // Input gain (float). This is what the input meter shows.
    const float a = f.inputGain * limited;
    peaks.input = std::max (std::abs (a), peaks.input);

    // Drive pre-gain (float).
    const float v = a * f.preGain;

    // Pre-emphasis: the 25 Hz high-pass, +3 dB below 120 Hz, -2 dB above 8 kHz (double inside).
    const float s = c.preHighShelf.process (c.preLowShelf.process (c.highPass.process (v)));

    // Saturate (tanhf) and mix with the clean signal by the drive: sat·d is rounded first, then
    // s·(1 - d) is added to it in one fused multiply-add.
    const float sat = Saturation::saturate (s);
    const float wet = sat * f.drive;
    const float m = std::fma (s, 1.0f - f.drive, wet);

    // De-emphasis: the exact inverse of the pre-emphasis shelves (double inside).
    const float u = c.postHighShelf.process (c.postLowShelf.process (m));

    // DC blocker, in double precision; its output stays unrounded in its memory.
    const double y = c.dcBlocker.process ((double) u, dcCoefficient);

    // Level compensation, then output gain: rounded to float, multiplied in that order.
    const float o = (float) y * f.compensation * f.outputGain;

    // Soft clip: unchanged below 0.85, then a tanh knee towards 1.0.
    const float out = Saturation::softClip (o);
    peaks.output = std::max (std::abs (out), peaks.output);
    return out;
}

/** One block in place: the parameters become the ramps' targets, then every frame goes through
    the chain, channel 0 (left) and then channel 1 (right; nullptr in mono, where tone[1] is left
    alone). Returns the block's peaks over both channels. An empty block changes nothing, not
    even the ramps' targets. Run it inside a flush-to-zero scope (ScopedFlushToZero, or JUCE's
    ScopedNoDenormals), as the plug-in does. */
inline BlockPeaks process (ChainState& state, const ChainParameters& parameters, float* left, float* right, size_t numFrames) noexcept
{
    BlockPeaks peaks;

    if (numFrames == 0)
        return peaks;

    state.retarget (parameters);

    for (size_t i = 0; i < numFrames; ++i)
    {
        const FrameGains f = nextFrameGains (state);
        left[i] = processSample (state.tone[0], state.dcCoefficient, f, left[i], peaks);

        if (right != nullptr)
            right[i] = processSample (state.tone[1], state.dcCoefficient, f, right[i], peaks);
    }

    return peaks;
}
} // namespace Chain
