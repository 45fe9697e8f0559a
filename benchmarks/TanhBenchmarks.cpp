// The vector tanh alone, per value, in each of its variants, timed in the same loop as two
// references on the same values: the C library's tanhf, one call per value (what the chain
// ran before), and a plain vector tanh of about the same accuracy in the same lanes, which only
// has to be close, not identical (the floor: Cody-Waite reduction, a degree-7 polynomial for
// expm1, one division, no branches).
//
// Counters: ns_per_value (the vector tanh), floor_ns_per_value and ratio_to_floor (against the
// plain polynomial), libm_ns_per_value and speedup_over_libm.
#include "engine/VectorTanh.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
using namespace VectorTanh;

double secondsBetween (Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double> (b - a).count();
}

/** The saturator's arguments at a typical setting: the pre-emphasised signal (peaks a little
    over 2) plus the 0.15 offset. Mostly the -2|x| side of tanhf, some of the +2|x| side. */
std::vector<float> saturatorArguments (size_t n)
{
    std::vector<float> x (n);
    uint32_t noise = 1;

    for (size_t i = 0; i < n; ++i)
    {
        noise = noise * 1664525u + 1013904223u;
        const double t = (double) i;
        x[i] = (float) (1.6 * std::sin (t * 0.0627) + 0.5 * std::sin (t * 0.0041) + 0.15 + 0.1 * ((double) (noise >> 8) / 16777216.0 - 0.5));
    }

    return x;
}

/** The floor: tanh |x| = -expm1 (-2|x|) / (expm1 (-2|x|) + 2), |x| held at 9 (where tanh is 1
    in floats), with the sign put back. Accurate to a few ulp; no special cases. */
template <typename L>
inline __attribute__ ((always_inline)) typename L::Float polynomialTanh (typename L::Float x) noexcept
{
    using Float = typename L::Float;
    using Int = typename L::Int;
    using UInt = typename L::UInt;

    const UInt signBit = Detail::bitsOf<L> (x) & 0x80000000u;
    Float ax = Detail::floatOf<L> (Detail::bitsOf<L> (x) & 0x7fffffffu);
    ax = Detail::select<L> (ax < 9.0f, ax, Detail::splat<L> (9.0f));

    // u = -2|x| = k ln 2 + r, |r| ≤ ln 2 / 2.
    const Float u = -2.0f * ax;
    const Int k = __builtin_convertvector(u * 1.44269504f - 0.5f, Int);
    const Float kf = __builtin_convertvector(k, Float);
    const Float r = (u - kf * 0.693145752f) - kf * 1.42860677e-6f;

    // expm1 (r) by its Taylor series to r^7, then expm1 (u) = 2^k expm1 (r) + (2^k - 1).
    const Float p = r + r * r * (0.5f + r * (1.0f / 6.0f + r * (1.0f / 24.0f + r * (1.0f / 120.0f + r * (1.0f / 720.0f + r * (1.0f / 5040.0f))))));
    const Float scale = Detail::floatOf<L> ((UInt) (k + 127) << 23);
    const Float em = scale * p + (scale - 1.0f);

    const Float t = -em / (em + 2.0f);
    return Detail::floatOf<L> (Detail::bitsOf<L> (t) | signBit);
}

template <typename L>
inline __attribute__ ((always_inline)) void polynomialArray (const float* in, float* out, size_t n) noexcept
{
    for (size_t i = 0; i + L::width <= n; i += L::width)
    {
        typename L::Float v;
        std::memcpy (&v, in + i, sizeof (v));
        v = polynomialTanh<L> (v);
        std::memcpy (out + i, &v, sizeof (v));
    }
}

__attribute__ ((noinline)) void polynomialSse2 (const float* in, float* out, size_t n) noexcept
{
    polynomialArray<Sse2Lanes> (in, out, n);
}

__attribute__ ((noinline, target ("avx2"))) void polynomialAvx2 (const float* in, float* out, size_t n) noexcept
{
    polynomialArray<Avx2Lanes> (in, out, n);
}

__attribute__ ((noinline)) void libmArray (const float* in, float* out, size_t n) noexcept
{
    for (size_t i = 0; i < n; ++i)
        out[i] = ::tanhf (in[i]);
}

/** One variant of the vector tanh against the floor of its width and libm, on 512 values (a
    block's worth of both channels' saturator in chunks). */
void vectorTanhBenchmark (benchmark::State& state, const Variant* variant, ArrayFunction floor)
{
    if (! variant->isSupported())
    {
        state.SkipWithError ((std::string ("this CPU lacks the instructions of the ") + variant->name + " variant").c_str());
        return;
    }

    constexpr size_t n = 512;
    const std::vector<float> in = saturatorArguments (n);
    std::vector<float> out (n), floorOut (n), libmOut (n);
    double vectorSeconds = 0.0, floorSeconds = 0.0, libmSeconds = 0.0;
    long long values = 0;
    double worstFloorError = 0.0;

    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        variant->apply (in.data(), out.data(), n);
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize (out.data());
        floor (in.data(), floorOut.data(), n);
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize (floorOut.data());
        libmArray (in.data(), libmOut.data(), n);
        const auto t3 = Clock::now();
        benchmark::DoNotOptimize (libmOut.data());

        vectorSeconds += secondsBetween (t0, t1);
        floorSeconds += secondsBetween (t1, t2);
        libmSeconds += secondsBetween (t2, t3);
        values += (long long) n;
        state.SetIterationTime (secondsBetween (t0, t1));
    }

    // How close the floor is: its largest error in units of tanh's own float spacing.
    for (size_t i = 0; i < n; ++i)
    {
        const float magnitude = std::abs (libmOut[i]);
        const double ulp = (double) std::nextafter (magnitude, 2.0f) - (double) magnitude;
        worstFloorError = std::max (worstFloorError, std::abs ((double) floorOut[i] - std::tanh ((double) in[i])) / ulp);
    }

    const double ns = vectorSeconds * 1.0e9 / (double) values;
    const double floorNs = floorSeconds * 1.0e9 / (double) values;
    const double libmNs = libmSeconds * 1.0e9 / (double) values;
    state.counters["ns_per_value"] = ns;
    state.counters["floor_ns_per_value"] = floorNs;
    state.counters["ratio_to_floor"] = ns / floorNs;
    state.counters["libm_ns_per_value"] = libmNs;
    state.counters["speedup_over_libm"] = libmNs / ns;
    state.counters["floor_max_error_ulp"] = worstFloorError;
    state.SetItemsProcessed (values);
}

bool registerVectorTanhVariants()
{
    const ArrayFunction floors[] = { polynomialSse2, polynomialAvx2 };
    size_t i = 0;

    for (const auto& variant : VectorTanh::variants())
        benchmark::RegisterBenchmark ((std::string ("Engine/VectorTanh/") + variant.name).c_str(), vectorTanhBenchmark, &variant, floors[i++])->UseManualTime();

    return true;
}

const bool vectorTanhVariantsRegistered = registerVectorTanhVariants();
} // namespace
