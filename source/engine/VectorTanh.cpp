#include "VectorTanh.h"

#include "FloatBits.h"

#include <cmath>
#include <initializer_list>
#include <limits>

namespace
{
using namespace VectorTanh;

__attribute__ ((noinline)) void applySse2 (const float* in, float* out, size_t n) noexcept
{
    Detail::applyLanes<Sse2Lanes> (in, out, n);
}

__attribute__ ((noinline, target ("avx2"))) void applyAvx2 (const float* in, float* out, size_t n) noexcept
{
    Detail::applyLanes<Avx2Lanes> (in, out, n);
}

bool anyCpu() noexcept { return true; }

bool cpuHasAvx2() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2");
}

constexpr Variant table[] = {
    { "sse2", anyCpu, applySse2 },
    { "avx2", cpuHasAvx2, applyAvx2 },
};

const Variant& selected = CpuVariants::best (CpuVariants::listOf (table));

using FloatBits::fromBits;
using FloatBits::sameResult;
} // namespace

namespace VectorTanh
{
VariantList variants() noexcept
{
    return CpuVariants::listOf (table);
}

const Variant& selectedVariant() noexcept
{
    return selected;
}

void apply (const float* in, float* out, size_t n) noexcept
{
    selected.apply (in, out, n);
}

size_t sampleInputs (float* out) noexcept
{
    size_t count = 0;
    const auto add = [&] (float x)
    {
        if (count + 2 <= maxSampleInputs)
        {
            out[count++] = x;
            out[count++] = -x;
        }
    };

    // The thresholds on |x| (as bit patterns) of tanhf's branches, and of expm1f's on 2|x|
    // (one less in the exponent field), each with the floats either side.
    const uint32_t thresholds[] = {
        0x24000000, // 2^-55: below, x · (1 + x)
        0x3f800000, // 1: expm1 (2|x|) above, expm1 (-2|x|) below
        0x41b00000, // 22: ±1 from here
        0x7f800000, // Inf; NaN above
        0x32800000, // 2|x| = 2^-25: expm1's own small case
        0x3e317218, // 2|x| = 0.5 ln 2: reduction starts
        0x3f051592, // 2|x| = 1.5 ln 2: k = -1 ends
        0x40c5b844, // 2|x| = 27 ln 2: expm1's large case (for negative arguments only)
        0x00800000, // the smallest normal float
        0x00000001, // the smallest subnormal
    };

    for (const uint32_t t : thresholds)
        for (const uint32_t b : { t - 1, t, t + 1 })
            add (fromBits (b));

    // Where k, the power of 2 of expm1's reduction, steps: 2|x| = (k + 0.5) ln 2. k = 23 and
    // k = 57 change the formula as well.
    for (int k = 1; k <= 64; ++k)
    {
        const float edge = (float) ((k + 0.5) * 0.6931471805599453 / 2.0);

        for (const float x : { std::nextafter (edge, 0.0f), edge, std::nextafter (edge, 100.0f) })
            add (x);
    }

    // A spread over the range where tanh bends, and further out; and a value in every binade
    // from 2^-30 to 2^5, where a library might take tanh (x) = x or ±1 from other points.
    for (int i = 0; i <= 96; ++i)
        add ((float) i * 0.125f + 0.0625f);

    for (int e = -30; e <= 5; ++e)
        add (std::ldexp (1.37f, e));

    add (0.0f);
    add (std::numeric_limits<float>::quiet_NaN());
    add (std::numeric_limits<float>::infinity());
    add (1.0e-40f);
    return count;
}

bool agreesWith (ScalarFunction reference) noexcept
{
    float inputs[maxSampleInputs], results[maxSampleInputs];
    const size_t n = sampleInputs (inputs);

    for (const auto& v : variants())
    {
        if (! v.isSupported())
            continue;

        v.apply (inputs, results, n);

        for (size_t i = 0; i < n; ++i)
            if (! sameResult (results[i], reference (inputs[i])))
                return false;
    }

    return true;
}
} // namespace VectorTanh
