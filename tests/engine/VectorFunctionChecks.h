// What the tests of the engine's vector functions share (VectorTanh, VectorPow10): inputs around
// a float's bits, the first input where a variant differs from the C library, inputs shuffled so
// that the lanes of one vector take different branches, the every-length check, and a fixture
// that runs each test once per variant, skipping what this CPU cannot run.
#pragma once

#include "EngineTestSupport.h"
#include "engine/FloatBits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace VectorFunctionCheck
{
/** The 4096 floats either side of centre and centre itself, in magnitude (kept between zero and
    the largest NaN) with centre's sign, and with the other sign beside each when bothSigns. */
inline void addNeighbourhood (std::vector<float>& inputs, uint32_t centre, bool bothSigns)
{
    const uint32_t sign = centre & 0x80000000u;
    const auto magnitude = (int64_t) (centre & 0x7fffffffu);

    for (int64_t d = -4096; d <= 4096; ++d)
    {
        if (magnitude + d < 0 || magnitude + d > 0x7fffffff)
            continue;

        const auto bits = (uint32_t) (magnitude + d) | sign;
        inputs.push_back (FloatBits::fromBits (bits));

        if (bothSigns)
            inputs.push_back (FloatBits::fromBits (bits ^ 0x80000000u));
    }
}

/** The first input where apply's result differs from reference's, as text naming the function
    (e.g. "tanh"), or "". */
template <typename ArrayFunction, typename Reference>
std::string firstMismatch (ArrayFunction apply, Reference reference, const char* function, const std::vector<float>& inputs)
{
    std::vector<float> out (inputs.size());
    apply (inputs.data(), out.data(), inputs.size());

    for (size_t i = 0; i < inputs.size(); ++i)
    {
        const float expected = reference (inputs[i]);

        if (! FloatBits::sameResult (expected, out[i]))
        {
            char text[160];
            std::snprintf (text, sizeof (text), "%s (%.9g, bits 0x%08x): libm %.9g, vector %.9g", function, (double) inputs[i], FloatBits::bitsOf (inputs[i]), (double) expected, (double) out[i]);
            return text;
        }
    }

    return "";
}

/** The edges, every 7th of range and 64 copies each of a quiet and a signalling NaN and both
    infinities, shuffled with a fixed seed. Inputs that come in runs put one branch in every lane
    of most vectors; these put different branches, and NaN and Inf, in the lanes of one. */
inline std::vector<float> mixedInEveryVector (std::vector<float> edges, const std::vector<float>& range)
{
    for (size_t i = 0; i < range.size(); i += 7)
        edges.push_back (range[i]);

    for (const uint32_t b : { 0x7fc00000u, 0xffc00001u, 0x7f800000u, 0xff800000u })
        for (int copies = 0; copies < 64; ++copies)
            edges.push_back (FloatBits::fromBits (b));

    EngineTest::Random random (321u);

    for (size_t i = edges.size() - 1; i > 0; --i)
        std::swap (edges[i], edges[(size_t) random.nextInt ((int) i + 1)]);

    return edges;
}

/** Every length from 0 to source's, in place: whole vectors, a padded tail, or only the tail;
    each result as reference gives it, and the float past the end untouched. */
template <typename ArrayFunction, typename Reference>
void expectEveryLengthInPlace (ArrayFunction apply, Reference reference, const std::vector<float>& source)
{
    for (size_t n = 0; n <= source.size(); ++n)
    {
        std::vector<float> x (source.begin(), source.begin() + (long) n);
        x.push_back (123.0f); // past the end: must stay untouched
        apply (x.data(), x.data(), n);

        for (size_t i = 0; i < n; ++i)
            ASSERT_TRUE (EngineTest::sameBits (x[i], reference (source[i]))) << "n = " << n << ", i = " << i;

        ASSERT_EQ (x[n], 123.0f) << "n = " << n;
    }
}

/** A test per variant of a vector function (a Variant with name, isSupported and apply);
    skipped where this CPU lacks the variant's instructions. */
template <typename Variant>
class EveryVariant : public testing::TestWithParam<Variant>
{
protected:
    void SetUp() override
    {
        if (! this->GetParam().isSupported())
            GTEST_SKIP() << "this CPU lacks the instructions of the \"" << this->GetParam().name << "\" variant";
    }

public:
    /** Every variant, for INSTANTIATE_TEST_SUITE_P. */
    template <typename VariantList>
    static std::vector<Variant> all (VariantList list)
    {
        return { list.begin(), list.end() };
    }

    /** The test name's suffix: the variant's name. */
    static std::string nameOf (const testing::TestParamInfo<Variant>& info) { return info.param.name; }
};
} // namespace VectorFunctionCheck
