// Shared pixel machinery of the asset generator (see Raster.h).
#include "Raster.h"

#include <algorithm>
#include <limits>

namespace AssetGen
{

// The result is premultiplied: each colour channel is already scaled by alpha times coverage.
// Opaque red at coverage 0.5 becomes { 0.5, 0, 0, 0.5 }, which the compositing and averaging below
// rely on.
Rgba Rgba::fromColour (juce::Colour c, float coverage) noexcept
{
    const auto a = c.getFloatAlpha() * coverage;
    return { c.getFloatRed() * a, c.getFloatGreen() * a, c.getFloatBlue() * a, a };
}

//==============================================================================
ColourRamp::ColourRamp (std::initializer_list<Stop> stops)
{
    // at() searches the stops in the order given here, so they must be listed by rising position,
    // and there must be at least one.
    for (const auto& s : stops)
    {
        positions.push_back (s.position);
        colours.push_back (rgbFromHex (s.rgb));
    }
}

Rgb ColourRamp::at (float t) const noexcept
{
    // Values at or below the first stop take its colour, so the loop can start at the second stop.
    // Reaching stop i means t is at least positions[i - 1] and below positions[i], so the divisor
    // is above zero. For silverRamp(), t = 0.55 lies between 0.45 and 0.65 and gives an even mix
    // of those two colours.
    if (t <= positions.front())
        return colours.front();

    for (size_t i = 1; i < positions.size(); ++i)
        if (t < positions[i])
            return mix (colours[i - 1], colours[i], (t - positions[i - 1]) / (positions[i] - positions[i - 1]));

    return colours.back();
}

const ColourRamp& goldRamp()
{
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid. The knob shader asks for a ramp once per pointer sample and must not rebuild the
    // vectors each time.
    static const ColourRamp ramp{ { 0.00f, 0x1e1000 }, { 0.18f, 0x5a3600 }, { 0.38f, 0xa06c00 }, { 0.58f, 0xf2b705 }, { 0.78f, 0xffd21a }, { 0.90f, 0xffe600 }, { 1.00f, 0xfff9d2 } };
    return ramp;
}

const ColourRamp& silverRamp()
{
    static const ColourRamp ramp{ { 0.00f, 0x17181b }, { 0.22f, 0x43464c }, { 0.45f, 0x7f838a }, { 0.65f, 0xb8b8b8 }, { 0.80f, 0xd9d9d9 }, { 0.92f, 0xf0f0f0 }, { 1.00f, 0xffffff } };
    return ramp;
}

//==============================================================================
Canvas::Canvas (int w, int h)
    : width (w)
    , height (h)
    , pixels ((size_t) (w * h))
{
}

void Canvas::drawOver (const Canvas& src)
{
    jassert (src.width == width && src.height == height);

    // Pixels are paired by plain index, which only matches positions when both canvases have the
    // same width and height. The source lies on top and this canvas is the backdrop.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = src.pixels[i].over (pixels[i]);
}

static std::uint8_t toByte (float v) noexcept
{
    // Clamping comes before the conversion because highlights can exceed 1 and would wrap around
    // in a byte. Rounding goes to the nearest step: 0.5 gives 127.5 and is stored as 128.
    return (std::uint8_t) std::lround (clamp01 (v) * 255.0f);
}

// withAlpha must agree with the format of the image behind data, since it alone decides which
// pixel layout the raw pointer is cast to.
static void storePixel (juce::Image::BitmapData& data, int x, int y, Rgba p, bool withAlpha) noexcept
{
    auto* dest = data.getPixelPointer (x, y);

    if (withAlpha)
    {
        const auto a = toByte (p.a);
        // Premultiplied storage: no colour channel may exceed alpha.
        const auto r = std::min (toByte (p.r), a), g = std::min (toByte (p.g), a), b = std::min (toByte (p.b), a);
        reinterpret_cast<juce::PixelARGB*> (dest)->setARGB (a, r, g, b);
    }
    else
    {
        // Alpha is dropped here. As the colours are premultiplied, a partly covered pixel comes
        // out as if it lay on black.
        reinterpret_cast<juce::PixelRGB*> (dest)->setARGB (255, toByte (p.r), toByte (p.g), toByte (p.b));
    }
}

juce::Image Canvas::toImage (bool withAlpha) const
{
    // A factor of 1 averages one sample per pixel, so this is a plain conversion that shares the
    // rounding and clamping of the supersampled path.
    return downsample (*this, 1, withAlpha);
}

Canvas Canvas::fromImage (const juce::Image& image)
{
    // PixelARGB already stores premultiplied channels, so they are copied with only a change of
    // scale. The image must be ARGB or RGB; a single-channel mask does not have either of the
    // layouts read below.
    Canvas c (image.getWidth(), image.getHeight());
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    const auto hasAlpha = image.hasAlphaChannel();

    for (int y = 0; y < c.height; ++y)
    {
        for (int x = 0; x < c.width; ++x)
        {
            const auto* src = data.getPixelPointer (x, y);

            if (hasAlpha)
            {
                const auto& p = *reinterpret_cast<const juce::PixelARGB*> (src);
                c.at (x, y) = { p.getRed() / 255.0f, p.getGreen() / 255.0f, p.getBlue() / 255.0f, p.getAlpha() / 255.0f };
            }
            else
            {
                const auto& p = *reinterpret_cast<const juce::PixelRGB*> (src);
                c.at (x, y) = { p.getRed() / 255.0f, p.getGreen() / 255.0f, p.getBlue() / 255.0f, 1.0f };
            }
        }
    }

    return c;
}

juce::Image downsample (const Canvas& src, int factor, bool withAlpha)
{
    // Integer division drops an incomplete block at the right and bottom: a width of 10 with
    // factor 4 gives 2 pixels, and the last two columns are not read. Callers should size the
    // canvas as a multiple of the factor.
    const auto w = src.getWidth() / factor, h = src.getHeight() / factor;
    juce::Image image (withAlpha ? juce::Image::ARGB : juce::Image::RGB, w, h, true);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    const auto norm = 1.0f / (float) (factor * factor);

    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            // Averaging premultiplied floats lets empty samples lower the coverage without
            // darkening the edge colour. With factor 4, four opaque white samples out of 16 give
            // 0.25 in all four channels, stored as 64. Rounding to bytes happens once, after the
            // average.
            Rgba sum;

            for (int sy = 0; sy < factor; ++sy)
            {
                for (int sx = 0; sx < factor; ++sx)
                {
                    const auto& p = src.at (x * factor + sx, y * factor + sy);
                    sum.r += p.r;
                    sum.g += p.g;
                    sum.b += p.b;
                    sum.a += p.a;
                }
            }

            storePixel (data, x, y, sum.scaled (norm), withAlpha);
        }
    }

    return image;
}

