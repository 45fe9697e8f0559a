// The memoryless stages of the saturation path: dB conversion, the asymmetric tanh saturator,
// the drive mix and the soft clipper. All single precision.
#pragma once

#include <cmath>

namespace Saturation
{
/** 10^(dB/20) in single precision; −100 dB or less is silence. */
inline float gainFromDb (float db) noexcept
{
    return db > -100.0f ? std::pow (10.0f, db * 0.05f) : 0.0f;
}

/** The drive's pre-gain into the filters and saturator: 1 + 7·drive, fused. */
inline float preGain (float drive) noexcept
{
    return std::fma (7.0f, drive, 1.0f);
}

/** Level compensation: takes back half of the total pre-gain in dB, never boosts. */
inline float compensation (float gain, float pre) noexcept
{
    const float total = gain * pre;
    return 1.0f / std::sqrt (total > 1.0f ? total : 1.0f);
}

/** Asymmetric saturator; the constant is tanh (0.15) to six digits, so silence stays silent. */
inline float saturate (float s) noexcept
{
    return std::tanh (s + 0.15f) - 0.148885f;
}

/** Crossfade between the clean and the saturated signal: s·(1 − d) + sat·d, where sat·d is
    rounded first and the rest is one fused multiply-add. */
inline float driveMix (float s, float sat, float drive) noexcept
{
    const float wet = sat * drive;
    return std::fma (s, 1.0f - drive, wet);
}

/** Straight line below 0.85, then a tanh knee that joins it with slope 1 and approaches 1.0. */
inline float softClip (float o) noexcept
{
    constexpr float knee = 0.85f;
    constexpr float headroom = 1.0f - knee; // 0.14999998 in single precision

    const float magnitude = std::abs (o);

    if (magnitude < knee)
        return o;

    const float sign = o < 0.0f ? -1.0f : 1.0f;
    return sign * (knee + headroom * std::tanh ((magnitude - knee) / headroom));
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
