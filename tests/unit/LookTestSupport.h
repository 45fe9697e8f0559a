// Rendering helpers for the look and widget tests: everything draws into a juce::Image, so no
// display is needed.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace LookTest
{
/** Paints a component (children included) into a transparent ARGB image of its size. */
inline juce::Image renderComponent (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, false);
    return image;
}

/** A film strip of square frames where frame i is filled with ARGB (255, i, 255 - i, 0x40),
    so the red channel of any pixel inside a drawn frame names the frame. */
inline juce::Image frameCodedStrip (int frameSize, int frames)
{
    juce::Image strip (juce::Image::ARGB, frameSize, frameSize * frames, true);
    juce::Graphics g (strip);

    for (int i = 0; i < frames; ++i)
    {
        g.setColour (juce::Colour ((juce::uint8) i, (juce::uint8) (255 - i), (juce::uint8) 0x40, (juce::uint8) 255));
        g.fillRect (0, i * frameSize, frameSize, frameSize);
    }

    return strip;
}

/** The frame of a frameCodedStrip seen at a pixel, or -1 when the pixel is not a clean frame pixel. */
inline int frameAt (const juce::Image& image, int x, int y)
{
    const auto c = image.getPixelAt (x, y);

    if (c.getAlpha() != 255 || c.getBlue() != 0x40 || c.getRed() + c.getGreen() != 255)
        return -1;

    return c.getRed();
}

/** Largest difference of any channel, alpha included. */
inline int channelDistance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getAlpha() - b.getAlpha()),
                       std::abs (a.getRed() - b.getRed()),
                       std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()));
}

/** Pixels in an area that satisfy a predicate. */
template <typename Predicate>
int countPixels (const juce::Image& image, juce::Rectangle<int> area, Predicate&& predicate)
{
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (predicate (image.getPixelAt (x, y)))
                ++count;

    return count;
}

/** Rows of an area holding a pixel that differs from a reference colour by more than a tolerance. */
inline juce::Range<int> inkRows (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background, int tolerance = 40)
{
    int first = -1, last = -1;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (channelDistance (image.getPixelAt (x, y), background) > tolerance)
            {
                if (first < 0)
                    first = y;

                last = y;
                break;
            }

    return first < 0 ? juce::Range<int>() : juce::Range<int> (first, last + 1);
}

/** A software renderer that remembers the resampling quality in force at each image draw. */
class RecordingRenderer : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

    void setInterpolationQuality (juce::Graphics::ResamplingQuality q) override
    {
        quality = q;
        ++qualityChanges;
        juce::LowLevelGraphicsSoftwareRenderer::setInterpolationQuality (q);
    }

    void drawImage (const juce::Image& image, const juce::AffineTransform& transform) override
    {
        qualityAtImageDraws.push_back (quality);
        juce::LowLevelGraphicsSoftwareRenderer::drawImage (image, transform);
    }

    // A fresh context starts at JUCE's default, medium quality.
    juce::Graphics::ResamplingQuality quality = juce::Graphics::mediumResamplingQuality;
    int qualityChanges = 0;
    std::vector<juce::Graphics::ResamplingQuality> qualityAtImageDraws;
};
} // namespace LookTest
