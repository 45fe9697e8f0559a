#include "VUMeter.h"

#include "Look.h"

VUMeter::VUMeter()
{
    // Clicks fall through to the editor behind the meter.
    setInterceptsMouseClicks (false, false);
}

VUMeter::~VUMeter() = default;

int VUMeter::sourceRow (int index, int stripWidth, int stripHeight) noexcept
{
    if (index < 0 || stripWidth <= 0)
        return 0;

    const auto last = juce::jmax (1, stripHeight / stripWidth) - 1;
    return juce::jmin (index, last) * stripWidth;
}

juce::Rectangle<int> VUMeter::destination (int width, int height) noexcept
{
    return { 0, 0, width, juce::jmin (width, height) };
}

juce::Rectangle<int> VUMeter::captionArea (int width, int height) noexcept
{
    const auto captionHeight = juce::jmin (height, 20);
    return { 0, height - captionHeight, width, captionHeight };
}

void VUMeter::paint (juce::Graphics& g)
{
    if (! filmStrip.isValid())
        return;

    const auto frameSize = filmStrip.getWidth();
    const auto row = sourceRow (frameIndex, frameSize, filmStrip.getHeight());
    const auto dest = destination (getWidth(), getHeight());

    // The 220 px frame is scaled down to the meter's width; the needle and the scale's fine
    // print need the better filter. It stays in force for the caption below.
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (filmStrip, dest.getX(), dest.getY(), dest.getWidth(), dest.getHeight(), 0, row, frameSize, frameSize, false);

    if (caption.isNotEmpty())
    {
        g.setColour (TVJ::Col::metalLight);
        g.setFont (TVJ::makeFont (11.0f, true, 0.2f));
        g.drawText (caption, captionArea (getWidth(), getHeight()), juce::Justification::centred, true);
    }
}