// The byte counterpart of downsample(), for writing one reduced picture into part of a larger
// image. It replaces the pixels of the target area rather than blending with them, and the reduced
// size placed at (dx, dy) must fit inside dest.
void downsampleInto (const juce::Image& src, int factor, juce::Image& dest, int dx, int dy)
{
    jassert (src.getFormat() == juce::Image::ARGB && dest.getFormat() == juce::Image::ARGB);

    const auto w = src.getWidth() / factor, h = src.getHeight() / factor;
    const juce::Image::BitmapData in (src, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData out (dest, dx, dy, w, h, juce::Image::BitmapData::writeOnly);
    const auto n = (std::uint32_t) (factor * factor);

    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            // The sums are integers, and adding n / 2 before dividing rounds to nearest: 16
            // samples of 255 give (4080 + 8) / 16 = 255. If no source colour exceeds its alpha,
            // the same holds for the sums and their rounded averages, so no clamp to alpha is
            // needed.
            std::uint32_t a = 0, r = 0, g = 0, b = 0;

            for (int sy = 0; sy < factor; ++sy)
            {
                for (int sx = 0; sx < factor; ++sx)
                {
                    const auto& p = *reinterpret_cast<const juce::PixelARGB*> (in.getPixelPointer (x * factor + sx, y * factor + sy));
                    a += p.getAlpha();
                    r += p.getRed();
                    g += p.getGreen();
                    b += p.getBlue();
                }
            }

            auto& d = *reinterpret_cast<juce::PixelARGB*> (out.getPixelPointer (x, y));
            d.setARGB ((juce::uint8) ((a + n / 2) / n), (juce::uint8) ((r + n / 2) / n), (juce::uint8) ((g + n / 2) / n), (juce::uint8) ((b + n / 2) / n));
        }
    }
}

