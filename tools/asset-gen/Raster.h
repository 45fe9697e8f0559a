// Shared pixel machinery of the asset generator: float canvases, coverage masks,
// deterministic noise, bevel height fields and the metal shading used by every image.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace AssetGen
{

//==============================================================================
struct Vec3
{
    float x = 0.0f, y = 0.0f, z = 0.0f;

    Vec3 operator+ (Vec3 o) const noexcept { return { x + o.x, y + o.y, z + o.z }; }
    Vec3 operator- (Vec3 o) const noexcept { return { x - o.x, y - o.y, z - o.z }; }
    Vec3 operator* (float s) const noexcept { return { x * s, y * s, z * s }; }
    float dot (Vec3 o) const noexcept { return x * o.x + y * o.y + z * o.z; }

    Vec3 normalised() const noexcept
    {
        const auto len = std::sqrt (x * x + y * y + z * z);
        return len > 0.0f ? Vec3{ x / len, y / len, z / len } : Vec3{ 0.0f, 0.0f, 1.0f };
    }
};

/** Reflection of the view ray (looking along -z, towards the picture) about the
    surface normal n; image y grows downwards, so "up" is -y. */
inline Vec3 reflectView (Vec3 n) noexcept
{
    return { 2.0f * n.z * n.x, 2.0f * n.z * n.y, 2.0f * n.z * n.z - 1.0f };
}

//==============================================================================
/** Colour with premultiplied alpha, all four channels 0..1. */
struct Rgba
{
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;

    static Rgba opaque (float r, float g, float b) noexcept { return { r, g, b, 1.0f }; }
    static Rgba fromColour (juce::Colour c, float coverage = 1.0f) noexcept;

    Rgba scaled (float s) const noexcept { return { r * s, g * s, b * s, a * s }; }

    /** This over dst (both premultiplied). */
    Rgba over (Rgba dst) const noexcept
    {
        const auto k = 1.0f - a;
        return { r + dst.r * k, g + dst.g * k, b + dst.b * k, a + dst.a * k };
    }
};

struct Rgb
{
    float r = 0.0f, g = 0.0f, b = 0.0f;

    Rgb operator* (float s) const noexcept { return { r * s, g * s, b * s }; }
    Rgb operator+ (Rgb o) const noexcept { return { r + o.r, g + o.g, b + o.b }; }
    Rgba withCoverage (float a) const noexcept { return { r * a, g * a, b * a, a }; }
};

inline float clamp01 (float v) noexcept { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
inline float mix (float a, float b, float t) noexcept { return a + (b - a) * t; }
inline Rgb mix (Rgb a, Rgb b, float t) noexcept { return { mix (a.r, b.r, t), mix (a.g, b.g, t), mix (a.b, b.b, t) }; }

inline float smoothstep (float e0, float e1, float v) noexcept
{
    const auto t = clamp01 ((v - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}

inline Rgb rgbFromHex (std::uint32_t argb) noexcept
{
    return { (float) ((argb >> 16) & 0xff) / 255.0f, (float) ((argb >> 8) & 0xff) / 255.0f, (float) (argb & 0xff) / 255.0f };
}

//==============================================================================
/** A piecewise-linear colour ramp over 0..1: maps a shading intensity to a material's colours. */
class ColourRamp
{
public:
    struct Stop
    {
        float position;
        std::uint32_t rgb;
    };

    explicit ColourRamp (std::initializer_list<Stop> stops);

    Rgb at (float t) const noexcept;

private:
    std::vector<float> positions;
    std::vector<Rgb> colours;
};

/** Gold from deep amber through the palette's gold (0xf2b705) to its bright gold (0xffe600). */
const ColourRamp& goldRamp();

/** Polished silver from gunmetal through the palette's metal greys to white. */
const ColourRamp& silverRamp();

//==============================================================================
/** A float RGBA picture with premultiplied alpha. */
class Canvas
{
public:
    Canvas (int w, int h);

    int getWidth() const noexcept { return width; }
    int getHeight() const noexcept { return height; }

    Rgba& at (int x, int y) noexcept { return pixels[(size_t) (y * width + x)]; }
    const Rgba& at (int x, int y) const noexcept { return pixels[(size_t) (y * width + x)]; }

    /** Paints src over this canvas (same size). */
    void drawOver (const Canvas& src);

    /** Converts to an 8-bit JUCE image of the same size. */
    juce::Image toImage (bool withAlpha) const;

    /** Reads an 8-bit JUCE image (premultiplied ARGB or RGB) of any size. */
    static Canvas fromImage (const juce::Image& image);

private:
    int width, height;
    std::vector<Rgba> pixels;
};

/** Box-filters a canvas down by an integer factor and converts it to an 8-bit image.
    The average is taken on premultiplied values, so edges keep their true colour. */
juce::Image downsample (const Canvas& src, int factor, bool withAlpha);

/** The same for a supersampled 8-bit JUCE image, written into dest at (dx, dy). */
void downsampleInto (const juce::Image& src, int factor, juce::Image& dest, int dx, int dy);

//==============================================================================
/** A float scalar field: coverage masks, distances, heights. Reads outside clamp to the edge. */
class Field
{
public:
    Field (int w, int h, float initial = 0.0f);

    int getWidth() const noexcept { return width; }
    int getHeight() const noexcept { return height; }

    float& at (int x, int y) noexcept { return values[(size_t) (y * width + x)]; }
    float at (int x, int y) const noexcept { return values[(size_t) (y * width + x)]; }
    float clamped (int x, int y) const noexcept;

    /** Bilinear read at a point in pixel-centre coordinates. */
    float sample (float x, float y) const noexcept;

    /** Shifted copy: result(x, y) = this(x - dx, y - dy). */
    Field shifted (int dx, int dy) const;

private:
    int width, height;
    std::vector<float> values;
};

/** Anti-aliased coverage (0..1) of a path, rasterised with JUCE's own edge-table renderer. */
Field rasterise (const juce::Path& path, int w, int h);

/** Euclidean distance in pixels from each pixel inside the mask (coverage above 0.5)
    to the edge, taken half way to the nearest pixel outside it. Zero outside. */
Field distanceInside (const Field& coverage);

/** Exact distance in pixels from each pixel centre to the outline of a path (inside and
    outside alike), capped at maxDistance. Smooth along slanted edges, where a distance
    transform of the rasterised mask would step. */
Field distanceToOutline (const juce::Path& path, int w, int h, float maxDistance);

/** Separable Gaussian blur. */
Field blur (const Field& f, float sigma);

/** Height of a rounded bevel from the distance to the shape's edge: rises over
    bevelWidth pixels on a parabola (slope 2 x heightScale at the edge), flat beyond. */
Field bevelHeight (const Field& distance, float bevelWidth, float heightScale);

/** Unit surface normal of a height field at (x, y), by central differences. */
Vec3 normalAt (const Field& height, int x, int y) noexcept;

//==============================================================================
/** Deterministic hash noise: every value is a pure function of its integer coordinates
    and a seed, so results never depend on evaluation order or on a clock. */
std::uint32_t hash3 (std::int32_t x, std::int32_t y, std::uint32_t seed) noexcept;

/** Uniform in [0, 1). */
inline float hashUnit (std::int32_t x, std::int32_t y, std::uint32_t seed) noexcept
{
    return (float) (hash3 (x, y, seed) >> 8) * (1.0f / 16777216.0f);
}

/** Smooth 2-D value noise in [0, 1], one lattice cell per unit. */
float valueNoise (float x, float y, std::uint32_t seed) noexcept;

/** Brushed-metal grain along a line: row picks an independent 1-D noise line, s is the
    position along it in pixels. Streaks of several lengths plus fine speckle; result
    roughly zero-mean in -1..1. */
float brushedGrain (std::int32_t row, float s, std::uint32_t seed) noexcept;

//==============================================================================
/** Studio lighting shared by all materials: a bright sky above a dark horizon and a
    dimmer floor, plus one key light from the top left. Returns an intensity of about
    0..1 (more in hot highlights) for a surface normal, seen from a camera close enough
    that flat faces sweep through the horizon: px and py place the point at -1..1 from
    the centre of the object. Roughness 0 is polished, 0.3 well brushed. */
float studioLight (Vec3 normal, float px, float py, float roughness) noexcept;

/** Glossy black plastic under the same studio: a little diffuse light from the key,
    reflections that grow towards grazing angles and a white specular highlight whose
    tightness is gloss (a Phong exponent). Returns a grey level. */
float glossyBlack (Vec3 normal, float px, float py, float gloss) noexcept;

} // namespace AssetGen
