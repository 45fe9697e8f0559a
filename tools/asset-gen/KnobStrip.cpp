// Film strip of the black knurled knob: 128 frames, pointer from 150 degrees left of
// twelve o'clock to 150 degrees right of it. Each frame is ray-shaded sample by sample:
// the light stays put while the knob's body (knurl, grain, pointer) turns under it.
#include "Assets.h"
#include "Raster.h"

namespace AssetGen
{

namespace
{

    constexpr int frameSize = 150;
    constexpr int superSample = 4;
    constexpr float centre = 75.0f;
    constexpr float twoPi = juce::MathConstants<float>::twoPi;

    // Radii in frame pixels. The editor shows a frame at about 122 px and draws its own
    // value arc just outside the knob, so the knob keeps a margin to the frame's edge.
    constexpr float tipRadius = 68.5f;  // knurl ridges
    constexpr float grooveDepth = 2.4f; // how far the knurl valleys cut into the outline
    constexpr int ridgeCount = 40;
    constexpr float recessOuter = 51.5f; // ring of shadow between skirt and cap
    constexpr float capRadius = 50.0f;
    constexpr float capBevel = 4.2f;

    // Pointer, in the knob's own radial coordinate.
    constexpr float pointerInner = 12.0f, pointerOuter = 44.5f, pointerHalfWidth = 2.4f;

    constexpr std::uint32_t grainSeed = 0x6b0b1du;

    const Vec3 keyLight = Vec3{ -0.22f, -0.80f, 0.56f }.normalised();
    const float lightAzimuth = std::atan2 (keyLight.x, -keyLight.y); // clockwise from twelve o'clock

    /** Knurl ridge profile over one period q in 0..1: 1 on the ridge, 0 in the valley,
        with its derivative by q. Flattened a little at the top like a cut serration. */
    struct Ridge
    {
        float height, slope;
    };

    Ridge ridgeAt (float q) noexcept
    {
        const auto c = std::cos (twoPi * q);
        const auto s = std::sin (twoPi * q);
        const auto k = 0.5f + 0.5f * c;
        // k^0.7 flattens the ridge tops; its derivative by q follows from the chain rule.
        const auto h = std::pow (k, 0.7f);
        const auto dk = -0.5f * s * twoPi;
        const auto dh = k > 1.0e-4f ? 0.7f * h / k * dk : 0.0f;
        return { h, dh };
    }

    Vec3 normalFromGradient (float gx, float gy) noexcept
    {
        return Vec3{ -gx, -gy, 1.0f }.normalised();
    }

    struct Sample
    {
        Rgb colour;
        bool inside;
    };

