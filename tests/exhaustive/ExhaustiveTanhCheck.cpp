// The vector tanh against the C library's tanhf for every one of the 2^32 float bit patterns
// (finite values, both zeros, subnormals, ±Inf and every NaN, where any NaN matches any NaN),
// in every variant this CPU supports, on all cores. tanhf runs once per input and every variant
// is compared with it. Prints the differences per variant and exits non-zero if there are any.
#include "ExhaustiveCheck.h"
#include "engine/VectorTanh.h"

#include <cmath>

namespace
{
void libmTanh (const float* in, float* expected, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        expected[i] = ::tanhf (in[i]);
}
} // namespace

int main()
{
    std::vector<Exhaustive::Candidate> variants;

    for (const auto& v : VectorTanh::variants())
    {
        if (v.isSupported())
            variants.push_back ({ v.name, v.apply });
        else
            std::printf ("%s: not supported by this CPU, not checked\n", v.name);
    }

    const uint64_t differences = Exhaustive::checkEveryFloat (variants, libmTanh, "tanhf");
    return differences == 0 && ! variants.empty() ? 0 : 1;
}
