// The memoryless stages of the saturation path: dB conversion, the asymmetric tanh saturator,
// the drive mix and the soft clipper. All single precision.
#pragma once

#include <cmath>

namespace Saturation
{
/** 10^(dB/20) in single precision; −100 dB or less is silence. The chunked chain takes the pow
    of a whole chunk of ramping frames at once, so the steps around it are here on their own as
    well: the power of 10, and the gain given 10 to that power. */
inline float gainExponent (float db) noexcept
{
    return db * 0.05f;
}

inline float gainOutput (float db, float tenToTheExponent) noexcept
{
    return db > -100.0f ? tenToTheExponent : 0.0f;
}

inline float gainFromDb (float db) noexcept
{
    return db > -100.0f ? std::pow (10.0f, gainExponent (db)) : 0.0f;
}

/** The drive's pre-gain into the filters and saturator: 1 + 7·drive, fused. */
inline float preGain (float drive) noexcept
{
    return std::fma (7.0f, drive, 1.0f);
}

/** preGain without a fused multiply-add, for code built for CPUs without the instruction, where
    std::fma is a call into the C library's software fmaf. The same value for |drive| < 2^50
    (a drive runs from 0 to 1): 7·drive is exact in a double, and so is 7·drive + 1 from
    |drive| = 2^-29 up, so rounding that to float rounds the exact sum once, as the fused form
    does; below 2^-29 the sum lies within 2^-26 of 1, and both give 1. */
constexpr float preGainInDoubleLimit = 0x1p50f;

inline float preGainInDouble (float drive) noexcept
{
    return (float) ((double) drive * 7.0 + 1.0);
}

/** Level compensation: takes back half of the total pre-gain in dB, never boosts. Its two steps
    are here on their own as well, for the chunked chain: each runs over a whole chunk, where
    the compiler vectorises the pair only apart. */
inline float compensationArgument (float gain, float pre) noexcept
{
    const float total = gain * pre;
    return total > 1.0f ? total : 1.0f;
}

inline float compensationOutput (float argument) noexcept
{
    return 1.0f / std::sqrt (argument);
}

inline float compensation (float gain, float pre) noexcept
{
    return compensationOutput (compensationArgument (gain, pre));
}

/** Asymmetric saturator: tanh (s + 0.15) - 0.148885. The constant is tanh (0.15) to six digits,
    so silence stays silent. The chunked chain takes the tanh of a whole chunk at once, so the
    steps around it are here on their own as well. */
inline float saturatorArgument (float s) noexcept
{
    return s + 0.15f;
}

inline float saturatorOutput (float tanhOfArgument) noexcept
{
    return tanhOfArgument - 0.148885f;
}

inline float saturate (float s) noexcept
{
    return saturatorOutput (std::tanh (saturatorArgument (s)));
}

/** Crossfade between the clean and the saturated signal: s·(1 − d) + sat·d, where sat·d is
    rounded first and the rest is one fused multiply-add. */
inline float driveMix (float s, float sat, float drive) noexcept
{
    const float wet = sat * drive;
    return std::fma (s, 1.0f - drive, wet);
}

/** Soft clipper: a straight line below 0.85, then a tanh knee that joins it with slope 1 and
    approaches 1.0. Its steps are here on their own as well, for the chunked chain. */
constexpr float softClipKnee = 0.85f;
constexpr float softClipHeadroom = 1.0f - softClipKnee; // 0.14999998 in single precision

/** Whether o takes the knee: from 0.85 up, and NaN. */
inline bool softClipBends (float o) noexcept
{
    return ! (std::abs (o) < softClipKnee);
}

/** What the knee takes the tanh of. */
inline float softClipExcess (float o) noexcept
{
    return (std::abs (o) - softClipKnee) / softClipHeadroom;
}

/** The knee's output for o, given the tanh of its excess. */
inline float softClipKneeOutput (float o, float tanhOfExcess) noexcept
{
    const float sign = o < 0.0f ? -1.0f : 1.0f;
    return sign * (softClipKnee + softClipHeadroom * tanhOfExcess);
}

inline float softClip (float o) noexcept
{
    if (! softClipBends (o))
        return o;

    return softClipKneeOutput (o, std::tanh (softClipExcess (o)));
}

/** Input samples are limited to ±1e6 (+120 dBFS) and a NaN becomes silence before they reach
    the filters, so no input can overflow or poison the filter memories. Real audio never
    comes near the limit, so it passes bit for bit. */
constexpr float inputLimit = 1.0e6f;

inline float limitInput (float x) noexcept
{
    if (std::abs (x) <= inputLimit)
        return x;

    return std::isnan (x) ? 0.0f : std::copysign (inputLimit, x);
}
} // namespace Saturation
