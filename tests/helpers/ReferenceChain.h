// A plain, unoptimised model of the processor's audio path, written separately from the plug-in
// code: the filter design, the parameter ramps and the per-sample chain, one step after another.
// Tests compare processBlock against it bit for bit; the benchmarks use it as the plain version.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace Reference
{
//==============================================================================
/** One second-order section: coefficients divided by a0, transposed direct form II state. */
struct Section
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double z1 = 0.0, z2 = 0.0;

    float run (float input)
    {
        const double x = (double) input;
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return (float) y;
    }
};

/** Coefficients from the cookbook formulas, for a normalised frequency w0 (radians). */
inline Section highPassSection (double w0, double alphaDivisor)
{
    const double cs = std::cos (w0);
    const double alpha = std::sin (w0) / alphaDivisor;
    const double a0 = 1.0 + alpha;

    Section s;
    s.b0 = ((1.0 + cs) / 2.0) / a0;
    s.b1 = (-(1.0 + cs)) / a0;
    s.b2 = ((1.0 + cs) / 2.0) / a0;
    s.a1 = (-2.0 * cs) / a0;
    s.a2 = (1.0 - alpha) / a0;
    return s;
}

inline Section lowShelfSection (double w0, double alphaDivisor, double A)
{
    const double cs = std::cos (w0);
    const double alpha = std::sin (w0) / alphaDivisor;
    const double k = 2.0 * std::sqrt (A) * alpha;
    const double a0 = (A + 1.0) + (A - 1.0) * cs + k;

    Section s;
    s.b0 = (A * ((A + 1.0) - (A - 1.0) * cs + k)) / a0;
    s.b1 = (2.0 * A * ((A - 1.0) - (A + 1.0) * cs)) / a0;
    s.b2 = (A * ((A + 1.0) - (A - 1.0) * cs - k)) / a0;
    s.a1 = (-2.0 * ((A - 1.0) + (A + 1.0) * cs)) / a0;
    s.a2 = ((A + 1.0) + (A - 1.0) * cs - k) / a0;
    return s;
}

inline Section highShelfSection (double w0, double alphaDivisor, double A)
{
    const double cs = std::cos (w0);
    const double alpha = std::sin (w0) / alphaDivisor;
    const double k = 2.0 * std::sqrt (A) * alpha;
    const double a0 = (A + 1.0) - (A - 1.0) * cs + k;

    Section s;
    s.b0 = (A * ((A + 1.0) + (A - 1.0) * cs + k)) / a0;
    s.b1 = (-2.0 * A * ((A - 1.0) + (A + 1.0) * cs)) / a0;
    s.b2 = (A * ((A + 1.0) + (A - 1.0) * cs - k)) / a0;
    s.a1 = (2.0 * ((A - 1.0) - (A + 1.0) * cs)) / a0;
    s.a2 = ((A + 1.0) - (A - 1.0) * cs - k) / a0;
    return s;
}

/** 2π·f0 / rate, but never above 0.9 π, so the 8 kHz shelves stay below Nyquist at low rates. */
inline double normalisedFrequency (double twoPiF0, double sampleRate)
{
    const double w0 = twoPiF0 / sampleRate;
    const double limit = 0.9 * M_PI;
    return w0 > limit ? limit : w0;
}

//==============================================================================
/** The five biquads and the DC blocker of one channel, in signal order. */
struct Channel
{
    Section highPass, preLow, preHigh, postLow, postHigh;
    double dcX1 = 0.0, dcY1 = 0.0;

    void design (double sampleRate)
    {
        const double hp = normalisedFrequency (157.07963267948966, sampleRate);
        const double low = normalisedFrequency (753.9822368615503, sampleRate);
        const double high = normalisedFrequency (50265.48245743669, sampleRate);

        highPass = highPassSection (hp, 1.414);
        preLow = lowShelfSection (low, 1.41421356, 1.1885022274370185);
        preHigh = highShelfSection (high, 1.41421356, 0.8912509381337456);
        postLow = lowShelfSection (low, 1.41421356, 0.8413951416451951);
        postHigh = highShelfSection (high, 1.41421356, 1.1220184543019633);
        dcX1 = dcY1 = 0.0;
    }
};

//==============================================================================
/** A linear ramp of floats, exactly as the processor's parameters move. */
struct Ramp
{
    float value = 0.0f, target = 0.0f, step = 0.0f;
    int stepsLeft = 0, length = 0;

    static bool nearlyEqual (float a, float b)
    {
        if (std::isnan (a) || std::isnan (b) || std::isinf (a) || std::isinf (b))
            return a == b;

        const float difference = std::fabs (a - b);
        const float larger = std::max (std::fabs (a), std::fabs (b));
        return difference <= 1.17549435e-38f || difference <= 1.1920929e-7f * larger;
    }

