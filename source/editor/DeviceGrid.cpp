#include "DeviceGrid.h"

#include <cmath>

namespace
{
/** The whole transform of a software renderer's current state. JUCE 7's LowLevelGraphicsContext
    tells only how much its transform scales (getPhysicalPixelScaleFactor), not whether it also
    rotates, nor where the origin lands; the software renderer, which paints every window on
    Linux and every image, keeps the transform in its saved state, a protected member that a
    derived class may name. Nothing is ever made of this class. */
struct SoftwareRendererTransform final : public juce::LowLevelGraphicsSoftwareRenderer
{
    static juce::AffineTransform of (juce::LowLevelGraphicsSoftwareRenderer& context)
    {
        const auto& stack = context.*(&SoftwareRendererTransform::stack);
        return stack->transform.getTransform();
    }
};

int floorToInt (float x) noexcept { return (int) std::floor (x); }
int ceilToInt (float x) noexcept { return (int) std::ceil (x); }
} // namespace

std::optional<DeviceGrid> DeviceGrid::of (juce::Graphics& g)
{
    auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext());

    if (renderer == nullptr)
        return {};

    const auto t = SoftwareRendererTransform::of (*renderer);

    // Device coordinates stay far inside the range of int; anything else is no screen's.
    constexpr float largest = 1.0e7f;

    if (t.mat01 != 0.0f || t.mat10 != 0.0f || t.mat00 != t.mat11 || ! (t.mat00 > 0.0f && t.mat00 < largest)
        || ! (std::abs (t.mat02) < largest && std::abs (t.mat12) < largest))
        return {};

    DeviceGrid grid;
    grid.scale = t.mat00;
    grid.originPixel = { floorToInt (t.mat02), floorToInt (t.mat12) };
    grid.phase = { t.mat02 - (float) grid.originPixel.x, t.mat12 - (float) grid.originPixel.y };
    return grid;
}

juce::Rectangle<int> DeviceGrid::pixelsOf (juce::Rectangle<int> area) const noexcept
{
    const auto left = floorToInt (phase.x + scale * (float) area.getX());
    const auto top = floorToInt (phase.y + scale * (float) area.getY());
    const auto right = ceilToInt (phase.x + scale * (float) area.getRight());
    const auto bottom = ceilToInt (phase.y + scale * (float) area.getBottom());

    return { left, top, right - left, bottom - top };
}

bool DeviceGrid::coversWholePixels (juce::Rectangle<int> area) const noexcept
{
    const auto onABoundary = [] (float x)
    { return x == std::floor (x); };

    return onABoundary (phase.x + scale * (float) area.getX()) && onABoundary (phase.y + scale * (float) area.getY())
           && onABoundary (phase.x + scale * (float) area.getRight()) && onABoundary (phase.y + scale * (float) area.getBottom());
}

juce::Rectangle<int> DeviceGrid::areaCovering (juce::Rectangle<int> pixels) const noexcept
{
    const auto left = floorToInt (((float) pixels.getX() - phase.x) / scale);
    const auto top = floorToInt (((float) pixels.getY() - phase.y) / scale);
    const auto right = ceilToInt (((float) pixels.getRight() - phase.x) / scale);
    const auto bottom = ceilToInt (((float) pixels.getBottom() - phase.y) / scale);

    return { left, top, right - left, bottom - top };
}

juce::AffineTransform DeviceGrid::imageTransform (juce::Point<int> imageTopLeft) const noexcept
{
    return juce::AffineTransform::scale (scale).translated (phase - imageTopLeft.toFloat());
}

void DeviceGrid::drawAt (juce::Graphics& g, const juce::Image& image, juce::Point<int> imageTopLeft) const
{
    // The image's pixel (0, 0) goes to the device pixel originPixel + imageTopLeft. Under a
    // scale the renderer's transform comes out as that translation give or take a rounding
    // error; with low-quality resampling JUCE then copies at the nearest whole pixel, which is
    // the intended one, where any other quality would resample the image by the error.
    //
    // Only the part within the clip is handed on: JUCE builds an edge table of everything it is
    // given to draw before it clips that, which for the whole panel behind a meter's small
    // repaint would cost more than the copy.
    const auto within = pixelsOf (g.getClipBounds()).getIntersection (image.getBounds() + imageTopLeft);

    if (within.isEmpty())
        return;

    const auto part = within == image.getBounds() + imageTopLeft ? image : image.getClippedImage (within - imageTopLeft);

    const juce::Graphics::ScopedSaveState state (g);
    g.setOpacity (1.0f);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (part, juce::AffineTransform::translation (within.getPosition().toFloat() - phase).scaled (1.0f / scale));
}
