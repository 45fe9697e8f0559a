// A linear parameter ramp, advanced once per sample frame on the audio thread.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

/** Ramps a float linearly to a new target over a fixed number of steps. A target that is
    approximately equal to the present one is ignored, so a parameter that does not move never
    restarts the ramp. */
class LinearSmoother
{
public:
    /** Sets the ramp length to floor (seconds × sampleRate) steps and stops any ramp at its target. */
    void reset (double sampleRate, double rampSeconds) noexcept
    {
        const double steps = std::floor (rampSeconds * sampleRate);
        rampLength = steps > 0.0 ? (steps < (double) maxRampLength ? (int) steps : maxRampLength) : 0;
        current = target;
        remaining = 0;
    }

    void setCurrentAndTargetValue (float v) noexcept
    {
        current = target = v;
        remaining = 0;
    }

    void setTargetValue (float v) noexcept
    {
        if (approximatelyEqual (v, target))
            return;

        if (rampLength <= 0)
        {
            setCurrentAndTargetValue (v);
            return;
        }

        target = v;
        remaining = rampLength;
        step = (v - current) / (float) rampLength;
    }

    float getNextValue() noexcept
    {
        if (remaining <= 0)
            return target;

        --remaining;

        if (remaining > 0)
            current += step;
        else
            current = target;

        return current;
    }

    bool isRamping() const noexcept { return remaining > 0; }
    float getCurrentValue() const noexcept { return current; }
    float getTargetValue() const noexcept { return target; }
    float getStepSize() const noexcept { return step; }
    int getRampLength() const noexcept { return rampLength; }
    int getRemainingSteps() const noexcept { return remaining; }

    /** Exact equality for non-finite values; otherwise equal within the smallest normal float, or
        within one float epsilon relative to the larger magnitude. */
    static bool approximatelyEqual (float a, float b) noexcept
    {
        if (! std::isfinite (a) || ! std::isfinite (b))
            return a == b;

        const float diff = std::abs (a - b);
        return diff <= std::numeric_limits<float>::min()
               || diff <= std::numeric_limits<float>::epsilon() * std::max (std::abs (a), std::abs (b));
    }

private:
    static constexpr int maxRampLength = std::numeric_limits<int>::max();

    float current = 0.0f;
    float target = 0.0f;
    float step = 0.0f;
    int remaining = 0;
    int rampLength = 0;
};
