// The vector powf (10, x) against the C library's powf, in every variant the CPU has: the
// limits where powf leaves its exp2, with their neighbourhoods; every 128th float over the
// exponents the gain law can reach and well beyond; the same shuffled, so that the lanes of one
// vector take different branches; the flush-to-zero mode the chain runs in; array lengths
// around the vector widths. Each variant follows one of glibc's two builds of powf, which agree
// for x = 10, so every variant is compared with the running powf (ctest runs this program under
// each build; brisvane-exhaustive-pow10 checks all 2^32 inputs against each). Then the guard:
// a C library whose powf differs from the one the vector powf matches makes the chain take
// powf itself.
#include "EngineTestSupport.h"
#include "VectorFunctionChecks.h"
#include "engine/ChunkedChain.h"
#include "engine/FloatBits.h"
#include "engine/ScopedFlushToZero.h"
#include "engine/VectorPow10.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace EngineTest;

namespace VectorPow10
{
void PrintTo (const Variant& v, std::ostream* os) { *os << v.name; }
} // namespace VectorPow10

namespace
{
using FloatBits::bitsOf;
using FloatBits::fromBits;

constexpr double log2Of10 = 3.321928094887362;

/** 4096 floats either side of each place where powf (10, x) changes course: where x·log2 (10)
    passes +Inf's limit, glibc's rounding test below it, ±126 (where glibc starts testing, and
    below which results are subnormal), -149 and -150; around ±0 (the subnormals) and around
    +Inf (the largest floats and the NaNs beyond); both signs of the last two. */
std::vector<float> limits()
{
    std::vector<float> inputs;

    for (const double limit : { 0x1.fffffffd1d571p+6, 0x1.fffffffa3aae2p+6, 126.0, -126.0, -149.0, -150.0 })
        VectorFunctionCheck::addNeighbourhood (inputs, bitsOf ((float) (limit / log2Of10)), false);

    VectorFunctionCheck::addNeighbourhood (inputs, 0x00000000, true);
    VectorFunctionCheck::addNeighbourhood (inputs, 0x7f800000, true);
    return inputs;
}

/** Every 128th float from 2^-30 to 2^7 in magnitude, both signs (about 2.4 million), and the
    NaN classes and infinities: the gain law's exponents run from -5 to 1.2, ramps pass through
    every value between, and quiet passages bring ramps near 0. */
std::vector<float> wideRange()
{
    std::vector<float> inputs;

    for (uint32_t b = 0x30800000; b < 0x43000000; b += 128)
    {
        inputs.push_back (fromBits (b));
        inputs.push_back (fromBits (b | 0x80000000u));
    }

    for (const uint32_t b : { 0x7fc00000u, 0x7f800001u, 0x7fffffffu, 0xffc00000u, 0x7f800000u, 0xff800000u })
        inputs.push_back (fromBits (b));

    return inputs;
}

float powfOf10 (float x) { return ::powf (10.0f, x); }

/** The first input where the variant differs from powf (10, x), as text, or "". */
std::string firstMismatch (const VectorPow10::Variant& v, const std::vector<float>& inputs)
{
    return VectorFunctionCheck::firstMismatch (v.apply, powfOf10, "powf (10, x)", inputs);
}

using VectorPow10Variant = VectorFunctionCheck::EveryVariant<VectorPow10::Variant>;
} // namespace

TEST_P (VectorPow10Variant, GivesPowfBitsAtEveryLimit)
{
    EXPECT_EQ (firstMismatch (GetParam(), limits()), "");
}

TEST_P (VectorPow10Variant, GivesPowfBitsOverAWideRange)
{
    EXPECT_EQ (firstMismatch (GetParam(), wideRange()), "");
}

TEST_P (VectorPow10Variant, GivesPowfBitsWithEveryBranchMixedInOneVector)
{
    const auto inputs = VectorFunctionCheck::mixedInEveryVector (limits(), wideRange());
    EXPECT_EQ (firstMismatch (GetParam(), inputs), "");
}

TEST_P (VectorPow10Variant, GivesPowfBitsWithDenormalsFlushedAsTheChainRunsIt)
{
    // Flush-to-zero and denormals-are-zero change the results that would be subnormal (from
    // x·log2 (10) = -126 down) and the subnormal inputs; both must still agree.
    ScopedFlushToZero flushToZero;
    std::vector<float> inputs = limits();
    const float fromSubnormalResults = (float) (-126.5 / log2Of10), toZero = (float) (-150.5 / log2Of10);

    for (float x = fromSubnormalResults; x > toZero; x = std::nextafter (x, -100.0f))
        inputs.push_back (x);

    for (uint32_t b = 1; b < 0x01000000; b += 4097)
        for (const uint32_t sign : { 0u, 0x80000000u })
            inputs.push_back (fromBits (b | sign));

    EXPECT_EQ (firstMismatch (GetParam(), inputs), "");
}

