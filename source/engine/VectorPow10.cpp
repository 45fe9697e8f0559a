#include "VectorPow10.h"

#include "FloatBits.h"

#include <cmath>
#include <initializer_list>
#include <limits>

namespace
{
using namespace VectorPow10;

__attribute__ ((noinline)) void applySse2 (const float* in, float* out, size_t n) noexcept
{
    Detail::applyLanes<Sse2Lanes> (in, out, n);
}

__attribute__ ((noinline, target ("avx2,fma"))) void applyFma (const float* in, float* out, size_t n) noexcept
{
    Detail::applyLanes<FmaLanes> (in, out, n);
}

bool anyCpu() noexcept { return true; }

bool cpuHasAvx2AndFma() noexcept
{
    // The test glibc makes before it picks its FMA build of powf.
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
}

constexpr Variant table[] = {
    { "sse2", anyCpu, Sse2Lanes::fused, applySse2 },
    { "fma", cpuHasAvx2AndFma, FmaLanes::fused, applyFma },
};

const Variant& selected = CpuVariants::best (CpuVariants::listOf (table));

using FloatBits::fromBits;
using FloatBits::sameResult;
} // namespace

namespace VectorPow10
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
        if (count < maxSampleInputs)
            out[count++] = x;
    };

    // Where y·log2 (10) crosses powf's limits (and where glibc's own test for them starts, at
    // ±126, and where results turn subnormal, at -126), four floats either side.
    const double log2Of10 = 3.321928094887362;

    for (const double limit : { Detail::overflowAbove, Detail::underflowFrom, Detail::mayUnderflowBelow, 126.0, -126.0 })
    {
        const float centre = (float) (limit / log2Of10);
        float below = centre, above = centre;
        add (centre);

        for (int i = 0; i < 4; ++i)
        {
            below = std::nextafter (below, -1000.0f);
            above = std::nextafter (above, 1000.0f);
            add (below);
            add (above);
        }
    }

    // The exponents of the gain law, from -100 dB (and a little below) to a little above
    // +24 dB, in half decibels, and between them.
    for (int i = -202; i <= 52; ++i)
    {
        const float db = (float) i * 0.5f;
        add (db * 0.05f);
        add ((db + 0.1f) * 0.05f);
    }

    // Every binade from 2^-30 to 2^5 of either sign, and whole powers, whose results are exact.
    for (int e = -30; e <= 5; ++e)
    {
        add (std::ldexp (1.37f, e));
        add (-std::ldexp (1.37f, e));
    }

    for (int p = -10; p <= 10; ++p)
        add ((float) p);

    // Where glibc's powf (10, x) is not the float nearest to 10^x, across the gain law's
    // exponents: a library that rounds correctly, or just otherwise, differs from it in about
    // one input in 16,000, and surely here.
    for (const uint32_t b : { 0xc0afff73u, 0xc0917858u, 0xc072eea7u, 0xc0546a1bu, 0xc035b7afu, 0xc01730ceu, 0xbff8ab70u, 0xbfda25edu, 0xbfbb9cb6u, 0xbf9d10b2u, 0xbf7e8b23u, 0xbf5fd7aeu, 0xbf22c2abu, 0xbee5b6fdu, 0xbe89d32au, 0xbe0f8da6u, 0xbd58384au, 0xbc9def70u, 0xbb6c012cu, 0x3fbff201u, 0x3fa13e67u, 0x3f82b6fau, 0x3f6431b9u, 0x3f27184du, 0x3ecb8259u, 0x3e511d91u, 0x3d98ded9u })
        add (fromBits (b));

    for (const float special : { 0.0f, -0.0f, 1.0e-40f, -1.0e-40f, std::numeric_limits<float>::min(), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::max(), -std::numeric_limits<float>::max() })
        add (special);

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
            if (! sameResult (results[i], reference (10.0f, inputs[i])))
                return false;
    }

    return true;
}
} // namespace VectorPow10