//==============================================================================
Field::Field (int w, int h, float initial)
    : width (w)
    , height (h)
    , values ((size_t) (w * h), initial)
{
}

// Outside the field the nearest border value is repeated, so filters can read past the edge
// without a dark rim creeping in.
float Field::clamped (int x, int y) const noexcept
{
    return at (juce::jlimit (0, width - 1, x), juce::jlimit (0, height - 1, y));
}

float Field::sample (float x, float y) const noexcept
{
    // Whole coordinates fall on stored values: sample (3, 5) is exactly at (3, 5), and x = 2.25
    // takes three quarters of column 2 and one quarter of column 3. floor rather than a cast keeps
    // the fractions in 0..1 for negative input: -0.25 gives cell -1 and fraction 0.75.
    const auto fx = std::floor (x), fy = std::floor (y);
    const auto ix = (int) fx, iy = (int) fy;
    const auto tx = x - fx, ty = y - fy;
    const auto top = mix (clamped (ix, iy), clamped (ix + 1, iy), tx);
    const auto bottom = mix (clamped (ix, iy + 1), clamped (ix + 1, iy + 1), tx);
    return mix (top, bottom, ty);
}

Field Field::shifted (int dx, int dy) const
{
    Field result (width, height);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Reading from x - dx moves the content right and down for positive offsets. The
            // uncovered strip becomes 0 instead of repeating the border as clamped() does.
            const auto sx = x - dx, sy = y - dy;
            result.at (x, y) = (sx >= 0 && sy >= 0 && sx < width && sy < height) ? at (sx, sy) : 0.0f;
        }

    return result;
}

