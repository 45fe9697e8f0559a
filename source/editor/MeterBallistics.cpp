// The editor's meter ballistics: how the timer turns the peaks the audio thread publishes into
// the smoothed level and the film-strip frame of each VU meter.
#include "PluginEditor.h"

namespace
{
// Per tick at 30 Hz, the attack closes 70 % of the gap to a higher peak (≈ 28 ms), the release
// 15 % of the gap to a lower one (≈ 205 ms): the new level keeps part of the old one and takes
// the rest from the peak.
constexpr float attackKeep = 0.3f;
constexpr float attackTake = 0.7f;
constexpr float releaseKeep = 0.85f;
constexpr float releaseTake = 0.15f;

// The meter strip's scale: frame 0 at −23 dB and below, the last of its 128 frames at 0 dB and
// above, linear in dB between. The decibel value is floored at −60 dB before it is placed.
constexpr float floorDb = -60.0f;
constexpr float rangeDb = 23.0f;
constexpr int lastFrame = 127;
} // namespace

float BrisvaneEditor::meterBallistics (float level, float peak) noexcept
{
    // A comparison that fails on a NaN takes the release branch.
    if (peak > level)
        return level * attackKeep + peak * attackTake;

    return level * releaseKeep + peak * releaseTake;
}

int BrisvaneEditor::meterFrameForLevel (float level) noexcept
{
    if (! (level > 0.0f))
        return 0;

    const float db = std::max (20.0f * std::log10 (level), floorDb);
    const float position = (db + rangeDb) / rangeDb;

    if (position < 0.0f)
        return 0;

    return juce::jlimit (0, lastFrame, juce::roundToInt (std::min (position, 1.0f) * (float) lastFrame));
}

void BrisvaneEditor::updateMeter (VUMeter& meter, float peak)
{
    meter.level = meterBallistics (meter.level, peak);

    const int frame = meterFrameForLevel (meter.level);

    // A steady level or silence repaints nothing.
    if (frame != meter.frameIndex)
    {
        const int previous = meter.frameIndex;
        meter.frameIndex = frame;
        meter.repaintFrameChange (previous);
    }
}
