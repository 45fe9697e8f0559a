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

void VUMeter::drawResampledFrame (juce::Graphics& g, const juce::Image& strip, int row, juce::Rectangle<int> destination)
{
    // The 220 px frame is scaled down to the meter's width; the needle and the scale's fine
    // print need the better filter.
    const auto frameSize = strip.getWidth();
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (strip, destination.getX(), destination.getY(), destination.getWidth(), destination.getHeight(), 0, row, frameSize, frameSize, false);
}

namespace
{
/** The bounding box of the pixels in which two ARGB images of one size differ. */
juce::Rectangle<int> differingArea (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);
    int left = a.getWidth(), right = -1, top = a.getHeight(), bottom = -1;

    for (int y = 0; y < a.getHeight(); ++y)
    {
        const auto* rowA = reinterpret_cast<const juce::uint32*> (pa.getLinePointer (y));
        const auto* rowB = reinterpret_cast<const juce::uint32*> (pb.getLinePointer (y));

        for (int x = 0; x < a.getWidth(); ++x)
        {
            if (rowA[x] != rowB[x])
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
                top = juce::jmin (top, y);
                bottom = y;
            }
        }
    }

    return right < 0 ? juce::Rectangle<int>() : juce::Rectangle<int> (left, top, right - left + 1, bottom - top + 1);
}

} // namespace

const VUMeter::PreparedFrames::Patch& VUMeter::preparedFrame (int frame, juce::Rectangle<int> destination, const DeviceGrid& grid)
{
    const auto frameSize = filmStrip.getWidth();
    const auto frames = juce::jmax (1, filmStrip.getHeight() / frameSize);

    if (! keptFramesMatch (destination, grid))
    {
        // The meter it shares with may have moved to this grid first (after a change of scale
        // that had set them apart): then they share again.
        auto* partner = sharingPartner.getComponent();

        if (partner != nullptr && partner->prepared != prepared && framesFit (*partner->prepared, filmStrip, destination, grid))
        {
            prepared = partner->prepared;
        }
        else if (prepared.use_count() > 1)
        {
            // Frames shared with another meter stay with it: this meter makes its own.
            prepared = std::make_shared<PreparedFrames>();
        }
    }

    if (! keptFramesMatch (destination, grid))
    {
        auto& p = *prepared;
        p = {};
        p.strip = filmStrip;
        p.destination = destination;
        p.grid = grid;
        p.pixels = grid.pixelsOf (destination);
        p.middleFrame = (frames - 1) / 2;
        p.patches.resize ((size_t) frames);
        p.patches[(size_t) p.middleFrame].made = true;
    }

    auto& p = *prepared;

    // A frame drawn resampled into an image of the device pixels it covers, as the meter's
    // paint draws it there.
    const auto resampled = [&] (int index)
    {
        juce::Image image (juce::Image::ARGB, p.pixels.getWidth(), p.pixels.getHeight(), true);
        juce::Graphics g (image);
        g.addTransform (grid.imageTransform (p.pixels.getPosition()));
        drawResampledFrame (g, filmStrip, index * frameSize, destination);
        return image;
    };

    if (! p.middle.isValid())
        p.middle = resampled (p.middleFrame);

    auto& patch = p.patches[(size_t) frame];

    if (! patch.made)
    {
        const auto whole = resampled (frame);
        patch.area = differingArea (whole, p.middle);

        if (! patch.area.isEmpty())
            patch.pixels = whole.getClippedImage (patch.area).createCopy();

        patch.made = true;
        ++p.madeCount;
    }

    return patch;
}

bool VUMeter::framesFit (const PreparedFrames& frames, const juce::Image& strip, juce::Rectangle<int> dest, const DeviceGrid& grid) noexcept
{
    return strip.isValid() && frames.strip == strip && frames.destination == dest && frames.grid.fits (grid);
}

bool VUMeter::keptFramesMatch (juce::Rectangle<int> dest, const DeviceGrid& grid) const noexcept
{
    return framesFit (*prepared, filmStrip, dest, grid);
}

void VUMeter::shareKeptFramesWith (VUMeter& other)
{
    prepared = other.prepared;
    sharingPartner = &other;
    other.sharingPartner = this;
}