Field rasterise (const juce::Path& path, int w, int h)
{
    juce::Image mask (juce::Image::SingleChannel, w, h, true);

    {
        // The inner scope ends the Graphics object before the mask's pixels are read, so its
        // drawing is finished by then.
        juce::Graphics g (mask);
        g.setColour (juce::Colours::white);
        g.fillPath (path);
    }

    Field f (w, h);
    const juce::Image::BitmapData data (mask, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            f.at (x, y) = (float) *data.getPixelPointer (x, y) / 255.0f;

    return f;
}

// One-dimensional squared distance transform of a sampled function (Felzenszwalb and
// Huttenlocher's lower envelope of parabolas). Doubles: the "infinite" samples must not
// swallow the squared offsets they are compared with.
static void distanceTransform1d (const std::vector<double>& f, std::vector<double>& d, int n)
{
    // v lists the samples whose parabolas form the envelope, and parabola v[k] is the lowest one
    // between z[k] and z[k + 1], hence the extra entry in z. n must be at least 1. f and d must be
    // separate vectors, because f is still read while d is filled.
    std::vector<int> v ((size_t) n);
    std::vector<double> z ((size_t) n + 1);
    int k = 0;
    v[0] = 0;
    z[0] = -std::numeric_limits<double>::infinity();
    z[1] = std::numeric_limits<double>::infinity();

    const auto intersection = [&] (int q, int p)
    {
        // The position where the parabolas of samples q and p cross. With equal values at 0 and 3
        // this is 9 / 6 = 1.5, halfway between them.
        return ((f[(size_t) q] + (double) q * q) - (f[(size_t) p] + (double) p * p)) / (2.0 * q - 2.0 * p);
    };

    for (int q = 1; q < n; ++q)
    {
        auto s = intersection (q, v[(size_t) k]);

        // If the new parabola takes over before the last one's stretch even begins, the last one
        // is nowhere the lowest. It is dropped and the crossing is worked out again with the one
        // before it.
        while (s <= z[(size_t) k]) // z[0] is -infinity, so k never drops below 0
        {
            --k;
            s = intersection (q, v[(size_t) k]);
        }

        ++k;
        v[(size_t) k] = q;
        z[(size_t) k] = s;
        z[(size_t) k + 1] = std::numeric_limits<double>::infinity();
    }

    k = 0;

    for (int q = 0; q < n; ++q)
    {
        // q only rises, so k only moves forward and the whole read-out stays linear in n.
        while (z[(size_t) k + 1] < (double) q)
            ++k;

        const auto p = v[(size_t) k];
        d[(size_t) q] = (double) (q - p) * (q - p) + f[(size_t) p];
    }
}

Field distanceInside (const Field& coverage)
{
    const auto w = coverage.getWidth(), h = coverage.getHeight();
    // Larger than any squared distance within the field, yet finite: subtracting two real
    // infinities in the intersection formula would give NaN. If no pixel is outside the shape,
    // every result stays near the root of this value. The field's border itself does not count as
    // an outline.
    const auto big = 4.0 * ((double) w * w + (double) h * h) + 1.0;
    std::vector<double> squared ((size_t) (w * h));

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            squared[(size_t) (y * w + x)] = coverage.at (x, y) > 0.5f ? big : 0.0;

    std::vector<double> f ((size_t) std::max (w, h)), d ((size_t) std::max (w, h));

    // Squared distances split by axis, so a pass down the columns followed by one along the rows
    // gives the exact Euclidean result. An outside pixel 3 rows and 4 columns away contributes 9
    // in the first pass and 9 + 16 = 25 in the second, a distance of 5.
    for (int x = 0; x < w; ++x)
    {
        for (int y = 0; y < h; ++y)
            f[(size_t) y] = squared[(size_t) (y * w + x)];

        distanceTransform1d (f, d, h);

        for (int y = 0; y < h; ++y)
            squared[(size_t) (y * w + x)] = d[(size_t) y];
    }

    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
            f[(size_t) x] = squared[(size_t) (y * w + x)];

        distanceTransform1d (f, d, w);

        for (int x = 0; x < w; ++x)
            squared[(size_t) (y * w + x)] = d[(size_t) x];
    }

    // Distances run from pixel centre to pixel centre, while the outline lies about halfway
    // between an inside and an outside pixel. Taking off 0.5 gives the outermost inside pixels 0.5
    // rather than 1. Outside pixels keep 0.
    Field result (w, h);

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (coverage.at (x, y) > 0.5f)
                result.at (x, y) = (float) std::sqrt (squared[(size_t) (y * w + x)]) - 0.5f;

    return result;
}

