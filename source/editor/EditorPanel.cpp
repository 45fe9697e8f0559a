// The panel behind the controls, painted afresh or copied from the image of it kept for the
// device pixels it is painted on.
#include "EditorPanel.h"

#include "Look.h"
#include "PluginEditor.h"

namespace
{
juce::Rectangle<int> nonNegative (int x, int y, int w, int h)
{
    return { x, y, std::max (0, w), std::max (0, h) };
}

// Built once: paint runs again behind every moving meter.
const juce::String& footerText()
{
    static const juce::String text = "TOVARIN  |  BRISVANE  " + BrisvaneEditor::versionCaption (BRISVANE_VERSION);
    return text;
}
} // namespace

bool EditorPanel::KeptImage::madeFor (const EditorPanel& p, juce::Rectangle<int> paintBounds, const DeviceGrid& paintGrid) const noexcept
{
    return image.isValid() && grid.fits (paintGrid) && bounds == paintBounds
           && plate == p.plate && wordmark == p.wordmark
           && header == p.header && knobs == p.knobs && footer == p.footer;
}

void EditorPanel::paint (juce::Graphics& g, juce::Rectangle<int> bounds)
{
    const auto grid = DeviceGrid::of (g);

    // A transform that is not a plain scale (a rotation, or x and y scaled differently) would
    // resample any copy again, so the panel is painted directly there.
    if (! grid.has_value() || bounds.isEmpty())
    {
        paintAfresh (g, bounds);
        return;
    }

    if (! kept.madeFor (*this, bounds, *grid))
    {
        kept = {};

        // The panel is opaque (its first step fills the whole of it with opaque colours): where
        // it covers whole device pixels it is kept without alpha, and copying it is a plain
        // copy of each pixel. A panel whose edges fall inside device pixels keeps their
        // coverage, so that the copy blends them as painting does.
        const auto pixels = grid->pixelsOf (bounds);
        const auto format = grid->coversWholePixels (bounds) ? juce::Image::RGB : juce::Image::ARGB;
        juce::Image image (format, pixels.getWidth(), pixels.getHeight(), format == juce::Image::ARGB);

        {
            juce::Graphics keptGraphics (image);
            keptGraphics.addTransform (grid->imageTransform (pixels.getPosition()));
            paintAfresh (keptGraphics, bounds);
        }

        kept = { image, *grid, pixels.getPosition(), bounds, plate, wordmark, header, knobs, footer };
    }

    grid->drawAt (g, kept.image, kept.topLeft);
}

void EditorPanel::paintAfresh (juce::Graphics& g, juce::Rectangle<int> area) const
{
    namespace Col = TVJ::Col;

    const auto bounds = area.toFloat();
    const float width = bounds.getWidth();
    const float height = bounds.getHeight();

    // Background: a dark vertical gradient, the brushed-metal plate over it, a vignette and a
    // light outer and dark inner bevel.
    g.setGradientFill (juce::ColourGradient (Col::bg, 0.0f, 0.0f, Col::panel, 0.0f, height, false));
    g.fillAll();

    if (plate.isValid())
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (plate, bounds, juce::RectanglePlacement::stretchToFit);

        const float cx = bounds.getX() + width / 2.0f;
        const float cy = bounds.getY() + height / 2.0f;
        g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, cx, cy, juce::Colours::black.withAlpha (0.55f), cx, -0.25f * height, true));
        g.fillRect (bounds);

        g.setColour (Col::metalLight.withAlpha (0.18f));
        g.drawRoundedRectangle (bounds.reduced (1.5f), 6.0f, 1.5f);

        g.setColour (juce::Colours::black.withAlpha (0.8f));
        g.drawRoundedRectangle (bounds.reduced (4.5f), 4.0f, 1.5f);
    }

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    // Wordmark at the left of the header, at most 220 px wide.
    if (wordmark.isValid())
    {
        const int band = std::max (0, std::max (0, header.getHeight() - 14) - 18);
        const float aspect = (float) wordmark.getWidth() / (float) wordmark.getHeight();
        float drawnWidth = aspect * (float) band;
        float drawnHeight = (float) band;

        if (drawnWidth > 220.0f)
        {
            drawnWidth = 220.0f;
            drawnHeight = 220.0f / aspect;
        }

        const float left = (float) header.getX() + 24.0f;
        const int centreY = header.getY() + 14 + band / 2;

        g.setOpacity (1.0f);
        g.drawImage (wordmark, { left, (float) centreY - drawnHeight / 2.0f, drawnWidth, drawnHeight }, juce::RectanglePlacement::centred);
    }

    // Title and subtitle, right-aligned above the rule.
    g.setColour (Col::metalLight);
    g.setFont (TVJ::makeFont (22.0f, true, 0.3f));
    g.drawText ("BRISVANE",
                nonNegative (header.getX(), header.getY(), header.getWidth() - 24, header.getHeight() - 22),
                juce::Justification::bottomRight,
                true);

    g.setColour (Col::gold);
    g.setFont (TVJ::makeFont (10.0f, true, 0.35f));
    g.drawText ("ANALOG TONE SHAPER",
                nonNegative (header.getX(), header.getY(), header.getWidth() - 24, header.getHeight() - 8),
                juce::Justification::bottomRight,
                true);

    // Gold rule under the header, bright in the middle and fading out at both ends, with a
    // faint glow over it.
    {
        const float y = (float) (header.getY() + header.getHeight());
        const float x0 = 24.0f;
        const float x1 = width - 24.0f;

        juce::ColourGradient line (Col::gold.withAlpha (0.0f), x0, y, Col::gold.withAlpha (0.0f), x1, y, false);
        line.addColour (0.5, Col::goldBright);
        g.setGradientFill (line);
        g.fillRect (x0, y, width - 48.0f, 1.5f);

        juce::ColourGradient glow (Col::gold.withAlpha (0.0f), x0, y, Col::gold.withAlpha (0.0f), x1, y, false);
        glow.addColour (0.5, Col::gold.withAlpha (0.25f));
        g.setGradientFill (glow);
        g.fillRect (x0, y - 3.0f, width - 48.0f, 7.0f);
    }

    // The recessed panel behind the knobs, with a rim lit from the top left.
    {
        const auto k = knobs.toFloat();

        g.setColour (juce::Colours::black.withAlpha (0.38f));
        g.fillRoundedRectangle (k, 8.0f);

        g.setGradientFill (juce::ColourGradient (Col::metalLight.withAlpha (0.35f), k.getX(), k.getY(), Col::metalDark.withAlpha (0.1f), k.getRight(), k.getBottom(), false));
        g.drawRoundedRectangle (k.getX() + 0.5f, k.getY() + 0.5f, std::max (0.0f, k.getWidth() - 1.0f), std::max (0.0f, k.getHeight() - 1.0f), 8.0f, 1.0f);

        g.setColour (juce::Colours::black.withAlpha (0.85f));
        g.fillRect (k.getX() + 8.0f, k.getY(), k.getWidth() - 16.0f, 2.0f);

        g.setColour (Col::metalLight.withAlpha (0.1f));
        g.fillRect (k.getX() + 8.0f, k.getY() + 2.0f, k.getWidth() - 16.0f, 1.0f);
    }

    // Maker and version in the footer.
    g.setColour (Col::metalDark.withAlpha (0.6f));
    g.setFont (TVJ::makeFont (11.0f, true, 0.2f));
    g.drawText (footerText(),
                nonNegative (footer.getX() + 28, footer.getY(), footer.getWidth() - 28, footer.getHeight()),
                juce::Justification::centredLeft,
                true);
}
