// Film strip of the round analogue VU meter: 128 frames of the whole instrument, the
// needle stepping evenly from its rest stop to the end of the scale. The static parts
// (bezel, face, printed scales, pivot shroud, glass) are drawn once; only the needle and
// its shadow are drawn per frame.
#include "Assets.h"
#include "Raster.h"

namespace AssetGen
{

namespace
{

    constexpr int frameSize = 220;
    constexpr int ss = 3;
    constexpr std::uint32_t seed = 0x0f0ce1u;

    // Frame-pixel geometry.
    const juce::Point<float> centre{ 110.0f, 110.0f };
    constexpr float bezelOuter = 103.0f; // leaves the top seven rows of the frame transparent
    constexpr float bezelInner = 94.0f;
    constexpr float trimInner = 92.2f; // thin polished ring between bezel and face
    constexpr float faceRadius = trimInner;

    // The pivot sits low, under the shroud, so that the arc is long enough for its figures.
    const juce::Point<float> pivot{ 110.0f, 214.0f };
    constexpr float scaleRadius = 148.0f;   // the main arc
    constexpr float figureRadius = 161.0f;  // centre line of its figures
    constexpr float percentRadius = 126.0f; // the per-cent arc
    constexpr float percentLabelRadius = 114.5f;
    constexpr float needleLength = 154.0f;

    const juce::Point<float> shroudCentre{ 110.0f, 206.0f };
    constexpr float shroudRadius = 26.0f;

    // The needle's travel: equal steps over this many degrees, centred on twelve o'clock.
    constexpr float sweepDegrees = 53.0f;

    const juce::Colour ink (0xff1b1a17), red (0xffc42a1c);

    /** Scale position 0..1 (0 = rest, 1 = end of scale) of a VU reading: the needle
        follows the signal's voltage, so the marks crowd towards the top. */
    float positionOfVu (float vu) noexcept
    {
        return std::pow (10.0f, vu / 20.0f) / std::pow (10.0f, 3.0f / 20.0f);
    }

    float angleOfPosition (float position) noexcept
    {
        return juce::degreesToRadians (-0.5f * sweepDegrees + sweepDegrees * position);
    }

    juce::Point<float> polar (float radius, float angle) noexcept
    {
        return { pivot.x + radius * std::sin (angle), pivot.y - radius * std::cos (angle) };
    }

    juce::Font scaleFont (float height)
    {
        juce::Font f (juce::Font::getDefaultSansSerifFontName(), height, juce::Font::bold);
        f.setHorizontalScale (0.86f);
        return f;
    }

    /** Text centred on a point and turned to lie along the arc. */
    void drawOnArc (juce::Graphics& g, const juce::String& text, float radius, float angle, const juce::Font& font)
    {
        const auto at = polar (radius, angle);
        juce::Graphics::ScopedSaveState save (g);
        g.addTransform (juce::AffineTransform::rotation (angle, at.x, at.y));
        g.setFont (font);
        g.drawText (text, juce::Rectangle<float> (at.x - 20.0f, at.y - 10.0f, 40.0f, 20.0f), juce::Justification::centred, false);
    }

    void drawTick (juce::Graphics& g, float angle, float r0, float r1, float thickness)
    {
        g.drawLine (juce::Line<float> (polar (r0, angle), polar (r1, angle)), thickness);
    }