Field distanceToOutline (const juce::Path& path, int w, int h, float maxDistance)
{
    struct Segment
    {
        float x1, y1, x2, y2;
    };

    std::vector<Segment> segments;

    // Curves become short straight segments with a tolerance of 0.05, so the search below needs
    // only point-to-segment distances.
    for (juce::PathFlatteningIterator it (path, {}, 0.05f); it.next();)
        segments.push_back ({ it.x1, it.y1, it.x2, it.y2 });

    // Bucket the segments on a grid of cells one capping distance wide, so each pixel
    // only looks at the segments that can be within reach.
    const auto cell = std::max (1.0f, maxDistance);
    const auto cols = (int) std::ceil ((float) w / cell) + 1, rows = (int) std::ceil ((float) h / cell) + 1;
    std::vector<std::vector<int>> buckets ((size_t) (cols * rows));

    for (int i = 0; i < (int) segments.size(); ++i)
    {
        const auto& s = segments[(size_t) i];
        // Each segment's box is widened by maxDistance, so a pixel within reach finds it in its
        // own cell. With a reach and cell of 6, a segment from x = 10 to 14 is entered in columns
        // 0 to 3. Surplus entries cost time but do not alter the result, as the true distance is
        // still measured.
        const auto c0 = juce::jlimit (0, cols - 1, (int) std::floor ((std::min (s.x1, s.x2) - maxDistance) / cell));
        const auto c1 = juce::jlimit (0, cols - 1, (int) std::floor ((std::max (s.x1, s.x2) + maxDistance) / cell));
        const auto r0 = juce::jlimit (0, rows - 1, (int) std::floor ((std::min (s.y1, s.y2) - maxDistance) / cell));
        const auto r1 = juce::jlimit (0, rows - 1, (int) std::floor ((std::max (s.y1, s.y2) + maxDistance) / cell));

        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                buckets[(size_t) (r * cols + c)].push_back (i);
    }

    Field result (w, h, maxDistance);

    for (int y = 0; y < h; ++y)
    {
        const auto py = (float) y + 0.5f;

        for (int x = 0; x < w; ++x)
        {
            const auto px = (float) x + 0.5f;
            const auto& bucket = buckets[(size_t) ((int) (py / cell) * cols + (int) (px / cell))];
            // Starting from the squared cap makes pixels with no segment nearby return
            // maxDistance. Comparing squares leaves one root per pixel.
            auto best = maxDistance * maxDistance;

            for (auto i : bucket)
            {
                const auto& s = segments[(size_t) i];
                const auto dx = s.x2 - s.x1, dy = s.y2 - s.y1;
                const auto len2 = dx * dx + dy * dy;
                // t is the nearest point along the segment, held to its ends. A segment of zero
                // length uses its start point, which avoids a division by zero.
                const auto t = len2 > 0.0f ? clamp01 (((px - s.x1) * dx + (py - s.y1) * dy) / len2) : 0.0f;
                const auto ex = s.x1 + t * dx - px, ey = s.y1 + t * dy - py;
                best = std::min (best, ex * ex + ey * ey);
            }

            result.at (x, y) = std::sqrt (best);
        }
    }

    return result;
}

Field blur (const Field& f, float sigma)
{
    // A sigma of zero would divide by zero in the kernel, so it means no blur.
    if (sigma <= 0.0f)
        return f;

    // Three sigmas hold nearly all of the bell curve. A sigma of 1.5 gives radius 5 and 11
    // weights.
    const auto radius = (int) std::ceil (sigma * 3.0f);
    std::vector<float> kernel ((size_t) (2 * radius + 1));
    float sum = 0.0f;

    for (int i = -radius; i <= radius; ++i)
    {
        const auto k = std::exp (-(float) (i * i) / (2.0f * sigma * sigma));
        kernel[(size_t) (i + radius)] = k;
        sum += k;
    }

    // Weights that add up to 1 leave a flat area at its own value despite the cut-off tails.
    for (auto& k : kernel)
        k /= sum;

    const auto w = f.getWidth(), h = f.getHeight();
    // A Gaussian can be applied one axis at a time, which costs two short passes instead of a full
    // square of weights per pixel. The second pass must read the finished horizontal result, not
    // f.
    Field horizontal (w, h), result (w, h);

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            float acc = 0.0f;

            for (int i = -radius; i <= radius; ++i)
                acc += kernel[(size_t) (i + radius)] * f.clamped (x + i, y);

            horizontal.at (x, y) = acc;
        }

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            float acc = 0.0f;

            for (int i = -radius; i <= radius; ++i)
                acc += kernel[(size_t) (i + radius)] * horizontal.clamped (x, y + i);

            result.at (x, y) = acc;
        }

    return result;
}