bool VUMeter::prepareKeptFrames (int count)
{
    // Only a meter that draws from kept frames, and has drawn at least once at its size.
    if (! lastPaintGrid.has_value())
        return true;

    auto& frames = prepared->patches;

    if (prepared->madeCount + 1 >= (int) frames.size())
        return false;

    const auto dest = destination (getWidth(), getHeight());

    if (! keptFramesMatch (dest, *lastPaintGrid))
        return true;

    for (int i = 0; i < (int) frames.size() && count > 0; ++i)
    {
        if (! frames[(size_t) i].made)
        {
            preparedFrame (i, dest, *lastPaintGrid);
            --count;
        }
    }

    return prepared->madeCount + 1 < (int) frames.size();
}

void VUMeter::repaintFrameChange (int previousFrame)
{
    const auto dest = destination (getWidth(), getHeight());

    if (! lastPaintGrid.has_value() || ! keptFramesMatch (dest, *lastPaintGrid))
    {
        repaint();
        return;
    }

    // Outside the two frames' patches both frames are the middle frame's pixels, so the
    // screen changes only within their union. The panel behind and the kept frames are copied
    // at whole device pixels, so painting any area that covers those pixels gives the pixels
    // of a whole repaint there.
    const auto frameSize = filmStrip.getWidth();
    const auto& grid = *lastPaintGrid;
    const auto& before = preparedFrame (sourceRow (previousFrame, frameSize, filmStrip.getHeight()) / frameSize, dest, grid);
    const auto beforeArea = before.area;
    const auto& now = preparedFrame (sourceRow (frameIndex, frameSize, filmStrip.getHeight()) / frameSize, dest, grid);
    const auto changed = beforeArea.isEmpty() ? now.area : (now.area.isEmpty() ? beforeArea : beforeArea.getUnion (now.area));

    if (! changed.isEmpty())
        repaint (grid.areaCovering (changed + prepared->pixels.getPosition()));
}

void VUMeter::drawKeptFrame (juce::Graphics& g, const DeviceGrid& grid, const PreparedFrames::Patch& patch) const
{
    const auto& p = *prepared;
    const auto topLeft = p.pixels.getPosition();

    if (patch.area.isEmpty())
    {
        grid.drawAt (g, p.middle, topLeft);
        return;
    }

    // The middle frame around the patch, in up to four bands, then the patch: every device
    // pixel is copied once, from the frame's own pixels.
    const auto whole = p.middle.getBounds();
    const auto area = patch.area;
    const juce::Rectangle<int> around[] = {
        whole.withBottom (area.getY()),
        whole.withTop (area.getBottom()),
        { 0, area.getY(), area.getX(), area.getHeight() },
        { area.getRight(), area.getY(), whole.getRight() - area.getRight(), area.getHeight() },
    };

    for (const auto& band : around)
        if (! band.isEmpty())
            grid.drawAt (g, p.middle.getClippedImage (band), topLeft + band.getPosition());

    grid.drawAt (g, patch.pixels, topLeft + area.getPosition());
}

void VUMeter::paint (juce::Graphics& g)
{
    if (! filmStrip.isValid())
        return;

    const auto frameSize = filmStrip.getWidth();
    const auto row = sourceRow (frameIndex, frameSize, filmStrip.getHeight());
    const auto dest = destination (getWidth(), getHeight());

    // The timer repaints a meter on every change of frame, so each frame is resampled once onto
    // the device pixels the meter is painted on (at the editor's scale, and where the meter's
    // origin falls within a device pixel), and copied from then on: a copy at whole device
    // pixels gives the very pixels the resampling gives. A transform that is not a plain scale
    // would resample any copy again, so the frame is resampled directly there.
    lastPaintGrid = dest.isEmpty() ? std::nullopt : DeviceGrid::of (g);

    if (! lastPaintGrid.has_value())
    {
        drawResampledFrame (g, filmStrip, row, dest);
    }
    else
    {
        const auto& patch = preparedFrame (row / frameSize, dest, *lastPaintGrid);
        drawKeptFrame (g, *lastPaintGrid, patch);

        // The resampling quality stays as drawing the frame leaves it.
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    }

    if (caption.isNotEmpty())
    {
        g.setColour (TVJ::Col::metalLight);
        g.setFont (TVJ::makeFont (11.0f, true, 0.2f));
        g.drawText (caption, captionArea (getWidth(), getHeight()), juce::Justification::centred, true);
    }
}
