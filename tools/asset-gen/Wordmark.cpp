// The maker's wordmark: "TOVARIN" in bold capitals, a gold initial followed by brushed
// silver, bevelled, with a soft shadow, on transparency.
#include "Assets.h"
#include "Raster.h"

namespace AssetGen
{

namespace
{

    // Size of the finished picture. With ss at 4 the drawing happens on a 2800 by 432 canvas, so
    // lengths in output pixels are multiplied by s before use.
    constexpr int outW = 700, outH = 108;
    constexpr int ss = 4;
    constexpr std::uint32_t seed = 0x70a41bu;
    constexpr float bevel = 4.5f; // output pixels

    /** Glyph outlines of the name in JUCE's default sans-serif, bold, one path per letter,
        already placed to fill the picture. */
    juce::Array<juce::Path> letterPaths (juce::Rectangle<float> box)
    {
        juce::Font font (juce::Font::getDefaultSansSerifFontName(), 100.0f, juce::Font::bold);
        font.setExtraKerningFactor (0.07f);

        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, "TOVARIN", 0.0f, 0.0f);

        juce::Array<juce::Path> paths;
        juce::Rectangle<float> bounds;

        for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        {
            juce::Path p;
            glyphs.getGlyph (i).createPath (p);
            // The first glyph sets the bounds and later ones widen them, so the fit follows the
            // drawn outlines rather than the font's line height.
            bounds = paths.isEmpty() ? p.getBounds() : bounds.getUnion (p.getBounds());
            paths.add (p);
        }

        // The smaller ratio fits the whole word without stretching it. Centring on the origin
        // first makes the scaling act about the word's middle, and sharing one transform keeps the
        // letter spacing.
        const auto scale = juce::jmin (box.getWidth() / bounds.getWidth(), box.getHeight() / bounds.getHeight());
        const auto placed = juce::AffineTransform::translation (-bounds.getCentreX(), -bounds.getCentreY())
                                .scaled (scale)
                                .translated (box.getCentreX(), box.getCentreY());

        for (auto& p : paths)
            p.applyTransform (placed);

        return paths;
    }

} // namespace

juce::Image renderWordmark()
{
    constexpr int w = outW * ss, h = outH * ss;
    const auto s = (float) ss;

    // Room at the bottom for the shadow and at the sides for the bevel's anti-aliasing.
    const juce::Rectangle<float> box (6.0f * s, 7.0f * s, (float) (outW - 12) * s, (float) (outH - 19) * s);
    // The box covers canvas rows 28 to 384 of 432, leaving 48 rows, or 12 output pixels, below it.
    const auto letters = letterPaths (box);

    juce::Path initial = letters[0], rest;

    for (int i = 1; i < letters.size(); ++i)
        rest.addPath (letters[i]);

    juce::Path all (initial);
    all.addPath (rest);

    const auto goldMask = rasterise (initial, w, h);
    const auto silverMask = rasterise (rest, w, h);
    auto distance = distanceToOutline (all, w, h, bevel * s);
    Field mask (w, h);

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            mask.at (x, y) = std::max (goldMask.at (x, y), silverMask.at (x, y));

            // Pixels less than half covered count as outside. Their distance must be zeroed before
            // bevelHeight reads the field, so that the relief comes from the letters' insides
            // alone.
            if (mask.at (x, y) < 0.5f)
                distance.at (x, y) = 0.0f;
        }

    const auto height = blur (bevelHeight (distance, bevel * s, 0.9f), 0.5f * s);
    const auto shadow = blur (mask.shifted (0, (int) (3.0f * s)), 3.0f * s);

    const auto textBounds = all.getBounds();
    Canvas canvas (w, h);

    for (int y = 0; y < h; ++y)
    {
        // Each letter sweeps through the studio's horizon over its own height.
        const auto py = ((float) y + 0.5f - textBounds.getCentreY()) / (0.62f * textBounds.getHeight());

        for (int x = 0; x < w; ++x)
        {
            // Across the word px runs from -0.35 to 0.35, while py spans about -0.81 to 0.81, so
            // the lighting position changes less along the word than down it.
            const auto px = ((float) x + 0.5f - textBounds.getCentreX()) / (0.5f * textBounds.getWidth()) * 0.35f;
            auto result = Rgba{ 0.0f, 0.0f, 0.0f, 0.55f * shadow.at (x, y) };
            const auto gCov = goldMask.at (x, y), sCov = silverMask.at (x, y);

            if (gCov > 0.0f || sCov > 0.0f)
            {
                const auto n = normalAt (height, x, y);
                // Halving y as an integer gives two canvas rows the same grain, so a streak is
                // half an output pixel high.
                const auto grain = brushedGrain (y / 2, (float) x * 0.5f, seed);

                if (sCov > 0.0f)
                {
                    // A studio light of 1 with no grain gives 0.9 here and reads the ramp at 0.87;
                    // gold would read its own at 1.0.
                    const auto lum = studioLight (n, px, py, 0.20f) * 0.9f + 0.06f * grain;
                    result = silverRamp().at (0.06f + 0.90f * lum).withCoverage (sCov).over (result);
                }

                // Gold is composited last, so it lies over silver wherever both cover a pixel.
                if (gCov > 0.0f)
                {
                    const auto lum = studioLight (n, px, py, 0.14f) + 0.03f * grain;
                    result = goldRamp().at (0.08f + 0.92f * lum).withCoverage (gCov).over (result);
                }
            }

            canvas.at (x, y) = result;
        }
    }

    return downsample (canvas, ss, true);
}

} // namespace AssetGen
