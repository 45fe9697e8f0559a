// The panel behind the controls: the brushed-metal background with its vignette and bevels, the
// header with the wordmark, title and gold rule, the recessed knob panel and the footer line.
// It reads only the images and layout bands the editor prepared. paint() blits the panel from an
// image of it made at the editor's size, and paints it afresh only when that image is out of date.
#include "PluginEditor.h"

#include "Look.h"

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

juce::String BrisvaneEditor::versionCaption (juce::StringRef version)
{
    const juce::String full (version);
    const int minorEnd = full.indexOfChar (full.indexOfChar ('.') + 1, '.');

    return "v" + (minorEnd < 0 ? full : full.substring (0, minorEnd));
}

bool BrisvaneEditor::PanelCache::madeFor (const BrisvaneEditor& e) const noexcept
{
    return image.isValid() && image.getWidth() == e.getWidth() && image.getHeight() == e.getHeight()
           && panel == e.panelImage && wordmark == e.wordmarkImage
           && header == e.headerArea && knobs == e.knobArea && footer == e.footerArea;
}

void BrisvaneEditor::paint (juce::Graphics& g)
{
    // Every meter's frame change repaints the panel behind the meter, and drawing the panel
    // image resampled costs a hundred times more than copying what it gives. So the panel is
    // painted once into an image of the editor's size and copied from there; the image is made
    // again when the editor's size, its layout bands or its two images change. It is made for
    // one device pixel per editor pixel: a context that scales (a host's content scale) gets
    // the panel painted directly, as the copy would be resampled again there.
    if (g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f || getWidth() <= 0 || getHeight() <= 0)
    {
        paintPanel (g);
        return;
    }

    if (! panelCache.madeFor (*this))
    {
        panelCache = {};
        juce::Image image (juce::Image::RGB, getWidth(), getHeight(), false);

        {
            juce::Graphics cacheGraphics (image);
            paintPanel (cacheGraphics);
        }

        panelCache = { image, panelImage, wordmarkImage, headerArea, knobArea, footerArea };
    }

    // The panel is opaque (its first step fills the whole editor with opaque colours), so it is
    // kept without alpha, and copying it is a plain copy of each pixel.
    g.drawImageAt (panelCache.image, 0, 0);
}

void BrisvaneEditor::paintPanel (juce::Graphics& g) const
{
    namespace Col = TVJ::Col;

    const auto bounds = getLocalBounds().toFloat();
    const float width = bounds.getWidth();
    const float height = bounds.getHeight();

    // Background: a dark vertical gradient, the brushed-metal plate over it, a vignette and a
    // light outer and dark inner bevel.
    g.setGradientFill (juce::ColourGradient (Col::bg, 0.0f, 0.0f, Col::panel, 0.0f, height, false));
    g.fillAll();

    if (panelImage.isValid())
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (panelImage, bounds, juce::RectanglePlacement::stretchToFit);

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
    if (wordmarkImage.isValid())
    {
        const int band = std::max (0, std::max (0, headerArea.getHeight() - 14) - 18);
        const float aspect = (float) wordmarkImage.getWidth() / (float) wordmarkImage.getHeight();
        float drawnWidth = aspect * (float) band;
        float drawnHeight = (float) band;

        if (drawnWidth > 220.0f)
        {
            drawnWidth = 220.0f;
            drawnHeight = 220.0f / aspect;
        }

        const float left = (float) headerArea.getX() + 24.0f;
        const int centreY = headerArea.getY() + 14 + band / 2;

        g.setOpacity (1.0f);
        g.drawImage (wordmarkImage, { left, (float) centreY - drawnHeight / 2.0f, drawnWidth, drawnHeight }, juce::RectanglePlacement::centred);
    }

    // Title and subtitle, right-aligned above the rule.
    g.setColour (Col::metalLight);
    g.setFont (TVJ::makeFont (22.0f, true, 0.3f));
    g.drawText ("BRISVANE",
                nonNegative (headerArea.getX(), headerArea.getY(), headerArea.getWidth() - 24, headerArea.getHeight() - 22),
                juce::Justification::bottomRight,
                true);

    g.setColour (Col::gold);
    g.setFont (TVJ::makeFont (10.0f, true, 0.35f));
    g.drawText ("ANALOG TONE SHAPER",
                nonNegative (headerArea.getX(), headerArea.getY(), headerArea.getWidth() - 24, headerArea.getHeight() - 8),
                juce::Justification::bottomRight,
                true);

    // Gold rule under the header, bright in the middle and fading out at both ends, with a
    // faint glow over it.
    {
        const float y = (float) (headerArea.getY() + headerArea.getHeight());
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
        const auto k = knobArea.toFloat();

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
                nonNegative (footerArea.getX() + 28, footerArea.getY(), footerArea.getWidth() - 28, footerArea.getHeight()),
                juce::Justification::centredLeft,
                true);
}
