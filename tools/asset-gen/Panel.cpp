// The editor's background plate: dark, horizontally brushed metal with a soft sheen
// near the top centre. Opaque; the editor stretches it to its own size.
#include "Assets.h"
#include "Raster.h"

namespace AssetGen
{

juce::Image renderPanel()
{
    constexpr int w = 1344, h = 768;
    constexpr std::uint32_t seed = 0x5a17e1u;
    Canvas canvas (w, h);

    for (int y = 0; y < h; ++y)
    {
        const auto v = (float) y / (float) (h - 1);

        for (int x = 0; x < w; ++x)
        {
            const auto u = (float) x / (float) (w - 1);

            // Base: a little lighter towards the bottom, where the editor's own gradient is lighter too.
            const auto base = mix (0.083f, 0.112f, v);

            // Sheen: a wide soft ellipse just below the top edge.
            const auto dx = (u - 0.5f) / 0.46f, dy = (v - 0.10f) / 0.42f;
            const auto sheen = std::exp (-(dx * dx + dy * dy) * 1.6f);

            // Grain: two rows of streaks blended so that neighbouring rows are related but
            // never equal; the editor scales rows by about 0.8, which must not read as stripes.
            const auto g = 0.7f * brushedGrain (y, (float) x, seed) + 0.3f * brushedGrain (y + 1, (float) x, seed);
            const auto grainAmount = 0.010f + 0.022f * sheen;

            // The sheen itself is streaky: brushed metal reflects along its grooves.
            const auto lum = base + 0.072f * sheen * (1.0f + 0.30f * g) + grainAmount * g;

            // Dither by half a step so the gradients do not band.
            const auto dither = (hashUnit (x, y, seed + 99u) - 0.5f) / 255.0f;
            const auto l = lum + dither;
            canvas.at (x, y) = Rgba::opaque (l * 0.985f, l * 0.99f, l * 1.03f);
        }
    }

    return canvas.toImage (false);
}

} // namespace AssetGen
