// The vector tanh against the C library's tanhf, in every variant the CPU has: a few million
// chosen inputs (every branch edge with its neighbourhood, and every 64th float across the
// range the chain's saturator and soft clipper can produce), array lengths around the vector
// width, and the flush-to-zero mode the chain runs in. (The program brisvane-exhaustive-tanh
// checks all 2^32 inputs.) Then the guard: a C library whose tanhf differs from the one the
// vector tanh matches makes the chain take tanhf itself (that form is tested against the plain
// chain with the chain's other forms, in EngineChainTests).
#include "EngineTestSupport.h"
#include "VectorFunctionChecks.h"
#include "engine/ChunkedChain.h"
#include "engine/FloatBits.h"
#include "engine/ScopedFlushToZero.h"
#include "engine/VectorTanh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace EngineTest;

namespace VectorTanh
{
void PrintTo (const Variant& v, std::ostream* os) { *os << v.name; }
} // namespace VectorTanh

namespace
{
using FloatBits::bitsOf;
using FloatBits::fromBits;

/** The inputs where tanhf and its expm1f change branch, with 4096 floats either side of each,
    both signs: the thresholds, and the points where expm1f's power of 2 steps. */
std::vector<float> branchEdges()
{
    std::vector<uint32_t> centres = { 0x00000000, 0x00000001, 0x00800000, 0x24000000, 0x32800000, 0x3e317218, 0x3f051592, 0x3f800000, 0x40c5b844, 0x41b00000, 0x7f800000 };

    for (int k = 1; k <= 64; ++k)
        centres.push_back (bitsOf ((float) ((k + 0.5) * 0.6931471805599453 / 2.0)));

    std::vector<float> inputs;

    for (const uint32_t c : centres)
        VectorFunctionCheck::addNeighbourhood (inputs, c, true);

    return inputs;
}

/** Every 64th float from 2^-30 to 2^30 in magnitude, both signs (about four million), and
    every NaN class and infinity: the saturator's arguments and the clipper's excess reach
    beyond ±1e8 for the input limit at full gain, and come down to the denormals in quiet
    passages. */
std::vector<float> chainRange()
{
    std::vector<float> inputs;

    for (uint32_t b = 0x30800000; b < 0x4e800000; b += 64)
    {
        inputs.push_back (fromBits (b));
        inputs.push_back (fromBits (b | 0x80000000u));
    }

    for (const uint32_t b : { 0x7fc00000u, 0x7f800001u, 0x7fffffffu, 0xffc00000u, 0x7f800000u, 0xff800000u })
        inputs.push_back (fromBits (b));

    return inputs;
}

/** The first input where the variant differs from tanhf, as text, or "". */
std::string firstMismatch (const VectorTanh::Variant& v, const std::vector<float>& inputs)
{
    return VectorFunctionCheck::firstMismatch (v.apply, ::tanhf, "tanh", inputs);
}

using VectorTanhVariant = VectorFunctionCheck::EveryVariant<VectorTanh::Variant>;
} // namespace

TEST_P (VectorTanhVariant, GivesTanhfBitsAtEveryBranchEdge)
{
    EXPECT_EQ (firstMismatch (GetParam(), branchEdges()), "");
}

TEST_P (VectorTanhVariant, GivesTanhfBitsOverTheChainsWholeRange)
{
    EXPECT_EQ (firstMismatch (GetParam(), chainRange()), "");
}

TEST_P (VectorTanhVariant, GivesTanhfBitsWithEveryBranchMixedInOneVector)
{
    const auto inputs = VectorFunctionCheck::mixedInEveryVector (branchEdges(), chainRange());
    EXPECT_EQ (firstMismatch (GetParam(), inputs), "");
}

TEST_P (VectorTanhVariant, GivesTanhfBitsWithDenormalsFlushedAsTheChainRunsIt)
{
    // Flush-to-zero and denormals-are-zero change what both compute near zero; they must
    // still agree.
    ScopedFlushToZero flushToZero;
    std::vector<float> inputs = branchEdges();

    for (uint32_t b = 1; b < 0x01000000; b += 4097)
        for (const uint32_t sign : { 0u, 0x80000000u })
            inputs.push_back (fromBits (b | sign));

    EXPECT_EQ (firstMismatch (GetParam(), inputs), "");
}