TEST_P (VectorPow10Variant, HandlesEveryLengthAndWorksInPlace)
{
    // Lengths around the vector widths: whole vectors, a padded tail, or only the tail.
    const std::vector<float> source = { 0.3f, -1.7f, 45.0f, -0.0f, 1.0e-40f, 0.9f, -3.0f, 1.0f, -46.0f, -0.2f, 0.05f, 2.0f, -5.0f, 0.0f, 1.2f };

    VectorFunctionCheck::expectEveryLengthInPlace (GetParam().apply, powfOf10, source);
}

INSTANTIATE_TEST_SUITE_P (EveryVariant,
                          VectorPow10Variant,
                          testing::ValuesIn (VectorPow10Variant::all (VectorPow10::variants())),
                          VectorPow10Variant::nameOf);

//==============================================================================
namespace
{
// Stand-ins for another C library's powf, each differing from this one in one place (x is
// always 10 here).
float oneUlpOffAtOne (float x, float y) { return y == 1.0f ? std::nextafter (::powf (x, y), 0.0f) : ::powf (x, y); }
float overflowsFrom38 (float x, float y) { return y >= 38.0f ? HUGE_VALF : ::powf (x, y); }
float neverSubnormal (float x, float y)
{
    const float r = ::powf (x, y);
    return std::fpclassify (r) == FP_SUBNORMAL ? 0.0f : r;
}
float nanBecomesOne (float x, float y) { return std::isnan (y) ? 1.0f : ::powf (x, y); }
float offNearMinus3Db (float x, float y) { return y > -0.16f && y < -0.14f ? std::nextafter (::powf (x, y), 0.0f) : ::powf (x, y); }
// Rounded to the nearest float, which glibc's powf is not in about one case in 16,000.
float roundsCorrectly (float x, float y) { return (float) std::pow ((long double) x, (long double) y); }

struct OtherLibm
{
    const char* name;
    VectorPow10::ScalarFunction powf;
};

const OtherLibm otherLibms[] = {
    { "OneUlpOffAtOne", oneUlpOffAtOne },
    { "OverflowsFrom38", overflowsFrom38 },
    { "NeverSubnormal", neverSubnormal },
    { "NanBecomesOne", nanBecomesOne },
    { "OffNearMinus3Db", offNearMinus3Db },
    { "RoundsCorrectly", roundsCorrectly },
};

class ADifferentPowf : public testing::TestWithParam<OtherLibm>
{
};
} // namespace

TEST (VectorPow10Guard, AgreesWithThisLibmAndTheChainUsesTheVectorPowf)
{
    ASSERT_TRUE (VectorPow10::agreesWith (&::powf));
    EXPECT_TRUE (ChunkedChain::usesVectorPow());

    for (const auto& v : ChunkedChain::variants())
        EXPECT_EQ (ChunkedChain::blockFunction (v, true, VectorPow10::agreesWith (&::powf)), v.process) << v.name;
}

TEST_P (ADifferentPowf, IsNoticedAndTheChainTakesPowfItself)
{
    const bool agrees = VectorPow10::agreesWith (GetParam().powf);
    EXPECT_FALSE (agrees);

    for (const auto& v : ChunkedChain::variants())
    {
        EXPECT_EQ (ChunkedChain::blockFunction (v, true, agrees), v.processWithLibmPow) << v.name;
        EXPECT_EQ (ChunkedChain::blockFunction (v, false, agrees), v.processWithLibmTanhAndPow) << v.name;
    }
}

INSTANTIATE_TEST_SUITE_P (Table,
                          ADifferentPowf,
                          testing::ValuesIn (otherLibms),
                          [] (const testing::TestParamInfo<OtherLibm>& i)
                          { return std::string (i.param.name); });

TEST (VectorPow10Guard, SamplesEveryLimitAndTheGainLawWithinItsRoom)
{
    float inputs[VectorPow10::maxSampleInputs];
    const size_t n = VectorPow10::sampleInputs (inputs);
    EXPECT_GT (n, 600u);
    EXPECT_LE (n, VectorPow10::maxSampleInputs);

    // Zero, one, -100 dB, +24 dB, the infinities, and the limits of the results: the largest,
    // the smallest normal, the smallest subnormal.
    for (const float x : { 0.0f, 1.0f, -5.0f, 1.2f, HUGE_VALF, -HUGE_VALF, (float) (128.0 / log2Of10), (float) (-126.0 / log2Of10), (float) (-149.0 / log2Of10) })
    {
        const bool found = std::any_of (inputs, inputs + n, [x] (float s)
                                        { return s == x || std::abs (s - x) <= std::abs (x) * 1.0e-6f; });
        EXPECT_TRUE (found) << x;
    }
}
