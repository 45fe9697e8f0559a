// The vector tanh against the C library's tanhf for every one of the 2^32 float bit patterns
// (finite values, both zeros, subnormals, ±Inf and every NaN, where any NaN matches any NaN),
// in every variant this CPU supports, on all cores. tanhf runs once per input and every variant
// is compared with it. Prints the differences per variant and exits non-zero if there are any.
#include "engine/VectorTanh.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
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

float fromBits (uint32_t b)
{
    float f;
    std::memcpy (&f, &b, sizeof (f));
    return f;
}

bool sameResult (float expected, float got)
{
    return std::isnan (expected) ? std::isnan (got) : std::memcmp (&expected, &got, sizeof (float)) == 0;
}

/** Every bit pattern in [begin, end), a batch at a time, against every variant. */
void checkRange (const std::vector<VectorTanh::Variant>& variants, uint64_t begin, uint64_t end, std::vector<Tally>& tallies)
{
    constexpr size_t batch = 4096;
    float in[batch], expected[batch], out[batch];

    for (uint64_t start = begin; start < end; start += batch)
    {
        const size_t n = (size_t) std::min<uint64_t> (batch, end - start);

        for (size_t i = 0; i < n; ++i)
        {
            in[i] = fromBits ((uint32_t) (start + i));
            expected[i] = ::tanhf (in[i]);
        }

        for (size_t v = 0; v < variants.size(); ++v)
        {
            variants[v].apply (in, out, n);

            for (size_t i = 0; i < n; ++i)
                if (! sameResult (expected[i], out[i]))
                    tallies[v].add ({ 1, (uint32_t) (start + i), expected[i], out[i] });
        }
    }
}
} // namespace

int main()
{
    std::vector<VectorTanh::Variant> variants;

    for (const auto& v : VectorTanh::variants())
    {
        if (v.isSupported())
            variants.push_back (v);
        else
            std::printf ("%s: not supported by this CPU, not checked\n", v.name);
    }

    const unsigned threads = std::max (1u, std::thread::hardware_concurrency());
    constexpr uint64_t total = uint64_t (1) << 32;
    constexpr uint64_t slice = uint64_t (1) << 22; // handed out a slice at a time, so no thread idles
    std::atomic<uint64_t> next{ 0 };
    std::vector<std::vector<Tally>> perThread (threads, std::vector<Tally> (variants.size()));
    std::vector<std::thread> workers;

    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back ([&, t]
                              {
                                  for (uint64_t start; (start = next.fetch_add (slice)) < total;)
                                      checkRange (variants, start, start + slice, perThread[t]); });

    for (auto& w : workers)
        w.join();

    uint64_t differences = 0;

    for (size_t v = 0; v < variants.size(); ++v)
    {
        Tally sum;

        for (const auto& tallies : perThread)
            sum.add (tallies[v]);

        differences += sum.count;
        std::printf ("%s: %llu differences in 2^32 inputs\n", variants[v].name, (unsigned long long) sum.count);

        if (sum.count > 0)
            std::printf ("  for example 0x%08x (%.9g): tanhf %.9g, vector %.9g\n",
                         sum.firstInput,
                         (double) fromBits (sum.firstInput),
                         (double) sum.expected,
                         (double) sum.got);
    }

    return differences == 0 && ! variants.empty() ? 0 : 1;
}