Field bevelHeight (const Field& distance, float bevelWidth, float heightScale)
{
    Field h (distance.getWidth(), distance.getHeight());

    for (int y = 0; y < h.getHeight(); ++y)
        for (int x = 0; x < h.getWidth(); ++x)
        {
            // bevelWidth must be above zero. With width 4 and scale 1, a distance of 2 gives t =
            // 0.5 and height 4 * (1 - 0.25) = 3; from distance 4 inwards the face stays level at
            // 4.
            const auto t = clamp01 (distance.at (x, y) / bevelWidth);
            // Rounded: steepest at the edge (slope 2 x heightScale), level where it meets the face.
            h.at (x, y) = heightScale * bevelWidth * (1.0f - (1.0f - t) * (1.0f - t));
        }

    return h;
}

Vec3 normalAt (const Field& height, int x, int y) noexcept
{
    // Central differences over two pixels, hence the 0.5. On the border one neighbour is the pixel
    // itself, so the slope there counts half. A height rising by 1 per pixel to the right gives a
    // normal of about (-0.71, 0, 0.71), leaning away from the rise.
    const auto dx = 0.5f * (height.clamped (x + 1, y) - height.clamped (x - 1, y));
    const auto dy = 0.5f * (height.clamped (x, y + 1) - height.clamped (x, y - 1));
    return Vec3{ -dx, -dy, 1.0f }.normalised();
}

