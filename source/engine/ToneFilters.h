// The fixed filters around the saturator: one biquad section, the DC blocker, the per-channel
// filter set and the design of their coefficients from the sample rate.
#pragma once

#include <algorithm>
#include <cmath>

//==============================================================================
/** One second-order section in transposed direct form II. Coefficients are already divided by
    a0; state and arithmetic are double precision, samples enter and leave as float. */
struct Biquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0;
    double a1 = 0.0, a2 = 0.0;
    double z1 = 0.0, z2 = 0.0;

    float process (float in) noexcept
    {
        const double x = in;
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return (float) y;
    }

    void clear() noexcept { z1 = z2 = 0.0; }
};

//==============================================================================
/** One-pole, one-zero high-pass that removes what DC the saturator leaves. Its output memory is
    kept in double precision, unrounded. */
struct DcBlocker
{
    double x1 = 0.0;
    double y1 = 0.0;

    double process (double x, double r) noexcept
    {
        const double y = (x - x1) + r * y1;
        x1 = x;
        y1 = y;
        return y;
    }

    void clear() noexcept { x1 = y1 = 0.0; }
};

//==============================================================================
/** The filter state of one audio channel, in signal order. */
struct ToneChannel
{
    Biquad highPass;      // before the saturator
    Biquad preLowShelf;   // before the saturator
    Biquad preHighShelf;  // before the saturator
    Biquad postLowShelf;  // after the saturator
    Biquad postHighShelf; // after the saturator
    DcBlocker dcBlocker;  // last, before level compensation and output gain

    void clear() noexcept
    {
        highPass.clear();
        preLowShelf.clear();
        preHighShelf.clear();
        postLowShelf.clear();
        postHighShelf.clear();
        dcBlocker.clear();
    }
};

//==============================================================================
/** Coefficient design. The 2π·f0 products and the shelf amplitudes A = 10^(gain/40) are constants
    of the design, written out so nothing is recomputed from the gains at run time. */
namespace ToneDesign
{
constexpr double twoPiHighPass = 157.07963267948966; // 2π · 25 Hz
constexpr double twoPiLowShelf = 753.9822368615503;  // 2π · 120 Hz
constexpr double twoPiHighShelf = 50265.48245743669; // 2π · 8000 Hz

constexpr double highPassAlphaDivisor = 1.414;   // Q ≈ 0.707
constexpr double shelfAlphaDivisor = 1.41421356; // shelf slope 1

constexpr double preLowShelfA = 1.1885022274370185;   // +3 dB
constexpr double preHighShelfA = 0.8912509381337456;  // -2 dB
constexpr double postLowShelfA = 0.8413951416451951;  // -3 dB, the inverse of the pre shelf
constexpr double postHighShelfA = 1.1220184543019633; // +2 dB, the inverse of the pre shelf

/** Normalised frequencies are limited to 0.9 π (0.45 × the sample rate). Every stage sits
    below that at 17.8 kHz and above, so its design is untouched there; at lower rates the
    8 kHz shelves would reach or pass Nyquist, where their poles land on or outside the unit
    circle. Limiting w0 keeps every stage stable and each pre/post pair exact inverses. */
constexpr double maxW0 = 0.9 * 3.141592653589793;

inline double normalisedFrequency (double twoPiF0, double sampleRate) noexcept
{
    return std::min (twoPiF0 / sampleRate, maxW0);
}

inline void setNormalised (Biquad& f, double b0, double b1, double b2, double a0, double a1, double a2) noexcept
{
    f.b0 = b0 / a0;
    f.b1 = b1 / a0;
    f.b2 = b2 / a0;
    f.a1 = a1 / a0;
    f.a2 = a2 / a0;
}

/** Second-order high-pass; writes the coefficients only, the memories stay. */
inline void designHighPass (Biquad& f, double twoPiF0, double sampleRate, double alphaDivisor) noexcept
{
    const double w0 = normalisedFrequency (twoPiF0, sampleRate);
    const double sn = std::sin (w0), cs = std::cos (w0);
    const double alpha = sn / alphaDivisor;

    setNormalised (f,
                   (1.0 + cs) / 2.0,
                   -(1.0 + cs),
                   (1.0 + cs) / 2.0,
                   1.0 + alpha,
                   -2.0 * cs,
                   1.0 - alpha);
}

/** Audio EQ Cookbook low shelf, slope 1, with A given directly. */
inline void designLowShelf (Biquad& f, double twoPiF0, double sampleRate, double alphaDivisor, double A) noexcept
{
    const double w0 = normalisedFrequency (twoPiF0, sampleRate);
    const double sn = std::sin (w0), cs = std::cos (w0);
    const double alpha = sn / alphaDivisor;
    const double k = 2.0 * std::sqrt (A) * alpha;
    const double am1 = A - 1.0, ap1 = A + 1.0;

    setNormalised (f,
                   A * (ap1 - am1 * cs + k),
                   2.0 * A * (am1 - ap1 * cs),
                   A * (ap1 - am1 * cs - k),
                   ap1 + am1 * cs + k,
                   -2.0 * (am1 + ap1 * cs),
                   ap1 + am1 * cs - k);
}

/** Audio EQ Cookbook high shelf, slope 1, with A given directly. */
inline void designHighShelf (Biquad& f, double twoPiF0, double sampleRate, double alphaDivisor, double A) noexcept
{
    const double w0 = normalisedFrequency (twoPiF0, sampleRate);
    const double sn = std::sin (w0), cs = std::cos (w0);
    const double alpha = sn / alphaDivisor;
    const double k = 2.0 * std::sqrt (A) * alpha;
    const double am1 = A - 1.0, ap1 = A + 1.0;

    setNormalised (f,
                   A * (ap1 + am1 * cs + k),
                   -2.0 * A * (am1 + ap1 * cs),
                   A * (ap1 + am1 * cs - k),
                   ap1 - am1 * cs + k,
                   2.0 * (am1 - ap1 * cs),
                   ap1 - am1 * cs - k);
}

/** Designs all five biquads of one channel for the sample rate. */
inline void designChannel (ToneChannel& c, double sampleRate) noexcept
{
    designHighPass (c.highPass, twoPiHighPass, sampleRate, highPassAlphaDivisor);
    designLowShelf (c.preLowShelf, twoPiLowShelf, sampleRate, shelfAlphaDivisor, preLowShelfA);
    designHighShelf (c.preHighShelf, twoPiHighShelf, sampleRate, shelfAlphaDivisor, preHighShelfA);
    designLowShelf (c.postLowShelf, twoPiLowShelf, sampleRate, shelfAlphaDivisor, postLowShelfA);
    designHighShelf (c.postHighShelf, twoPiHighShelf, sampleRate, shelfAlphaDivisor, postHighShelfA);
}

/** Pole of the DC blocker: a corner near 10 Hz (1 − 2π·10 / rate). */
inline double dcCoefficient (double sampleRate) noexcept
{
    return 1.0 - 62.83185307179586 / sampleRate;
}
} // namespace ToneDesign
