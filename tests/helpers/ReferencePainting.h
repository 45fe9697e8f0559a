// The editor's painting as it was before the panel and the meter frames were kept as images:
// the panel painted afresh on every call, and each meter frame resampled from the strip on every
// paint. The pixel tests hold the editor's painting against these, and the benchmarks measure
// the cost of painting this way beside the editor's own.
#pragma once

#include "EditorTestSupport.h"
#include "editor/Look.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ReferencePainting
{
namespace detail
{
    inline juce::Rectangle<int> nonNegative (int x, int y, int w, int h)
    {
        return { x, y, std::max (0, w), std::max (0, h) };
    }
} // namespace detail

/** The panel behind the controls, painted afresh from the panel's images and bands. */
inline void paintPanel (const EditorPanel& panel, juce::Rectangle<int> area, juce::Graphics& g)
{
    const auto& panelImage = panel.plate;
    const auto& wordmarkImage = panel.wordmark;
    const auto headerArea = panel.header;
    const auto knobArea = panel.knobs;
    const auto footerArea = panel.footer;

    namespace Col = TVJ::Col;

    const auto bounds = area.toFloat();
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
                detail::nonNegative (headerArea.getX(), headerArea.getY(), headerArea.getWidth() - 24, headerArea.getHeight() - 22),
                juce::Justification::bottomRight,
                true);

    g.setColour (Col::gold);
    g.setFont (TVJ::makeFont (10.0f, true, 0.35f));
    g.drawText ("ANALOG TONE SHAPER",
                detail::nonNegative (headerArea.getX(), headerArea.getY(), headerArea.getWidth() - 24, headerArea.getHeight() - 8),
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
    g.drawText ("TOVARIN  |  BRISVANE  " + BrisvaneEditor::versionCaption (BRISVANE_VERSION),
                detail::nonNegative (footerArea.getX() + 28, footerArea.getY(), footerArea.getWidth() - 28, footerArea.getHeight()),
                juce::Justification::centredLeft,
                true);
}

/** One meter, its frame resampled from the strip. */
inline void paintMeter (const VUMeter& meter, juce::Graphics& g)
{
    const auto& filmStrip = meter.filmStrip;

    if (! filmStrip.isValid())
        return;

    const auto frameSize = filmStrip.getWidth();
    const auto row = VUMeter::sourceRow (meter.frameIndex, frameSize, filmStrip.getHeight());
    const auto dest = VUMeter::destination (meter.getWidth(), meter.getHeight());

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (filmStrip, dest.getX(), dest.getY(), dest.getWidth(), dest.getHeight(), 0, row, frameSize, frameSize, false);

    if (meter.caption.isNotEmpty())
    {
        g.setColour (TVJ::Col::metalLight);
        g.setFont (TVJ::makeFont (11.0f, true, 0.2f));
        g.drawText (meter.caption, VUMeter::captionArea (meter.getWidth(), meter.getHeight()), juce::Justification::centred, true);
    }
}

/** The whole editor as JUCE paints it with its children (none of which is opaque or
    transformed), with the panel (the stock images, where the layout puts its bands) and the
    meters painted the old way. */
inline void paintEditor (BrisvaneEditor& e, juce::Graphics& g)
{
    {
        juce::Graphics::ScopedSaveState panelState (g);
        paintPanel (EditorTest::stockPanel (e.getLocalBounds()), e.getLocalBounds(), g);
    }

    const auto clip = g.getClipBounds();

    for (auto* child : e.getChildren())
    {
        if (! child->isVisible() || ! clip.intersects (child->getBounds()))
            continue;

        juce::Graphics::ScopedSaveState childState (g);

        if (! g.reduceClipRegion (child->getBounds()))
            continue;

        g.setOrigin (child->getPosition());

        if (auto* meter = dynamic_cast<VUMeter*> (child))
            paintMeter (*meter, g);
        else
            child->paintEntireComponent (g, false);
    }
}

/** Makes the editor paint the old way wherever its parent paints it (JUCE hands the painting of
    a component with a cached image to that image), and its meters repaint whole at every change
    of frame, as they did. Installed for the object's lifetime. */
class OldWayPainter
{
public:
    explicit OldWayPainter (BrisvaneEditor& e)
        : editor (e)
    {
        editor.setCachedComponentImage (new Painter (editor));

        for (auto* meter : { &EditorParts::inMeter (editor), &EditorParts::outMeter (editor) })
            meter->setCachedComponentImage (new WholeRepaints (*meter));
    }

    ~OldWayPainter()
    {
        editor.setCachedComponentImage (nullptr);
        EditorParts::inMeter (editor).setCachedComponentImage (nullptr);
        EditorParts::outMeter (editor).setCachedComponentImage (nullptr);
    }

private:
    struct WholeRepaints final : public juce::CachedComponentImage
    {
        explicit WholeRepaints (VUMeter& m)
            : meter (m)
        {
        }

        void paint (juce::Graphics& g) override { paintMeter (meter, g); }
        bool invalidateAll() override { return true; }

        bool invalidate (const juce::Rectangle<int>& area) override
        {
            if (area == meter.getLocalBounds())
                return true;

            meter.repaint(); // the whole meter instead
            return false;
        }

        void releaseResources() override {}

        VUMeter& meter;
    };

    struct Painter final : public juce::CachedComponentImage
    {
        explicit Painter (BrisvaneEditor& e)
            : target (e)
        {
        }

        void paint (juce::Graphics& g) override { paintEditor (target, g); }
        bool invalidateAll() override { return true; }
        bool invalidate (const juce::Rectangle<int>&) override { return true; }
        void releaseResources() override {}

        BrisvaneEditor& target;
    };

    BrisvaneEditor& editor;

    JUCE_DECLARE_NON_COPYABLE (OldWayPainter)
};
} // namespace ReferencePainting
