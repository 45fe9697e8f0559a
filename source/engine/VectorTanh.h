// tanh over several floats at once, giving for every float exactly what the C library's tanhf
// gives, so that the chunked chain can saturate a whole chunk and still match the plain chain,
// which calls std::tanh, bit for bit.
//
// glibc's single-precision tanh (the flt-32 version descended from fdlibm, the same on every
// x86-64 CPU) is plain float arithmetic on top of its own expm1f, with a handful of branches on
// the argument's bit pattern. Lanes here take every branch at once and keep, per lane, the one
// the scalar code would have taken: the same thresholds, the same float operations in the same
// order, the same constants, so the same roundings. Nothing is fused (-ffp-contract=off), and a
// few rare branches run only when a lane needs them.
//
// A different C library may round differently, so the chain does not take the match on trust:
// agreesWith compares the vector tanh with the running library's tanhf on the inputs where its
// branches meet (sampleInputs), and the chain falls back to the library where they differ.
#pragma once

#include "CpuVariants.h"
#include "FloatBits.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace VectorTanh
{
//==============================================================================
/** Four lanes, SSE2: any x86-64. */
struct Sse2Lanes
{
    static constexpr size_t width = 4;
    using Float = float __attribute__ ((vector_size (16)));
    using Int = int32_t __attribute__ ((vector_size (16)));
    using UInt = uint32_t __attribute__ ((vector_size (16)));
};

/** Eight lanes, AVX2. Only code compiled for AVX2 may use it. (The functions below pass these
    vectors by value, but they are always inlined into that code, so no call meets the ABI
    that GCC's -Wpsabi warns about; the engine turns that warning off.) */
struct Avx2Lanes
{
    static constexpr size_t width = 8;
    using Float = float __attribute__ ((vector_size (32)));
    using Int = int32_t __attribute__ ((vector_size (32)));
    using UInt = uint32_t __attribute__ ((vector_size (32)));
};

namespace Detail
{
#define BRISVANE_TANH_INLINE inline __attribute__ ((always_inline))

    template <typename L>
    BRISVANE_TANH_INLINE typename L::Float splat (float v) noexcept
    {
        return typename L::Float{} + v;
    }

    template <typename L>
    BRISVANE_TANH_INLINE typename L::UInt bitsOf (typename L::Float v) noexcept
    {
        return (typename L::UInt) v;
    }

    template <typename L>
    BRISVANE_TANH_INLINE typename L::Float floatOf (typename L::UInt v) noexcept
    {
        return (typename L::Float) v;
    }

    /** Whether any lane of a mask is set. (Plain integer code rather than movemask: an intrinsic
        would need a target of its own, which always-inlined templates cannot carry.) */
    template <typename L>
    BRISVANE_TANH_INLINE bool any (typename L::Int mask) noexcept
    {
        uint64_t words[sizeof (mask) / sizeof (uint64_t)];
        std::memcpy (words, &mask, sizeof (mask));
        uint64_t all = 0;

        for (const uint64_t w : words)
            all |= w;

        return all != 0;
    }

    /** Per lane: mask ? a : b (a blend with AVX2; and, and-not, or with SSE2). */
    template <typename L>
    BRISVANE_TANH_INLINE typename L::Float select (typename L::Int mask, typename L::Float a, typename L::Float b) noexcept
    {
        return mask ? a : b;
    }

    template <typename L>
    BRISVANE_TANH_INLINE typename L::Int selectInt (typename L::Int mask, typename L::Int a, typename L::Int b) noexcept
    {
        return mask ? a : b;
    }

    // fdlibm's constants for expm1f: ln 2 in two parts (the high part has its low bits clear, so
    // k · ln2Hi is exact for the k used here), 1 / ln 2, and the scaled coefficients of its rational
    // approximation. Written as bit patterns, so no decimal conversion can move them.
    constexpr uint32_t ln2HiBits = 0x3f317180, ln2LoBits = 0x3717f7d1, invLn2Bits = 0x3fb8aa3b;
    constexpr uint32_t q1Bits = 0xbd088889, q2Bits = 0x3ad00d01, q3Bits = 0xb8a670cd, q4Bits = 0x36867e54, q5Bits = 0xb457edbb;

    /** expm1f, lane by lane, for the arguments tanhf gives it: 2|x| in [2, 44) and -2|x| in
        (-2, 0), and 0 in lanes that will not be used. Only the branches of expm1f those
        arguments reach are here: no overflow, no k = 1 case, no k = 128. */
    template <typename L>
    BRISVANE_TANH_INLINE typename L::Float expm1Lanes (typename L::Float a) noexcept
    {
        using Float = typename L::Float;
        using Int = typename L::Int;
        using UInt = typename L::UInt;

        using FloatBits::fromBits;
        const float ln2Hi = fromBits (ln2HiBits), ln2Lo = fromBits (ln2LoBits), invLn2 = fromBits (invLn2Bits);
        const float q1 = fromBits (q1Bits), q2 = fromBits (q2Bits), q3 = fromBits (q3Bits);
        const float q4 = fromBits (q4Bits), q5 = fromBits (q5Bits);

        const UInt bits = bitsOf<L> (a);
        const UInt sign = bits & 0x80000000u;
        const Int ha = (Int) (bits & 0x7fffffffu);

        // Argument reduction: a = k · ln 2 + (hi - lo), with the rounding error of hi - lo in c.
        // Between 0.5 ln 2 and 1.5 ln 2 k is ±1 (only -1 reaches here), and fdlibm writes
        // hi = a + ln2Hi, lo = -ln2Lo: what the general formulas give for k = -1, since
        // -1 · ln2Hi is exact. Above, k = (int) (a / ln 2 ± 0.5), truncated. Below, k = 0, and
        // the formulas give hi = a - 0 = a and lo = 0, so x = a, as fdlibm leaves it.
        const Int reduced = ha > 0x3eb17218;
        const Int oneStep = ha < 0x3f851592;

        const Float half = floatOf<L> (bitsOf<L> (splat<L> (0.5f)) | sign); // ±0.5 with a's sign
        const Int kMany = __builtin_convertvector(invLn2 * a + half, Int);
        const Int k = reduced & selectInt<L> (oneStep, Int{} - 1, kMany);
        const Float tk = __builtin_convertvector(k, Float);
        const Float hi = a - tk * ln2Hi;
        const Float lo = tk * ln2Lo;
        const Float x = hi - lo;
        const Float c = (hi - x) - lo;

        // The rational approximation on the reduced argument.
        const Float hfx = 0.5f * x;
        const Float hxs = x * hfx;
        const Float r1 = 1.0f + hxs * (q1 + hxs * (q2 + hxs * (q3 + hxs * (q4 + hxs * q5))));
        const Float t = 3.0f - r1 * hfx;
        const Float e = hxs * ((r1 - t) / (6.0f - x * t));

        // The correction for k ≠ 0, ec = x·(e - c) - c - hxs. For k = 0, c is 0 and ec is
        // x·e - hxs, what fdlibm subtracts from x there, so one difference x - ec serves every
        // k: k = 0 returns it; k = -1 returns 0.5·(x - ec) - 0.5; and fdlibm's t - (ec - x) for
        // |k| ≥ 2 is t + (x - ec), since ec - x is exactly -(x - ec).
        const Float ec = (x * (e - c) - c) - hxs;
        const Float xMinusEc = x - ec;
        const Float forMinusOne = 0.5f * xMinusEc - 0.5f;

        const UInt scale = (UInt) k << 23; // adds k to a float's exponent
        const Int farOut = (k <= -2) | (k > 56);
        const Int below23 = k < 23;

        // k ≤ -2 or k > 56: y = 1 - (e - x), scaled, minus 1. 2 ≤ k < 23: y = (1 - 2^-k) - (e - x),
        // scaled (1 - 2^-k is exact in a float, so it is the float fdlibm builds from bits).
        // 23 ≤ k ≤ 56 (|x| of tanh from about 8 up): y = (x - (e + 2^-k)) + 1, scaled.
        const Float twoToMinusK = floatOf<L> ((UInt) (127 - k) << 23);
        const Float lead = select<L> (farOut, splat<L> (1.0f), 1.0f - twoToMinusK);
        const Float scaledLow = floatOf<L> (bitsOf<L> (lead + xMinusEc) + scale);
        const Float scaledHigh = floatOf<L> (bitsOf<L> ((x - (ec + twoToMinusK)) + 1.0f) + scale);
        const Float forOther = select<L> (farOut, scaledLow - 1.0f, select<L> (below23, scaledLow, scaledHigh));

        const Float result = select<L> (k == 0, xMinusEc, select<L> (k == -1, forMinusOne, forOther));

        // |a| < 2^-25: a itself.
        return select<L> (ha < 0x33000000, a, result);
    }

    /** tanhf, lane by lane. */
    template <typename L>
    BRISVANE_TANH_INLINE typename L::Float tanhLanes (typename L::Float x) noexcept
    {
        using Float = typename L::Float;
        using Int = typename L::Int;
        using UInt = typename L::UInt;

        const UInt jx = bitsOf<L> (x);
        const UInt sign = jx & 0x80000000u;
        const Int ix = (Int) (jx & 0x7fffffffu);

        // 2^-55 ≤ |x| < 22: from expm1f. From 1 up, 1 - 2 / (expm1 (2|x|) + 2); below,
        // -t / (t + 2) with t = expm1 (-2|x|); then the sign of x (a sign flip is exactly a
        // negation). Other lanes give expm1 a 0.
        const Int atLeastOne = ix >= 0x3f800000;
        const Int viaExpm1 = (ix >= 0x24000000) & (ix < 0x41b00000);
        const UInt minusUnlessAtLeastOne = ~(UInt) atLeastOne & 0x80000000u;
        const Float twiceMagnitude = 2.0f * floatOf<L> ((UInt) ix);
        const Float a = floatOf<L> ((bitsOf<L> (twiceMagnitude) | minusUnlessAtLeastOne) & (UInt) viaExpm1);
        const Float t = expm1Lanes<L> (a);
        const Float q = select<L> (atLeastOne, splat<L> (2.0f), -t) / (t + 2.0f);
        const Float z = select<L> (atLeastOne, 1.0f - q, q);

        // 22 up: 1 - 1e-30, which rounds to 1.
        const Float magnitude = select<L> (ix >= 0x41b00000, splat<L> (1.0f), z);
        Float result = floatOf<L> (bitsOf<L> (magnitude) ^ sign);

        // Below 2^-55 (zeros and subnormals too): x · (1 + x).
        result = select<L> (ix < 0x24000000, x * (1.0f + x), result);

        // ±Inf and NaN: 1/x + 1 or 1/x - 1 (the same as 1/x + -1).
        const Int nonFinite = ix >= 0x7f800000;

        if (any<L> (nonFinite))
            result = select<L> (nonFinite, 1.0f / x + floatOf<L> (bitsOf<L> (splat<L> (1.0f)) | sign), result);

        return result;
    }

    /** out[i] = tanhf (in[i]) for i < n, whole vectors first, then the rest through one padded
        vector. in and out may be the same array. */
    template <typename L>
    BRISVANE_TANH_INLINE void applyLanes (const float* in, float* out, size_t n) noexcept
    {
        using Float = typename L::Float;
        size_t i = 0;

        for (; i + L::width <= n; i += L::width)
        {
            Float v;
            std::memcpy (&v, in + i, sizeof (v));
            v = tanhLanes<L> (v);
            std::memcpy (out + i, &v, sizeof (v));
        }

        if (i < n)
        {
            Float v{};
            std::memcpy (&v, in + i, (n - i) * sizeof (float));
            v = tanhLanes<L> (v);
            std::memcpy (out + i, &v, (n - i) * sizeof (float));
        }
    }

#undef BRISVANE_TANH_INLINE
} // namespace Detail

//==============================================================================
/** A scalar tanh in the C library's shape: tanhf itself, or a stand-in for tests. */
using ScalarFunction = float (*) (float);

/** out[i] = tanh (in[i]) for i < n; in and out may be the same array. */
using ArrayFunction = void (*) (const float* in, float* out, size_t n) noexcept;

/** The vector tanh compiled for one instruction set. Every variant gives the same bits. */
struct Variant
{
    const char* name;               // "sse2", "avx2"
    bool (*isSupported)() noexcept; // whether this CPU can run it
    ArrayFunction apply;
};

using VariantList = CpuVariants::List<Variant>;

/** Every variant, SSE2 first; the dispatch takes the last one the CPU supports. */
VariantList variants() noexcept;

/** The variant that apply runs, chosen once at load time. */
const Variant& selectedVariant() noexcept;

/** tanhf over an array through the selected variant. */
void apply (const float* in, float* out, size_t n) noexcept;

/** The most inputs sampleInputs writes. */
constexpr size_t maxSampleInputs = 768;

/** Writes the inputs the guard checks into out (room for maxSampleInputs) and returns how
    many: each threshold of tanhf's and expm1f's branches with its neighbours, the points where
    expm1f's reduction moves to the next power of 2, both signs of each, zeros, subnormals,
    ±Inf, NaN, a spread of values over the range that saturates, and one in each binade from
    2^-30 to 2^5. */
size_t sampleInputs (float* out) noexcept;

/** True when every variant this CPU supports gives the bits of reference on every sample input
    (any NaN for a NaN). Allocates nothing; takes a few microseconds. */
bool agreesWith (ScalarFunction reference) noexcept;
} // namespace VectorTanh
