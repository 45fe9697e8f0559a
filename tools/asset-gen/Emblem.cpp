// The maker's emblem: a winged gold "T" woven through a brushed-silver ring. The ring
// passes over both wings and under the spear-shaped foot of the stem.
#include "Assets.h"
#include "Raster.h"

namespace AssetGen
{

namespace
{

    constexpr int outW = 320, outH = 251;
    constexpr int ss = 4; // supersampling factor
    constexpr std::uint32_t seed = 0x7e3b1au;

    // The drawing is laid out on a grid 4 px lower than the picture, then lifted, so the
    // spear point and its shadow stay clear of the bottom edge.
    constexpr float lift = 4.0f;

    const juce::Point<float> ringCentre{ 160.0f, 132.0f - lift };
    constexpr float ringOuter = 110.0f, ringInner = 86.0f;

    /** Everything above this line (output pixels) has the ring on top, everything below the T. */
    constexpr float weaveSplitY = 150.0f - lift;

    juce::Path monogramT()
    {
        juce::Path p;
        // Upper edge of the wings: a shallow arch.
        p.startNewSubPath (8.0f, 66.0f);
        p.quadraticTo (84.0f, 50.0f, 160.0f, 50.0f);
        p.quadraticTo (236.0f, 50.0f, 312.0f, 66.0f);
        // Right wing tip, cut on a slant, then its underside sweeping into the stem.
        p.lineTo (294.0f, 90.0f);
        p.quadraticTo (214.0f, 90.0f, 186.0f, 104.0f);
        // Stem, narrowing slightly, ending in a spear point.
        p.lineTo (182.0f, 206.0f);
        p.lineTo (160.0f, 249.0f);
        p.lineTo (138.0f, 206.0f);
        p.lineTo (134.0f, 104.0f);
        p.quadraticTo (106.0f, 90.0f, 26.0f, 90.0f);
        p.closeSubPath();
        return p;
    }

    juce::Path ring()
    {
        juce::Path p;
        p.addEllipse (ringCentre.x - ringOuter, ringCentre.y - ringOuter, ringOuter * 2.0f, ringOuter * 2.0f);
        p.addEllipse (ringCentre.x - ringInner, ringCentre.y - ringInner, ringInner * 2.0f, ringInner * 2.0f);
        p.setUsingNonZeroWinding (false);
        return p;
    }

    Field heightOf (const juce::Path& path, const Field& mask, float bevel)
    {
        auto distance = distanceToOutline (path, mask.getWidth(), mask.getHeight(), bevel * (float) ss);

        for (int y = 0; y < mask.getHeight(); ++y)
            for (int x = 0; x < mask.getWidth(); ++x)
                if (mask.at (x, y) < 0.5f)
                    distance.at (x, y) = 0.0f;

        return blur (bevelHeight (distance, bevel * (float) ss, 0.9f), 0.5f * (float) ss);
    }

} // namespace

juce::Image renderEmblem()
{
    constexpr int w = outW * ss, h = outH * ss;
    const auto scale = juce::AffineTransform::scale ((float) ss);

    auto tPath = monogramT();
    tPath.applyTransform (juce::AffineTransform::translation (0.0f, -lift).followedBy (scale));
    auto ringPath = ring();
    ringPath.applyTransform (scale);

    const auto tMask = rasterise (tPath, w, h);
    const auto ringMask = rasterise (ringPath, w, h);
    const auto tHeight = heightOf (tPath, tMask, 7.0f);
    const auto ringHeight = heightOf (ringPath, ringMask, 5.5f);

    // Shadows each element casts where it lies on top, and a hairline gap it leaves around itself.
    const auto ringShadow = blur (ringMask.shifted (2 * ss, 3 * ss), 2.6f * (float) ss);
    const auto tShadow = blur (tMask.shifted (2 * ss, 3 * ss), 2.6f * (float) ss);
    const auto ringHalo = blur (ringMask, 1.1f * (float) ss);
    const auto tHalo = blur (tMask, 1.1f * (float) ss);

    // Soft drop shadow of the whole emblem onto whatever it is drawn over.
    Field unionMask (w, h);

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            unionMask.at (x, y) = std::max (tMask.at (x, y), ringMask.at (x, y));

    const auto dropShadow = blur (unionMask.shifted (0, 3 * ss), 3.5f * (float) ss);

    Canvas canvas (w, h);

    for (int y = 0; y < h; ++y)
    {
        const auto oy = ((float) y + 0.5f) / (float) ss;
        const auto py = (oy - (112.0f - lift)) / 125.0f;
        const auto ringOnTop = oy < weaveSplitY;

        for (int x = 0; x < w; ++x)
        {
            const auto tCov = tMask.at (x, y), ringCov = ringMask.at (x, y);
            auto result = Rgba{ 0.0f, 0.0f, 0.0f, 0.42f * dropShadow.at (x, y) };

            if (tCov <= 0.0f && ringCov <= 0.0f)
            {
                canvas.at (x, y) = result;
                continue;
            }

            const auto ox = ((float) x + 0.5f) / (float) ss;
            const auto px = (ox - 160.0f) / 160.0f;

            Rgba gold, silver;

            if (tCov > 0.0f)
            {
                const auto n = normalAt (tHeight, x, y);
                const auto grain = brushedGrain (y / 2, (float) x * 0.5f, seed);
                auto lum = studioLight (n, px, py, 0.14f) + 0.025f * grain;

                if (ringOnTop)
                    lum *= (1.0f - 0.60f * ringShadow.at (x, y)) * (1.0f - 0.70f * juce::jmax (0.0f, ringHalo.at (x, y) - ringCov));

                gold = goldRamp().at (0.14f + 0.86f * lum).withCoverage (tCov);
            }

            if (ringCov > 0.0f)
            {
                const auto n = normalAt (ringHeight, x, y);
                const auto dx = ox - ringCentre.x, dy = oy - ringCentre.y;
                const auto r = std::sqrt (dx * dx + dy * dy);
                const auto angle = std::atan2 (dx, -dy);

                // Concentric brushing: grain runs around the ring, and its grooves throw a
                // soft highlight along the light's direction (top left and bottom right).
                const auto grain = brushedGrain ((std::int32_t) std::floor (r * 3.0f), angle * r * 3.0f, seed + 11u);
                const auto lightAngle = -0.42f;
                const auto across = std::sin (angle - lightAngle);
                const auto streak = std::exp (-across * across * 5.0f) * (0.6f + 0.4f * std::cos (angle - lightAngle));

                auto lum = studioLight (n, px, py, 0.22f) * 0.86f + 0.16f * streak + 0.05f * grain;

                if (! ringOnTop)
                    lum *= (1.0f - 0.60f * tShadow.at (x, y)) * (1.0f - 0.70f * juce::jmax (0.0f, tHalo.at (x, y) - tCov));

                silver = silverRamp().at (0.08f + 0.86f * lum).withCoverage (ringCov);
            }

            result = ringOnTop ? silver.over (gold.over (result)) : gold.over (silver.over (result));
            canvas.at (x, y) = result;
        }
    }

    return downsample (canvas, ss, true);
}

} // namespace AssetGen