    void restart (double sampleRate, float v)
    {
        length = (int) std::floor (0.03 * sampleRate);
        value = target = v;
        stepsLeft = 0;
    }

    void retarget (float v)
    {
        if (nearlyEqual (v, target))
            return;

        if (length <= 0)
        {
            value = target = v;
            stepsLeft = 0;
            return;
        }

        target = v;
        stepsLeft = length;
        step = (v - value) / (float) length;
    }

    float next()
    {
        if (stepsLeft <= 0)
            return target;

        stepsLeft = stepsLeft - 1;
        value = stepsLeft > 0 ? value + step : target;
        return value;
    }
};

inline float decibelsToGain (float db)
{
    if (db > -100.0f)
        return std::pow (10.0f, db * 0.05f);

    return 0.0f;
}

//==============================================================================
/** The whole engine: two channels of filters, three ramps, and the block's two peaks. Starts
    in the state of a processor that has not been prepared yet. */
class Engine
{
public:
    Engine()
    {
        // Unprepared: identity filters, the default DC pole, ramps of length 0.
        dcPole = 0.999;
    }

    void prepare (double sampleRate, float inputDb, float drive, float outputDb)
    {
        if (! (sampleRate > 0.0) || std::isinf (sampleRate))
            sampleRate = 44100.0;

        dcPole = 1.0 - 62.83185307179586 / sampleRate;
        channels[0].design (sampleRate);
        channels[1].design (sampleRate);
        inputRamp.restart (sampleRate, inputDb);
        driveRamp.restart (sampleRate, drive);
        outputRamp.restart (sampleRate, decibelsToGain (outputDb));
    }

    /** One block in place. A bypassed or empty block changes nothing at all. */
    void process (float* const* data, int numChannels, int numSamples, float inputDb, float drive, float outputDb, bool bypass)
    {
        juce::ScopedNoDenormals noDenormals;

        if (numChannels <= 0 || numSamples <= 0 || bypass)
            return;

        inputRamp.retarget (inputDb);
        driveRamp.retarget (drive);
        outputRamp.retarget (decibelsToGain (outputDb));

        float blockIn = 0.0f, blockOut = 0.0f;

        for (int i = 0; i < numSamples; ++i)
        {
            const float inDb = inputRamp.next();
            const float d = driveRamp.next();
            const float outGain = outputRamp.next();

            const float pre = std::fma (7.0f, d, 1.0f);
            float g = 0.0f, comp = 1.0f;

            if (inDb > -100.0f)
            {
                g = std::pow (10.0f, inDb * 0.05f);
                comp = 1.0f / std::sqrt (std::max (g * pre, 1.0f));
            }

            for (int ch = 0; ch < std::min (numChannels, 2); ++ch)
            {
                data[ch][i] = sample (channels[ch], data[ch][i], g, pre, d, comp, outGain, blockIn, blockOut);
            }
        }

        inputPeak = std::max (blockIn, inputPeak);
        outputPeak = std::max (blockOut, outputPeak);
    }

    /** What the meters would take: the peak since the last call, then 0. */
    float takeInputPeak() { return std::exchange (inputPeak, 0.0f); }
    float takeOutputPeak() { return std::exchange (outputPeak, 0.0f); }

    Channel channels[2];
    Ramp inputRamp, driveRamp, outputRamp;
    double dcPole;
    float inputPeak = 0.0f, outputPeak = 0.0f;

    /** Input samples beyond ±1e6 are held there, and NaN counts as silence. */
    static float limited (float x)
    {
        if (std::isnan (x))
            return 0.0f;

        return std::max (-1.0e6f, std::min (x, 1.0e6f));
    }

private:
    float sample (Channel& c, float x, float g, float pre, float d, float comp, float outGain, float& blockIn, float& blockOut)
    {
        const float a = g * limited (x);
        blockIn = std::max (std::fabs (a), blockIn);

        const float v = a * pre;
        const float s = c.preHigh.run (c.preLow.run (c.highPass.run (v)));

        const float sat = std::tanh (s + 0.15f) - 0.148885f;
        const float wet = sat * d;
        const float m = std::fma (s, 1.0f - d, wet);

        const float u = c.postHigh.run (c.postLow.run (m));

        const double dcIn = (double) u;
        const double y = (dcIn - c.dcX1) + dcPole * c.dcY1;
        c.dcX1 = dcIn;
        c.dcY1 = y;

        float o = (float) y * comp * outGain;

        if (! (std::fabs (o) < 0.85f))
        {
            const float sign = o < 0.0f ? -1.0f : 1.0f;
            o = sign * (0.85f + 0.14999998f * std::tanh ((std::fabs (o) - 0.85f) / 0.14999998f));
        }

        blockOut = std::max (std::fabs (o), blockOut);
        return o;
    }
};
} // namespace Reference