//==============================================================================
std::uint32_t hash3 (std::int32_t x, std::int32_t y, std::uint32_t seed) noexcept
{
    // Unsigned arithmetic wraps by definition, so negative coordinates are fine and the same input
    // gives the same grain on each run. The rotation between mixing in x and y keeps the two from
    // being interchangeable.
    auto h = seed * 0x9e3779b9u;
    h ^= (std::uint32_t) x * 0x85ebca6bu;
    h = (h << 13) | (h >> 19);
    h ^= (std::uint32_t) y * 0xc2b2ae35u;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

float valueNoise (float x, float y, std::uint32_t seed) noexcept
{
    const auto fx = std::floor (x), fy = std::floor (y);
    const auto ix = (std::int32_t) fx, iy = (std::int32_t) fy;
    auto tx = x - fx, ty = y - fy;
    // The fade has zero slope at both ends, so no creases show along the lattice lines. A fraction
    // of 0.25 becomes 0.156. The result stays within the range of the four corner values.
    tx = tx * tx * (3.0f - 2.0f * tx);
    ty = ty * ty * (3.0f - 2.0f * ty);
    const auto top = mix (hashUnit (ix, iy, seed), hashUnit (ix + 1, iy, seed), tx);
    const auto bottom = mix (hashUnit (ix, iy + 1, seed), hashUnit (ix + 1, iy + 1, seed), tx);
    return mix (top, bottom, ty);
}

static float lineNoise (std::int32_t row, float s, std::uint32_t seed) noexcept
{
    const auto fs = std::floor (s);
    const auto i = (std::int32_t) fs;
    auto t = s - fs;
    t = t * t * (3.0f - 2.0f * t);
    // The row number takes the place of the second lattice axis without any blending, so
    // neighbouring rows are unrelated. Doubling and subtracting 1 centres the noise on zero.
    return mix (hashUnit (i, row, seed), hashUnit (i + 1, row, seed), t) * 2.0f - 1.0f;
}

float brushedGrain (std::int32_t row, float s, std::uint32_t seed) noexcept
{
    // Each row starts at its own offset so the lattices of neighbouring rows never line up.
    const auto offset = hashUnit (row, 7, seed) * 4096.0f;
    const auto p = s + offset;
    // Three streak lengths and a speckle one unit long are layered, each with its own seed so
    // their patterns do not coincide. The weights add up to 1, so the sum cannot leave the range
    // of the layers.
    const auto longStreaks = lineNoise (row, p / 140.0f, seed + 1u);
    const auto midStreaks = lineNoise (row, p / 38.0f, seed + 2u);
    const auto shortStreaks = lineNoise (row, p / 9.0f, seed + 3u);
    const auto speckle = hashUnit ((std::int32_t) std::floor (p), row, seed + 4u) * 2.0f - 1.0f;
    return 0.40f * longStreaks + 0.30f * midStreaks + 0.18f * shortStreaks + 0.12f * speckle;
}

//==============================================================================
float studioLight (Vec3 normal, float px, float py, float roughness) noexcept
{
    const auto n = normal.normalised();
    // The view ray leans with the position on the object, so even a flat face reflects a slightly
    // different part of the studio from place to place.
    const Vec3 ray = Vec3{ px * 0.5f, py * 0.5f, -1.0f }.normalised();
    const auto r = ray - n * (2.0f * ray.dot (n));
    // y grows downwards in the image, so the sign is turned to make up positive. A face turned
    // straight to the viewer at the centre reflects back along z and gets 0, right by the horizon.
    const auto up = -r.y;

    // Bright sky above a dark horizon, a dimmer floor below it: the classic studio
    // sweep that makes metal read as metal. Rough (brushed) metal blurs the transitions.
    const auto sky = smoothstep (-0.02f - roughness, 0.30f + roughness, up);
    const auto horizonWidth = 0.10f + roughness;
    const auto horizon = std::exp (-((up + 0.06f) / horizonWidth) * ((up + 0.06f) / horizonWidth));
    const auto floorBounce = 0.40f * smoothstep (0.0f, -0.5f, up);
    auto env = 0.18f + 0.75f * sky + floorBounce * (1.0f - sky) - 0.14f * horizon;
    env *= 1.0f - 0.25f * clamp01 (std::abs (r.x));

    // Key light, top left; its highlight tightens as the surface gets smoother.
    const Vec3 light = Vec3{ -0.35f, -0.78f, 0.52f }.normalised();
    const Vec3 halfway = (light + Vec3{ 0.0f, 0.0f, 1.0f }).normalised();
    // Roughness 0.05, as used for the knob's pointer, gives 12 + 60 * 0.85 = 63; from one third
    // upwards the exponent stays at 12.
    const auto shininess = 12.0f + 60.0f * (1.0f - clamp01 (roughness * 3.0f));
    const auto specular = std::pow (std::max (0.0f, n.dot (halfway)), shininess);

    // The sum is not clamped and can pass 1 in a highlight, so callers must limit it, as
    // ColourRamp::at() and the byte conversion do.
    return env + 0.45f * specular;
}

float glossyBlack (Vec3 normal, float px, float py, float gloss) noexcept
{
    // KnobStrip.cpp holds the same direction for placing the sheen on its cap. Change both
    // together, or the sheen and the highlights will point to different lights.
    static const Vec3 keyLight = Vec3{ -0.22f, -0.80f, 0.56f }.normalised();
    static const Vec3 keyHalfway = (keyLight + Vec3{ 0.0f, 0.0f, 1.0f }).normalised();

    const auto n = normal.normalised();
    const auto diffuse = std::max (0.0f, n.dot (keyLight));
    // Reflection grows as the surface turns away from the viewer: n.z = 1 gives 0.10 and n.z = 0.5
    // gives 0.10 + 0.90 * 0.125 = 0.2125. This is what draws bright rims on a black body.
    const auto fresnel = 0.10f + 0.90f * std::pow (1.0f - clamp01 (n.z), 3.0f);
    const auto specular = std::pow (std::max (0.0f, n.dot (keyHalfway)), gloss);
    // A weak fill from the lower right, so dark rims turned away from the key still
    // separate from a dark panel.
    static const Vec3 fillLight = Vec3{ 0.35f, 0.85f, 0.40f }.normalised();
    const auto fill = 0.10f * std::pow (std::max (0.0f, n.dot (fillLight)), 3.0f);
    // gloss shapes only the key highlight; the studio reflection keeps a fixed roughness of 0.25.
    // The constant 0.016 keeps unlit parts just above pure black.
    return 0.016f + 0.050f * diffuse + 0.11f * fresnel * studioLight (n, px, py, 0.25f) + 0.50f * specular + fill;
}

} // namespace AssetGen
