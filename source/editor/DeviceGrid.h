// Where a paint lands on the device's pixels. The editor keeps images of what it paints, made on
// the very device pixels a paint covers, and copies them there at whole pixels: a copy gives the
// pixels that painting afresh gives. This finds a paint's grid and makes and copies such images.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

/** How a paint maps a component's coordinates to device pixels when that is a plain scale, the
    same along x and y, and a translation: device = scale × point + origin. The host's content
    scale (the editor's transform) and the display's scale (the window's) both end up in it. */
class DeviceGrid
{
public:
    /** The grid the context paints on; nothing when kept images cannot serve the context: a
        transform that rotates, shears, mirrors or scales x and y differently, or a context
        other than JUCE's software renderer. Such a paint is painted afresh. */
    static std::optional<DeviceGrid> of (juce::Graphics&);

    float getScale() const noexcept { return scale; }

    /** Whether images made on the other grid fit this one: the same scale, and the origin at
        the same place within its device pixel, whichever pixel that is. */
    bool fits (const DeviceGrid& other) const noexcept { return scale == other.scale && phase == other.phase; }

    /** The device pixels that an area of the component touches, counted from the device pixel
        that holds the component's origin. */
    juce::Rectangle<int> pixelsOf (juce::Rectangle<int> area) const noexcept;

    /** Whether the area's edges fall on pixel boundaries, so that it covers whole pixels only. */
    bool coversWholePixels (juce::Rectangle<int> area) const noexcept;

    /** The smallest area of the component that covers those device pixels (counted as pixelsOf
        counts them): what to repaint so that they are painted again. */
    juce::Rectangle<int> areaCovering (juce::Rectangle<int> pixels) const noexcept;

    /** The transform that makes a context of an image paint with the component's coordinates
        as this grid does, with the image's top-left pixel at that device pixel. */
    juce::AffineTransform imageTransform (juce::Point<int> imageTopLeft) const noexcept;

    /** Copies an image made with imageTransform (imageTopLeft) back onto those device pixels,
        pixel for pixel. */
    void drawAt (juce::Graphics&, const juce::Image&, juce::Point<int> imageTopLeft) const;

private:
    float scale = 1.0f;
    juce::Point<float> phase;     // where the origin lies within its device pixel: 0 <= x, y < 1
    juce::Point<int> originPixel; // the device pixel that holds the origin
};
