// powf (10, x) over several floats at once, giving for every float exactly what the C library's
// powf gives, so that the chunked chain can take the gain law of a whole chunk of ramping frames
// at once and still match the plain chain, which calls std::pow (10.0f, x) frame by frame, bit
// for bit.
//
// glibc's single-precision pow works in double precision: log2 (x) from a table of 16
// subintervals and a polynomial, times y, then 2^(y·log2 x) from a table of the 32 powers of
// 2^(1/32) and a cubic, rounded once to float. On x86-64 the library holds two builds of that
// one C file and picks one when it is loaded: a plain one (SSE2), and one compiled with FMA and
// AVX2, where the compiler fuses every a·b + c into one fused multiply-add, on CPUs that have
// both. Each variant here follows one build: "sse2" the plain one, nothing fused; "fma" the fused
// one, with std::fma wherever that build fuses (read off its machine code: every a·b + c of
// both polynomials, and of log2's reduction). Same constants, same steps, same order, so the
// same roundings. With x fixed at 10, log2 (x) is one constant of each build, computed here by
// the build's own steps.
//
// Only round-to-nearest is followed, the mode every host runs its audio in: glibc's extra test
// for rounding away from zero near overflow is left out. With flush-to-zero and without, the
// results are powf's.
//
// As with the vector tanh, the chain does not take the match on trust: agreesWith compares the
// vector powf with the running library's powf on the inputs where its branches meet
// (sampleInputs), and the chain falls back to the library where they differ.
#pragma once

