// The vector powf (10, x) alone, per value, in each of its variants, timed in the same loop as
// the C library's powf on the same values, one call per value (what the chain's gain law ran
// before while a ramp moved). The values are the input ramp's exponents: a ramp from +4 dB to
// +6 dB over a block, times 0.05.
//
// Counters: ns_per_value (the vector powf), libm_ns_per_value and speedup_over_libm.
#include "engine/VectorPow10.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double secondsBetween (Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double> (b - a).count();
}

__attribute__ ((noinline)) void libmArray (const float* in, float* out, size_t n) noexcept
{
    for (size_t i = 0; i < n; ++i)
        out[i] = ::powf (10.0f, in[i]);
}

void vectorPow10Benchmark (benchmark::State& state, const VectorPow10::Variant* variant)
{
    if (! variant->isSupported())
    {
        state.SkipWithError ((std::string ("this CPU lacks the instructions of the ") + variant->name + " variant").c_str());
        return;
    }

    constexpr size_t n = 512;
    std::vector<float> in (n), out (n), libmOut (n);

    for (size_t i = 0; i < n; ++i)
        in[i] = (4.0f + 2.0f * (float) i / (float) n) * 0.05f;

    double vectorSeconds = 0.0, libmSeconds = 0.0;
    long long values = 0;

    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        variant->apply (in.data(), out.data(), n);
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize (out.data());
        libmArray (in.data(), libmOut.data(), n);
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize (libmOut.data());

        vectorSeconds += secondsBetween (t0, t1);
        libmSeconds += secondsBetween (t1, t2);
        values += (long long) n;
        state.SetIterationTime (secondsBetween (t0, t1));
    }

    const double ns = vectorSeconds * 1.0e9 / (double) values;
    const double libmNs = libmSeconds * 1.0e9 / (double) values;
    state.counters["ns_per_value"] = ns;
    state.counters["libm_ns_per_value"] = libmNs;
    state.counters["speedup_over_libm"] = libmNs / ns;
    state.SetItemsProcessed (values);
}

bool registerVectorPow10Variants()
{
    for (const auto& variant : VectorPow10::variants())
        benchmark::RegisterBenchmark ((std::string ("Engine/VectorPow10/") + variant.name).c_str(), vectorPow10Benchmark, &variant)->UseManualTime();

    return true;
}

const bool vectorPow10VariantsRegistered = registerVectorPow10Variants();
} // namespace
