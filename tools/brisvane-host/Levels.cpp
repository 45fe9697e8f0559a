/*
 * Each block is folded into running totals, from which RMS and the printed line are worked out on
 * request, so the figures can be read between blocks.
 */
#include "Levels.h"

#include <cmath>

namespace BrisvaneHost
{
void Levels::add (const juce::AudioBuffer<float>& buffer, int numChannels, int numFrames) noexcept
{
    for (int c = 0; c < numChannels; ++c)
    {
        const float* samples = buffer.getReadPointer (c);

        for (int i = 0; i < numFrames; ++i)
        {
            const double x = samples[i];

            // A single NaN added to the sum would make every later RMS NaN.
            if (! std::isfinite (x))
            {
                ++nonFiniteCount;
                continue;
            }

            peak = std::max (peak, std::abs (x));
            sumSquares += x * x;
            ++finiteCount;
        }
    }
}

double Levels::getRms() const noexcept
{
    // Avoids 0 / 0 when no finite sample has arrived.
    return finiteCount > 0 ? std::sqrt (sumSquares / (double) finiteCount) : 0.0;
}

juce::String Levels::formatDb (double linear)
{
    // Written as a negation so that NaN gives "-inf" too.
    if (! (linear > 0.0))
        return "-inf";

    // For example, 0.5 gives "-6.02".
    return juce::String (20.0 * std::log10 (linear), 2);
}

juce::String Levels::describe() const
{
    const auto rms = getRms();
    return "peak " + formatDb (peak).paddedLeft (' ', 7) + " dBFS (" + juce::String (peak, 6) + ")   RMS "
           + formatDb (rms).paddedLeft (' ', 7) + " dBFS (" + juce::String (rms, 6) + ")";
}
} // namespace BrisvaneHost