#include "CpuVariants.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace VectorPow10
{
//==============================================================================
/** Two lanes, SSE2: any x86-64. Multiply-adds stay two roundings, as in glibc's plain build. */
struct Sse2Lanes
{
    static constexpr size_t width = 2;
    static constexpr bool fused = false;
    using Float = float __attribute__ ((vector_size (8)));
    using Double = double __attribute__ ((vector_size (16)));
    using UInt64 = uint64_t __attribute__ ((vector_size (16)));
};

/** Four lanes, AVX2, with the multiply-adds fused where glibc's FMA build fuses them. Only code
    compiled for AVX2 and FMA may use it (the engine turns off GCC's -Wpsabi about passing these
    vectors by value: the functions below are always inlined into that code). */
struct FmaLanes
{
    static constexpr size_t width = 4;
    static constexpr bool fused = true;
    using Float = float __attribute__ ((vector_size (16)));
    using Double = double __attribute__ ((vector_size (32)));
    using UInt64 = uint64_t __attribute__ ((vector_size (32)));
};

namespace Detail
{
#define BRISVANE_POW_INLINE inline __attribute__ ((always_inline))

    /** a·b + c: one rounding where the build fuses, two where it does not. */
    template <bool fused>
    BRISVANE_POW_INLINE double mulAdd (double a, double b, double c) noexcept
    {
        if constexpr (fused)
            return std::fma (a, b, c);
        else
            return a * b + c;
    }

    template <typename L>
    BRISVANE_POW_INLINE typename L::Double mulAdd (typename L::Double a, typename L::Double b, typename L::Double c) noexcept
    {
        if constexpr (L::fused)
        {
            // Lane by lane; in code compiled for FMA each is the instruction (or, vectorised,
            // one packed instruction for all lanes).
            typename L::Double r;

            for (size_t i = 0; i < L::width; ++i)
                r[i] = std::fma (a[i], b[i], c[i]);

            return r;
        }
        else
        {
            return a * b + c;
        }
    }

    /** log2 (10) as glibc's powf computes log2 (x) for x = 10 (its log2_inline). 10 = 2^3 · 1.25,
        and 1.25 lies in subinterval 13 of the table, whose centre c gives invc = 1/c and
        logc = log2 (c); then log2 (10) = 3 + logc + log1p (r) / ln 2 with r = 1.25 · invc - 1,
        the last by a degree-5 polynomial in glibc's order of evaluation. */
    template <bool fused>
    BRISVANE_POW_INLINE double log2Of10() noexcept
    {
        constexpr double invc = 0x1.9c2d163a1aa2dp-1, logc = 0x1.40645f0c6651cp-2;
        constexpr double a0 = 0x1.27616c9496e0bp-2, a1 = -0x1.71969a075c67ap-2, a2 = 0x1.ec70a6ca7baddp-2;
        constexpr double a3 = -0x1.7154748bef6c8p-1, a4 = 0x1.71547652ab82bp0;

        const double r = mulAdd<fused> (1.25, invc, -1.0);
        const double y0 = logc + 3.0;
        const double r2 = r * r;
        const double y = mulAdd<fused> (a0, r, a1);
        const double p = mulAdd<fused> (a2, r, a3);
        const double r4 = r2 * r2;
        double q = mulAdd<fused> (a4, r, y0);
        q = mulAdd<fused> (p, r2, q);
        return mulAdd<fused> (y, r4, q);
    }

    // exp2's table: entry i holds the bits of 2^(i/32) less i << 47, so that adding k << 47 to
    // entry k mod 32 gives the bits of 2^(k/32) for any k in range (glibc's __exp2f_data.tab).
    constexpr uint64_t exp2Table[32] = {
        0x3ff0000000000000,
        0x3fefd9b0d3158574,
        0x3fefb5586cf9890f,
        0x3fef9301d0125b51,
        0x3fef72b83c7d517b,
        0x3fef54873168b9aa,
        0x3fef387a6e756238,
        0x3fef1e9df51fdee1,
        0x3fef06fe0a31b715,
        0x3feef1a7373aa9cb,
        0x3feedea64c123422,
        0x3feece086061892d,
        0x3feebfdad5362a27,
        0x3feeb42b569d4f82,
        0x3feeab07dd485429,
        0x3feea47eb03a5585,
        0x3feea09e667f3bcd,
        0x3fee9f75e8ec5f74,
        0x3feea11473eb0187,
        0x3feea589994cce13,
        0x3feeace5422aa0db,
        0x3feeb737b0cdc5e5,
        0x3feec49182a3f090,
        0x3feed503b23e255d,
        0x3feee89f995ad3ad,
        0x3feeff76f2fb5e47,
        0x3fef199bdd85529c,
        0x3fef3720dcef9069,
        0x3fef5818dcfba487,
        0x3fef7c97337b9b5f,
        0x3fefa4afa2a490da,
        0x3fefd0765b6e4540,
    };

    // Added to a double of magnitude below 2^46, this rounds it to a multiple of 1/32 and leaves
    // 32 times that in the low bits of the sum.
    constexpr double roundingShift = 0x1.8p+52 / 32;

    // The cubic for 2^r - 1 on |r| ≤ 1/64, highest power first.
    constexpr double c0 = 0x1.c6af84b912394p-5, c1 = 0x1.ebfce50fac4f3p-3, c2 = 0x1.62e42ff0c52d6p-1;

    // Where powf leaves exp2, on y·log2 (10): above the first, +Inf (the result would pass
    // 0x1.ffffffp127); at or below -150, +0; below -149, the square of 0x1.4p-75f, which is the
    // smallest subnormal, 2^-149, or 0 under flush-to-zero.
    constexpr double overflowAbove = 0x1.fffffffd1d571p+6;
    constexpr double underflowFrom = -150.0;
    constexpr double mayUnderflowBelow = -149.0;

    template <typename L>
    BRISVANE_POW_INLINE typename L::Double splat (double v) noexcept
    {
        return typename L::Double{} + v;
    }

    /** powf (10, y), lane by lane. */
    template <typename L>
    BRISVANE_POW_INLINE typename L::Float pow10Lanes (typename L::Float y) noexcept
    {
        using Float = typename L::Float;
        using Double = typename L::Double;
        using UInt64 = typename L::UInt64;

        // y·log2 (10) in double precision; it cannot overflow, as y is a float.
        const Double xd = __builtin_convertvector(y, Double) * log2Of10<L::fused>();

        // exp2 (xd): xd = k/32 + r with |r| ≤ 1/64, where k comes out of the low bits of the
        // shifted sum; 2^(k/32) from the table with k's high part added to its exponent, and
        // 2^r by the cubic.
        Double kd = xd + roundingShift;
        const UInt64 ki = (UInt64) kd;
        kd -= roundingShift;
        const Double r = xd - kd;

        UInt64 t;

        for (size_t i = 0; i < L::width; ++i)
            t[i] = exp2Table[ki[i] % 32];

        t += ki << 47;
        const Double s = (Double) t;
        const Double z = mulAdd<L> (splat<L> (c0), r, splat<L> (c1));
        const Double r2 = r * r;
        Double p = mulAdd<L> (splat<L> (c2), r, splat<L> (1.0));
        p = mulAdd<L> (z, r2, p);
        p = p * s;

        // Where y·log2 (10) is out of exp2's range, the lanes take powf's own result, as a
        // double that the one rounding below turns into exactly that float (2^-149 becomes 0
        // there under flush-to-zero, as powf's own product does). Three blends cost less than
        // a test for whether any lane needs them. Nothing else needs a case of its own: exp2
        // gives 1 for ±0, the limits give +Inf and +0 for ±Inf, and a NaN comes through exp2
        // as a NaN, as through powf's x + y.
        p = xd < mayUnderflowBelow ? splat<L> (0x1p-149) : p;
        p = xd <= underflowFrom ? Double{} : p;
        p = xd > overflowAbove ? splat<L> (INFINITY) : p;

        return __builtin_convertvector(p, Float);
    }

    /** out[i] = powf (10, in[i]) for i < n, whole vectors first, then the rest through one
        padded vector. in and out may be the same array. */
    template <typename L>
    BRISVANE_POW_INLINE void applyLanes (const float* in, float* out, size_t n) noexcept
    {
        using Float = typename L::Float;
        size_t i = 0;

        for (; i + L::width <= n; i += L::width)
        {
            Float v;
            std::memcpy (&v, in + i, sizeof (v));
            v = pow10Lanes<L> (v);
            std::memcpy (out + i, &v, sizeof (v));
        }

        if (i < n)
        {
            Float v{};
            std::memcpy (&v, in + i, (n - i) * sizeof (float));
            v = pow10Lanes<L> (v);
            std::memcpy (out + i, &v, (n - i) * sizeof (float));
        }
    }

#undef BRISVANE_POW_INLINE
} // namespace Detail

//==============================================================================
/** A scalar pow in the C library's shape: powf itself, or a stand-in for tests. */
using ScalarFunction = float (*) (float, float);

/** out[i] = powf (10, in[i]) for i < n; in and out may be the same array. */
using ArrayFunction = void (*) (const float* in, float* out, size_t n) noexcept;

/** The vector powf compiled for one instruction set, following one of glibc's builds. */
struct Variant
{
    const char* name;               // "sse2", "fma"
    bool (*isSupported)() noexcept; // whether this CPU can run it
    bool fused;                     // follows glibc's FMA build (true) or its plain one
    ArrayFunction apply;
};

using VariantList = CpuVariants::List<Variant>;

/** Every variant, SSE2 first; the dispatch takes the last one the CPU supports. */
VariantList variants() noexcept;

/** The variant that apply runs, chosen once at load time. */
const Variant& selectedVariant() noexcept;

/** powf (10, x) over an array through the selected variant. */
void apply (const float* in, float* out, size_t n) noexcept;

/** The most inputs sampleInputs writes. */
constexpr size_t maxSampleInputs = 1024;

/** Writes the inputs the guard checks into out (room for maxSampleInputs) and returns how
    many: the exponents where powf leaves exp2 for its limits, each with its neighbours, ±0,
    ±Inf, NaN, subnormals, a value in every binade from 2^-30 to 2^5 of either sign, a dense
    spread over the exponents the gain law uses (-100 dB to +24 dB, and a little more), and
    among those, inputs where glibc's powf is not correctly rounded. */
size_t sampleInputs (float* out) noexcept;

/** True when every variant this CPU supports gives the bits of reference (10, x) on every
    sample input (any NaN for a NaN). Allocates nothing; takes a few microseconds. */
bool agreesWith (ScalarFunction reference) noexcept;
} // namespace VectorPow10
