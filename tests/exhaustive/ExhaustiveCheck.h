// What the exhaustive checks share: every one of the 2^32 float bit patterns (finite values,
// both zeros, subnormals, ±Inf and every NaN) through a C library function once, and through
// each variant of the engine's vector form of it, on all cores, counting the inputs where they
// differ (any NaN matches any NaN), then a line per variant with the count and the first input
// that differs.
#pragma once

#include "engine/FloatBits.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace Exhaustive
{
/** One variant of a vector function: out[i] = f (in[i]) for i < n. */
struct Candidate
{
    const char* name;
    void (*apply) (const float* in, float* out, size_t n) noexcept;
};

/** The C library function for a batch: expected[i] = f (in[i]) for i < n. */
using Reference = void (*) (const float* in, float* expected, size_t n);

using FloatBits::bitsOf;
using FloatBits::fromBits;

inline bool isNanBits (uint32_t b) { return (b & 0x7fffffffu) > 0x7f800000u; }

struct Tally
{
    uint64_t count = 0;
    uint32_t firstInput = 0;
    float expected = 0.0f, got = 0.0f;

    void add (const Tally& other)
    {
        if (other.count > 0 && count == 0)
            *this = { 0, other.firstInput, other.expected, other.got };

        count += other.count;
    }
};

/** The inputs of one batch where got differs from expected, counted without a branch per
    input (the count is most of the work besides the two functions), with the first of them. */
inline Tally differences (uint32_t firstBits, const float* expected, const float* got, size_t n)
{
    uint64_t count = 0;

    for (size_t i = 0; i < n; ++i)
    {
        const uint32_t e = bitsOf (expected[i]), g = bitsOf (got[i]);
        count += (uint64_t) ((e != g) & ! (isNanBits (e) & isNanBits (g)));
    }

    Tally t;

    for (size_t i = 0; i < n && count > 0; ++i)
    {
        const uint32_t e = bitsOf (expected[i]), g = bitsOf (got[i]);

        if ((e != g) && ! (isNanBits (e) && isNanBits (g)))
        {
            t = { count, firstBits + (uint32_t) i, expected[i], got[i] };
            break;
        }
    }

    return t;
}

/** Every bit pattern through reference and every candidate, on every core. Prints a line per
    candidate, naming the reference as referenceName, and returns the inputs that differ over
    all candidates. */
inline uint64_t checkEveryFloat (const std::vector<Candidate>& candidates, Reference reference, const char* referenceName)
{
    const unsigned threads = std::max (1u, std::thread::hardware_concurrency());
    constexpr uint64_t total = uint64_t (1) << 32;
    constexpr uint64_t slice = uint64_t (1) << 22; // handed out a slice at a time, so no thread idles
    std::atomic<uint64_t> next{ 0 };
    std::vector<std::vector<Tally>> perThread (threads, std::vector<Tally> (candidates.size()));
    std::vector<std::thread> workers;

    for (unsigned t = 0; t < threads && ! candidates.empty(); ++t)
    {
        workers.emplace_back ([&, t]
                              {
                                  constexpr size_t batch = 4096;
                                  float in[batch], expected[batch], out[batch];

                                  for (uint64_t start; (start = next.fetch_add (slice)) < total;)
                                  {
                                      for (uint64_t b = start; b < start + slice; b += batch)
                                      {
                                          for (size_t i = 0; i < batch; ++i)
                                              in[i] = fromBits ((uint32_t) (b + i));

                                          reference (in, expected, batch);

                                          for (size_t c = 0; c < candidates.size(); ++c)
                                          {
                                              candidates[c].apply (in, out, batch);
                                              perThread[t][c].add (differences ((uint32_t) b, expected, out, batch));
                                          }
                                      }
                                  } });
    }

    for (auto& w : workers)
        w.join();

    uint64_t all = 0;

    for (size_t c = 0; c < candidates.size(); ++c)
    {
        Tally sum;

        for (const auto& tallies : perThread)
            sum.add (tallies[c]);

        all += sum.count;
        std::printf ("%s: %llu differences in 2^32 inputs\n", candidates[c].name, (unsigned long long) sum.count);

        if (sum.count > 0)
            std::printf ("  for example 0x%08x (%.9g): %s %.9g, vector %.9g\n",
                         sum.firstInput,
                         (double) fromBits (sum.firstInput),
                         referenceName,
                         (double) sum.expected,
                         (double) sum.got);
    }

    return all;
}
} // namespace Exhaustive