TEST_P (VectorTanhVariant, HandlesEveryLengthAndWorksInPlace)
{
    // Lengths around the vector widths: whole vectors, a padded tail, or only the tail.
    const std::vector<float> source = { 0.3f, -1.7f, 25.0f, -0.0f, 1.0e-40f, 0.9f, -3.0f, 1.0f, 7.5f, -0.2f, 0.05f, 2.0f, -22.0f, 0.0f, 10.0f, -0.6f, 0.17f, 4.0f, -9.0f };

    VectorFunctionCheck::expectEveryLengthInPlace (GetParam().apply, ::tanhf, source);
}

INSTANTIATE_TEST_SUITE_P (EveryVariant,
                          VectorTanhVariant,
                          testing::ValuesIn (VectorTanhVariant::all (VectorTanh::variants())),
                          VectorTanhVariant::nameOf);

//==============================================================================
namespace
{
// Stand-ins for another C library's tanhf, each differing from this one in one place.
float oneUlpOffAtOne (float x) { return x == 1.0f ? std::nextafter (::tanhf (x), 0.0f) : ::tanhf (x); }
// (From 8.7 up tanh rounds to ±1 anyway, and below 2^-12 to x: shortcuts from 9 or 2^-12 would
// change nothing.)
float saturatesFromEight (float x) { return std::abs (x) >= 8.0f ? std::copysign (1.0f, x) : ::tanhf (x); }
float identityBelowTwoToMinus10 (float x) { return std::abs (x) < 0x1p-10f ? x : ::tanhf (x); }
float nanBecomesZero (float x) { return std::isnan (x) ? 0.0f : ::tanhf (x); }
float negativeSideOff (float x) { return x < -0.5f && x > -0.6f ? std::nextafter (::tanhf (x), 0.0f) : ::tanhf (x); }

struct OtherLibm
{
    const char* name;
    VectorTanh::ScalarFunction tanhf;
};

const OtherLibm otherLibms[] = {
    { "OneUlpOffAtOne", oneUlpOffAtOne },
    { "SaturatesFromEight", saturatesFromEight },
    { "IdentityBelowTwoToMinus10", identityBelowTwoToMinus10 },
    { "NanBecomesZero", nanBecomesZero },
    { "NegativeSideOff", negativeSideOff },
};

class ADifferentLibm : public testing::TestWithParam<OtherLibm>
{
};
} // namespace

TEST (VectorTanhGuard, AgreesWithThisLibmAndTheChainUsesTheVectorTanh)
{
    ASSERT_TRUE (VectorTanh::agreesWith (&::tanhf));
    EXPECT_TRUE (ChunkedChain::usesVectorTanh());

    for (const auto& v : ChunkedChain::variants())
        EXPECT_EQ (ChunkedChain::blockFunction (v, VectorTanh::agreesWith (&::tanhf), true), v.process) << v.name;
}

TEST_P (ADifferentLibm, IsNoticedAndTheChainTakesTanhfItself)
{
    const bool agrees = VectorTanh::agreesWith (GetParam().tanhf);
    EXPECT_FALSE (agrees);

    for (const auto& v : ChunkedChain::variants())
    {
        EXPECT_EQ (ChunkedChain::blockFunction (v, agrees, true), v.processWithLibmTanh) << v.name;
        EXPECT_EQ (ChunkedChain::blockFunction (v, agrees, false), v.processWithLibmTanhAndPow) << v.name;
    }
}

INSTANTIATE_TEST_SUITE_P (Table,
                          ADifferentLibm,
                          testing::ValuesIn (otherLibms),
                          [] (const testing::TestParamInfo<OtherLibm>& i)
                          { return std::string (i.param.name); });

TEST (VectorTanhGuard, SamplesEveryThresholdWithinItsRoom)
{
    float inputs[VectorTanh::maxSampleInputs];
    const size_t n = VectorTanh::sampleInputs (inputs);
    EXPECT_GT (n, 600u);
    EXPECT_LE (n, VectorTanh::maxSampleInputs);

    for (const float t : { 0x1p-55f, 1.0f, 22.0f, -1.0f, -22.0f })
        EXPECT_NE (std::find_if (inputs, inputs + n, [t] (float x)
                                 { return sameBits (x, t); }),
                   inputs + n)
            << t;
}