    Sample shade (float x, float y, float rotation) noexcept
    {
        const auto dx = x - centre, dy = y - centre;
        const auto r = std::sqrt (dx * dx + dy * dy);

        if (r > tipRadius + 0.5f)
            return { {}, false };

        const auto px = dx / centre, py = dy / centre;
        const auto phi = std::atan2 (dx, -dy);                                          // clockwise from twelve o'clock, fixed frame
        const auto theta = phi - rotation;                                              // the knob's own angle
        const auto rx = r > 1.0e-4f ? dx / r : 0.0f, ry = r > 1.0e-4f ? dy / r : -1.0f; // radial unit
        const auto tx = -ry, ty = rx;                                                   // tangent towards increasing phi

        // Knurl phase: ridges are fixed to the body.
        auto q = theta * (float) ridgeCount / twoPi;
        q -= std::floor (q);
        const auto ridge = ridgeAt (q);
        const auto edge = tipRadius - grooveDepth * (1.0f - ridge.height);

        if (r > edge)
            return { {}, false };

        if (r >= recessOuter)
        {
            // Skirt: a cone falling away from the cap, rolling off steeply at the outline,
            // cut by radial serrations.
            const auto roll = smoothstep (edge - 3.2f, edge, r);
            const auto dhdr = -0.50f - 2.6f * roll * roll;
            const auto ridgeAmp = 1.5f;
            const auto dhds = ridgeAmp * ridge.slope * (float) ridgeCount / (twoPi * r);
            const auto n = normalFromGradient (dhdr * rx + dhds * tx, dhdr * ry + dhds * ty);
            auto lum = glossyBlack (n, px, py, 26.0f);

            // Valleys hold less light than ridge tops; the skirt is darker where the cap shades it.
            lum *= 0.70f + 0.30f * ridge.height;
            lum *= 0.55f + 0.45f * smoothstep (recessOuter, recessOuter + 4.0f, r);
            return { Rgb{ lum * 0.96f, lum * 0.97f, lum }, true };
        }

        if (r >= capRadius)
        {
            // The recess between cap and skirt: nearly black, lit a touch on its far wall.
            const auto t = (r - capRadius) / (recessOuter - capRadius);
            const auto lum = 0.010f + 0.020f * t * clamp01 (-(rx * keyLight.x + ry * keyLight.y));
            return { Rgb{ lum, lum, lum * 1.05f }, true };
        }

        // Cap. Its rim rolls over towards the recess.
        const auto bevelT = clamp01 ((r - (capRadius - capBevel)) / capBevel);
        const auto bevelAngle = 1.25f * bevelT * bevelT;
        const auto dishSlope = 0.035f * r / capRadius; // a shallow dish: rises towards the rim
        const auto dhdr = dishSlope - std::tan (bevelAngle);

        // Machined concentric grain, turning with the body: a ring index and the arc length along it.
        const auto ring = (std::int32_t) std::floor (r * 1.6f);
        const auto grain = brushedGrain (ring, theta * r * 1.6f, grainSeed);
        const auto grainTilt = 0.05f * grain;

        const auto n = normalFromGradient ((dhdr + grainTilt) * rx, (dhdr + grainTilt) * ry);
        auto lum = glossyBlack (n, px, py, 34.0f);

        // Anisotropic sheen of the concentric grooves: a soft bow-tie along the light's azimuth,
        // stronger on the lit side. Fixed in the frame, not turning with the knob.
        const auto across = std::sin (phi - lightAzimuth);
        const auto bowTie = std::exp (-across * across * 9.0f) * (0.55f + 0.45f * std::cos (phi - lightAzimuth));
        const auto onFace = 1.0f - bevelT;
        lum += onFace * bowTie * (0.075f + 0.040f * grain) * smoothstep (2.0f, 26.0f, r);
        lum += onFace * 0.009f * grain;

        // Pointer: a raised strip of polished silver with a rounded cross-section, lying along
        // the body's own twelve o'clock.
        const auto along = r * std::cos (theta);
        const auto acrossBody = r * std::sin (theta);
        const auto clampedAlong = juce::jlimit (pointerInner, pointerOuter, along);
        const auto ddx = along - clampedAlong;
        const auto distance = std::sqrt (ddx * ddx + acrossBody * acrossBody) - pointerHalfWidth;

        if (distance < 0.0f)
        {
            // Direction of the pointer and of its width in the fixed frame.
            const auto ax = std::sin (rotation), ay = -std::cos (rotation);
            const auto wx = std::cos (rotation), wy = std::sin (rotation);
            const auto sx = juce::jlimit (-0.95f, 0.95f, acrossBody / pointerHalfWidth);
            const auto endT = juce::jlimit (-0.95f, 0.95f, ddx / pointerHalfWidth);
            const auto gx = (sx * wx + endT * ax) * 1.6f, gy = (sx * wy + endT * ay) * 1.6f;
            const auto pn = normalFromGradient (-gx, -gy);
            const auto metal = studioLight (pn, px, py, 0.05f);
            const auto silverGrain = 0.04f * brushedGrain ((std::int32_t) std::floor (acrossBody * 3.0f), along * 2.0f, grainSeed + 5u);
            const auto c = silverRamp().at (0.18f + 0.80f * metal + silverGrain);
            return { c, true };
        }

        // A dark engraved channel hugging the pointer.
        if (distance < 1.1f)
            lum *= 0.25f + 0.75f * smoothstep (0.0f, 1.1f, distance);

        return { Rgb{ lum * 0.96f, lum * 0.97f, lum }, true };
    }

} // namespace

juce::Image renderKnobStrip()
{
    juce::Image strip (juce::Image::ARGB, frameSize, frameSize * stripFrames, true);
    constexpr float step = 1.0f / (float) superSample;
    const auto norm = 1.0f / (float) (superSample * superSample);

    juce::Image::BitmapData data (strip, juce::Image::BitmapData::writeOnly);

    for (int frame = 0; frame < stripFrames; ++frame)
    {
        const auto degrees = -150.0f + (float) frame * (300.0f / (float) (stripFrames - 1));
        const auto rotation = juce::degreesToRadians (degrees);

        for (int y = 0; y < frameSize; ++y)
        {
            for (int x = 0; x < frameSize; ++x)
            {
                // Skip pixels wholly outside the knob.
                const auto cx = (float) x + 0.5f - centre, cy = (float) y + 0.5f - centre;

                if (cx * cx + cy * cy > (tipRadius + 1.5f) * (tipRadius + 1.5f))
                    continue;

                Rgba sum;

                for (int sy = 0; sy < superSample; ++sy)
                {
                    for (int sx = 0; sx < superSample; ++sx)
                    {
                        const auto s = shade ((float) x + ((float) sx + 0.5f) * step,
                                              (float) y + ((float) sy + 0.5f) * step,
                                              rotation);

                        if (s.inside)
                        {
                            sum.r += s.colour.r;
                            sum.g += s.colour.g;
                            sum.b += s.colour.b;
                            sum.a += 1.0f;
                        }
                    }
                }

                const auto p = sum.scaled (norm);
                const auto a = (juce::uint8) std::lround (clamp01 (p.a) * 255.0f);
                const auto channel = [a] (float v)
                { return (juce::uint8) std::min<long> (a, std::lround (clamp01 (v) * 255.0f)); };
                reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, frame * frameSize + y))
                    ->setARGB (a, channel (p.r), channel (p.g), channel (p.b));
            }
        }
    }

    return strip;
}

} // namespace AssetGen