    void strokeArc (juce::Graphics& g, float radius, float a0, float a1, float thickness)
    {
        juce::Path arc;
        arc.addCentredArc (pivot.x, pivot.y, radius, radius, 0.0f, a0, a1, true);
        g.strokePath (arc, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    }

    //==============================================================================
    /** Bezel, trim ring and face, sample by sample. */
    Canvas renderBody()
    {
        constexpr int w = frameSize * ss;
        Canvas canvas (w, w);
        const auto s = (float) ss;

        for (int y = 0; y < w; ++y)
        {
            for (int x = 0; x < w; ++x)
            {
                const auto fx = ((float) x + 0.5f) / s, fy = ((float) y + 0.5f) / s;
                const auto dx = fx - centre.x, dy = fy - centre.y;
                const auto r = std::sqrt (dx * dx + dy * dy);
                const auto rx = dx / std::max (r, 1.0e-4f), ry = dy / std::max (r, 1.0e-4f);
                const auto px = dx / bezelOuter, py = dy / bezelOuter;

                // Soft shadow of the whole meter on the panel, cast downwards.
                const auto sdx = fx - centre.x, sdy = fy - (centre.y + 3.0f);
                const auto shadowR = std::sqrt (sdx * sdx + sdy * sdy);
                Rgba pixel{ 0.0f, 0.0f, 0.0f, 0.50f * (1.0f - smoothstep (bezelOuter - 4.0f, bezelOuter + 3.0f, shadowR)) };

                // Coverage of the bezel's outline, anti-aliased over one sample.
                const auto outerCov = clamp01 ((bezelOuter - r) * s + 0.5f);

                if (outerCov <= 0.0f)
                {
                    canvas.at (x, y) = pixel;
                    continue;
                }

                Rgb colour;

                if (r >= bezelInner)
                {
                    // Rounded black bezel: a parabola over its width, crest a little inside the middle.
                    const auto t = (r - bezelInner) / (bezelOuter - bezelInner);
                    const auto dhdr = -2.0f * (t - 0.38f) / 0.40f / (bezelOuter - bezelInner) * 7.0f;
                    const auto n = Vec3{ -dhdr * rx, -dhdr * ry, 1.0f }.normalised();
                    auto lum = glossyBlack (n, px, py, 40.0f);
                    lum += 0.012f * brushedGrain ((std::int32_t) std::floor (r * 4.0f), std::atan2 (dx, -dy) * r * 4.0f, seed);
                    colour = Rgb{ lum * 0.97f, lum * 0.97f, lum };
                }
                else if (r >= trimInner)
                {
                    // Polished trim: a half-round bead.
                    const auto t = (r - trimInner) / (bezelInner - trimInner) * 2.0f - 1.0f;
                    const auto n = Vec3{ t * 1.3f * rx, t * 1.3f * ry, 1.0f }.normalised();
                    const auto lum = studioLight (n, px, py, 0.08f);
                    colour = silverRamp().at (0.05f + 0.9f * lum) * 0.92f;
                }
                else
                {
                    // Cream face: warm in the middle, deeper towards the rim, with fine paper tooth.
                    const auto edge = r / faceRadius;
                    auto face = mix (rgbFromHex (0xf6eed6), rgbFromHex (0xe3d4a8), smoothstep (0.15f, 1.0f, edge));
                    // Smooth at the pixel scale: shown at 190 px, finer tooth would only read as noise.
                    const auto tooth = 0.65f * valueNoise (fx * 0.9f, fy * 0.9f, seed + 3u) + 0.35f * valueNoise (fx * 0.3f, fy * 0.3f, seed + 4u) - 0.5f;
                    face = face * (1.0f + 0.030f * tooth);

                    // The bezel shades the face's rim, most at the top where the light comes from.
                    const auto rimShadow = std::exp (-(faceRadius - r) / 3.5f) * (0.40f + 0.30f * clamp01 (-ry));
                    const auto deepShadow = std::exp (-(faceRadius - r) / 12.0f) * 0.12f * clamp01 (-ry + 0.3f);
                    face = face * (1.0f - rimShadow - deepShadow);

                    // The pivot shroud's own soft shadow.
                    const auto shx = fx - shroudCentre.x, shy = fy - (shroudCentre.y - 1.5f);
                    const auto shroudShadow = 1.0f - smoothstep (shroudRadius - 1.0f, shroudRadius + 6.0f, std::sqrt (shx * shx + shy * shy));
                    face = face * (1.0f - 0.30f * shroudShadow);
                    colour = face;
                }

                pixel = colour.withCoverage (outerCov).over (pixel);
                canvas.at (x, y) = pixel;
            }
        }

        return canvas;
    }

    /** The printed scales, drawn with JUCE over the face (graphics scaled to frame pixels). */
    void drawScales (juce::Graphics& g)
    {
        const auto figureFont = scaleFont (12.5f);
        const auto smallFont = scaleFont (10.0f);
        const auto zeroVu = positionOfVu (0.0f);
        const auto a20 = angleOfPosition (positionOfVu (-20.0f));
        const auto a0 = angleOfPosition (zeroVu);
        const auto aEnd = angleOfPosition (1.0f);

        // Red band over the positive range, then the arc itself.
        g.setColour (red);
        strokeArc (g, scaleRadius + 2.6f, a0, aEnd, 5.2f);
        g.setColour (ink);
        strokeArc (g, scaleRadius, a20, a0, 1.3f);

        struct Mark
        {
            float vu;
            const char* label;
        };

        const Mark majors[]{ { -20.0f, "20" }, { -10.0f, "10" }, { -7.0f, "7" }, { -5.0f, "5" }, { -3.0f, "3" }, { -2.0f, "2" }, { -1.0f, "1" }, { 0.0f, "0" }, { 1.0f, "1" }, { 2.0f, "2" }, { 3.0f, "3" } };

        for (const auto& m : majors)
        {
            const auto a = angleOfPosition (positionOfVu (m.vu));
            const auto positive = m.vu > 0.0f;
            g.setColour (positive ? red : ink);
            drawTick (g, a, scaleRadius - 0.6f, scaleRadius + 7.5f, m.vu == 0.0f ? 1.9f : 1.4f);
            drawOnArc (g, m.label, figureRadius, a, figureFont);
        }

        for (auto vu : { -15.0f, -6.0f, -4.0f, -0.5f, 0.5f, 1.5f, 2.5f })
        {
            g.setColour (vu > 0.0f ? red : ink);
            drawTick (g, angleOfPosition (positionOfVu (vu)), scaleRadius - 0.6f, scaleRadius + 4.5f, 1.0f);
        }

        // Minus before the scale's start, plus after its end, as drawn bars.
        {
            const auto a = angleOfPosition (-0.085f);
            const auto at = polar (scaleRadius + 3.0f, a);
            juce::Path minus;
            minus.addRoundedRectangle (at.x - 4.2f, at.y - 1.0f, 8.4f, 2.0f, 0.5f);
            g.setColour (ink);
            g.fillPath (minus, juce::AffineTransform::rotation (a, at.x, at.y));
        }
        {
            const auto a = angleOfPosition (1.075f);
            const auto at = polar (scaleRadius + 3.0f, a);
            juce::Path plus;
            plus.addRoundedRectangle (at.x - 4.2f, at.y - 1.0f, 8.4f, 2.0f, 0.5f);
            plus.addRoundedRectangle (at.x - 1.0f, at.y - 4.2f, 2.0f, 8.4f, 0.5f);
            g.setColour (red);
            g.fillPath (plus, juce::AffineTransform::rotation (a, at.x, at.y));
        }

        // Per-cent scale below: 100 % sits under 0 VU, 0 % at the needle's rest.
        g.setColour (ink.withAlpha (0.9f));
        strokeArc (g, percentRadius, angleOfPosition (0.0f), a0, 1.0f);

        for (int pct = 0; pct <= 100; pct += 10)
        {
            const auto a = angleOfPosition (zeroVu * (float) pct / 100.0f);
            const auto major = pct % 20 == 0;
            drawTick (g, a, percentRadius + 0.5f, percentRadius - (major ? 5.0f : 3.2f), major ? 1.2f : 0.9f);

            // The "0" stands just left of its tick, where the resting needle does not hide it.
            if (major)
                drawOnArc (g, juce::String (pct), percentLabelRadius, pct == 0 ? a - juce::degreesToRadians (2.8f) : a, smallFont);
        }

        drawOnArc (g, "%", percentLabelRadius - 0.5f, angleOfPosition (zeroVu) + juce::degreesToRadians (7.0f), smallFont);

        // Caption.
        auto caption = juce::Font (juce::Font::getDefaultSansSerifFontName(), 11.0f, juce::Font::bold);
        caption.setExtraKerningFactor (0.10f);
        g.setFont (caption);
        g.setColour (ink.withAlpha (0.85f));
        g.drawText ("VU METER", juce::Rectangle<float> (50.0f, 128.0f, 120.0f, 14.0f), juce::Justification::centred, false);
    }

    /** Pivot shroud and glass: everything that lies over the needle. */
    Canvas renderCover()
    {
        constexpr int w = frameSize * ss;
        Canvas canvas (w, w);
        const auto s = (float) ss;

        for (int y = 0; y < w; ++y)
        {
            for (int x = 0; x < w; ++x)
            {
                const auto fx = ((float) x + 0.5f) / s, fy = ((float) y + 0.5f) / s;
                const auto dx = fx - centre.x, dy = fy - centre.y;
                const auto r = std::sqrt (dx * dx + dy * dy);
                const auto faceCov = clamp01 ((faceRadius - r) * s + 0.5f);

                if (faceCov <= 0.0f)
                    continue;

                Rgba pixel;

                // Shroud: a black dome over the pivot, cut off by the face's rim.
                const auto sx = fx - shroudCentre.x, sy = fy - shroudCentre.y;
                const auto sr = std::sqrt (sx * sx + sy * sy);
                const auto shroudCov = clamp01 ((shroudRadius - sr) * s + 0.5f);

                if (shroudCov > 0.0f)
                {
                    const auto u = sx / shroudRadius, v = sy / shroudRadius;
                    const auto zz = std::sqrt (std::max (0.0f, 1.0f - u * u - v * v));
                    const auto n = Vec3{ u, v, zz * 1.6f }.normalised();
                    const auto lum = glossyBlack (n, dx / bezelOuter, dy / bezelOuter, 30.0f);
                    pixel = Rgb{ lum * 0.97f, lum * 0.97f, lum }.withCoverage (shroudCov * faceCov);
                }

                // Glass: a broad soft reflection across the upper left, and a faint sheen over all.
                const auto gx = (fx - 78.0f) / 70.0f, gy = (fy - 52.0f) / 38.0f;
                const auto bloom = std::exp (-(gx * gx + gy * gy) * 1.4f);
                const auto cut = smoothstep (-0.55f, -0.25f, -(dx * 0.35f + dy) / faceRadius); // fades out below a slanted line
                const auto glass = faceCov * (0.015f + 0.16f * bloom * cut);
                pixel = Rgba{ glass, glass, glass, glass }.over (pixel);

                canvas.at (x, y) = pixel;
            }
        }

        return canvas;
    }

    juce::Path needlePath (float angle)
    {
        // Built pointing straight up from the pivot, then turned: tapered, with a fine tip.
        juce::Path p;
        const auto baseY = pivot.y - 30.0f, tipY = pivot.y - needleLength;
        p.startNewSubPath (pivot.x - 1.25f, baseY);
        p.lineTo (pivot.x - 0.55f, tipY + 1.5f);
        p.lineTo (pivot.x, tipY);
        p.lineTo (pivot.x + 0.55f, tipY + 1.5f);
        p.lineTo (pivot.x + 1.25f, baseY);
        p.closeSubPath();
        p.applyTransform (juce::AffineTransform::rotation (angle, pivot.x, pivot.y));
        return p;
    }

} // namespace

juce::Image renderVuMeterStrip()
{
    constexpr int w = frameSize * ss;
    const auto toFrame = juce::AffineTransform::scale ((float) ss);

    auto base = renderBody().toImage (true);

    {
        juce::Graphics g (base);
        g.addTransform (toFrame);
        drawScales (g);
    }

    const auto cover = renderCover().toImage (true);
    juce::Image strip (juce::Image::ARGB, frameSize, frameSize * stripFrames, true);
    juce::Image work (juce::Image::ARGB, w, w, true);

    for (int frame = 0; frame < stripFrames; ++frame)
    {
        const auto angle = juce::degreesToRadians (-0.5f * sweepDegrees + sweepDegrees * (float) frame / (float) (stripFrames - 1));
        const auto needle = needlePath (angle);

        work.clear (work.getBounds());

        {
            juce::Graphics g (work);
            g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
            g.drawImageAt (base, 0, 0);
            g.addTransform (toFrame);

            // Shadow on the face, a little below and right of the needle (the face sits
            // a few millimetres behind it).
            juce::Path shadow (needle);
            shadow.applyTransform (juce::AffineTransform::translation (2.2f, 3.0f));
            g.setColour (juce::Colours::black.withAlpha (0.10f));
            g.strokePath (shadow, juce::PathStrokeType (1.6f));
            g.setColour (juce::Colours::black.withAlpha (0.16f));
            g.fillPath (shadow);

            g.setColour (juce::Colour (0xff121212));
            g.fillPath (needle);
            g.setColour (juce::Colour (0x30ffffff));
            g.strokePath (needle, juce::PathStrokeType (0.25f));
        }

        {
            juce::Graphics g (work);
            g.drawImageAt (cover, 0, 0);
        }

        downsampleInto (work, ss, strip, 0, frame * frameSize);
    }

    return strip;
}

} // namespace AssetGen
