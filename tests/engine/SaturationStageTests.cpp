// The memoryless stages: the gain law and its level compensation, the saturator, the drive
// mix, the soft clipper and the input limiter, by their known values and bit for bit against
// their formulas.
#include "engine/FloatBits.h"
#include "engine/SaturationStages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// Tests the stateless functions in Saturation twice over: first against known values and general
// properties such as bounds, symmetry and monotony, then against formulas restated here and
// compared by bits over wide sweeps. The gain tests follow the order of use, from decibels to a
// gain, from drive to a pre-gain, and from their product to the compensation. Bit comparison is
// stricter than ==: it tells -0 from +0, and it can match NaNs, which == never does. Where only
// the fact of being NaN matters, the looser same() is used instead.
bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; }

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
} // namespace

//==============================================================================
struct CompensationCase
{
    float inputDb, drive, expected;
};

class LevelCompensation : public testing::TestWithParam<CompensationCase>
{
};

TEST_P (LevelCompensation, TakesBackHalfThePreGainInDecibels)
{
    const auto& c = GetParam();
    const float g = Saturation::gainFromDb (c.inputDb);
    // The factor is 1 / sqrt (gain · pre-gain). For 6 dB and drive 0.5 that is 1.99526 · 4.5 =
    // 8.9787, whose root is 2.99645, giving 0.33373.
    const float comp = Saturation::compensation (g, Saturation::preGain (c.drive));
    // The tolerance is relative, so the small factors are held as tightly as the large ones.
    EXPECT_NEAR (comp, c.expected, c.expected * 2.0e-5f) << c.inputDb << " dB, drive " << c.drive;
}

INSTANTIATE_TEST_SUITE_P (KnownValues,
                          LevelCompensation,
                          testing::Values (CompensationCase{ 0.0f, 0.0f, 1.0f },
                                           CompensationCase{ 0.0f, 0.15f, 0.69843f },
                                           CompensationCase{ 0.0f, 1.0f, 0.35355f },
                                           CompensationCase{ 24.0f, 1.0f, 0.088809f },
                                           CompensationCase{ 24.0f, 0.0f, 0.25119f },
                                           CompensationCase{ 6.0f, 0.5f, 0.33373f }));

TEST (LevelCompensation, NeverBoosts)
{
    // Below a total pre-gain of 1 (only possible with the gain of silence) the factor stays 1.
    EXPECT_EQ (Saturation::compensation (0.0f, 1.0f), 1.0f);
    // Without the lower bound of 1 under the root, a product of 0.5 would give 1.414, a boost.
    EXPECT_EQ (Saturation::compensation (0.5f, 1.0f), 1.0f);
    EXPECT_EQ (Saturation::compensation (1.0f, 1.0f), 1.0f);
}

TEST (GainLaw, ConvertsDecibelsInSinglePrecisionAndMakesMinus100Silence)
{
    EXPECT_EQ (Saturation::gainFromDb (0.0f), 1.0f);
    EXPECT_FLOAT_EQ (Saturation::gainFromDb (20.0f), 10.0f);
    EXPECT_FLOAT_EQ (Saturation::gainFromDb (24.0f), 15.848932f);
    EXPECT_FLOAT_EQ (Saturation::gainFromDb (-20.0f), 0.1f);
    // The threshold itself already counts as silence. Just above it, -99.9 dB still gives a gain
    // of about 1e-5.
    EXPECT_EQ (Saturation::gainFromDb (-100.0f), 0.0f);
    EXPECT_EQ (Saturation::gainFromDb (-150.0f), 0.0f);
    EXPECT_GT (Saturation::gainFromDb (-99.9f), 0.0f);
}

TEST (GainLaw, PreGainRunsFromOneToEight)
{
    // Pre-gain is 7·drive + 1, so 0.15 gives 2.05.
    EXPECT_EQ (Saturation::preGain (0.0f), 1.0f);
    EXPECT_EQ (Saturation::preGain (1.0f), 8.0f);
    EXPECT_FLOAT_EQ (Saturation::preGain (0.15f), 2.05f);
}

TEST (GainLaw, PreGainInDoubleIsTheFusedValueForEveryDriveBelowTwoToThe50)
{
    // Every 509th float from 0 up to 2^50, both signs; every float near the edges of the
    // argument (2^-29, where 7·d + 1 stops being exact in a double, 1, and 2^50); the drives
    // of every ramp step of 0.001.
    std::vector<float> drives;
    // Positive floats sort in the same order as their bit patterns, so an integer loop from 0 to
    // this pattern walks them in rising order, denormals included.
    uint32_t limitBits;
    std::memcpy (&limitBits, &Saturation::preGainInDoubleLimit, sizeof (limitBits));

    // The odd stride makes the low mantissa bits vary from one sample to the next, which is where
    // a rounding difference would show.
    for (uint32_t b = 0; b < limitBits; b += 509)
        drives.push_back (FloatBits::fromBits (b));

    for (const float edge : { 0x1p-29f, 1.0f, 0x1p50f })
    {
        float below = edge, above = edge;

        for (int i = 0; i < 20000; ++i)
        {
            below = std::nextafter (below, 0.0f);
            above = std::nextafter (above, inf);
            drives.push_back (below);

            // Only the upward walk can leave the permitted range: from 2^50 each step up is
            // already outside, while the downward walk moves away from the edge.
            if (above < Saturation::preGainInDoubleLimit)
                drives.push_back (above);
        }
    }

    for (int step = 0; step <= 1000; ++step)
        drives.push_back ((float) step * 0.001f);

    for (const float d : drives)
    {
        ASSERT_TRUE (sameBits (Saturation::preGainInDouble (d), Saturation::preGain (d))) << "drive " << d;
        // Negative drives matter because near -1/7 the product and the 1 almost cancel, and an
        // early rounding of the product would be most visible there.
        ASSERT_TRUE (sameBits (Saturation::preGainInDouble (-d), Saturation::preGain (-d))) << "drive " << -d;
    }
}

//==============================================================================
TEST (Saturator, CancelsItsOffsetForSilence)
{
    const float silence = Saturation::saturate (0.0f);
    // Not tested for exact zero: tanh (0.15) is about 0.14888503 and the subtracted constant is
    // 0.148885, so a residue of some 3e-8 remains.
    EXPECT_LT (std::abs (silence), 1.0e-7f);
    EXPECT_EQ (Saturation::saturate (-0.0f), silence);
}

TEST (Saturator, IsAsymmetricAndBounded)
{
    // The 0.15 bias makes negative peaks come out larger than positive ones.
    EXPECT_LT (Saturation::saturate (1.0f), -Saturation::saturate (-1.0f));
    // tanh has reached 1 here, so the bounds are 1 and -1 shifted down by the offset: 0.851115 and
    // -1.148885. Near the middle the same bias gives about 0.669 for an input of 1 and -0.840 for
    // -1.
    EXPECT_NEAR (Saturation::saturate (100.0f), 1.0f - 0.148885f, 1.0e-6f);
    EXPECT_NEAR (Saturation::saturate (-100.0f), -1.0f - 0.148885f, 1.0e-6f);
    EXPECT_TRUE (std::isfinite (Saturation::saturate (1.0e30f)));
}

TEST (DriveMix, IsTheCleanSignalAtZeroDriveAndTheSaturatedOneAtFull)
{
    for (const float s : { 0.3f, -0.7f, 2.5f })
    {
        const float sat = Saturation::saturate (s);
        // The ends are compared exactly, since one of the two weights is 0 and the other 1 there.
        EXPECT_EQ (Saturation::driveMix (s, sat, 0.0f), s);
        EXPECT_EQ (Saturation::driveMix (s, sat, 1.0f), sat);
        EXPECT_NEAR (Saturation::driveMix (s, sat, 0.5f), 0.5f * (s + sat), 1.0e-6f);
    }
}

//==============================================================================
struct ClipCase
{
    // A tolerance of 0 demands the exact value; the cases up to the knee use it.
    float in, expected, tolerance;
};

class SoftClipper : public testing::TestWithParam<ClipCase>
{
};

TEST_P (SoftClipper, MapsKnownValues)
{
    const auto& c = GetParam();
    // Above the knee the value is 0.85 + 0.15·tanh ((x - 0.85) / 0.15). An input of 1.0 gives tanh
    // (1) = 0.76159 and so 0.96424.
    EXPECT_NEAR (Saturation::softClip (c.in), c.expected, c.tolerance) << c.in;
    EXPECT_NEAR (Saturation::softClip (-c.in), -c.expected, c.tolerance) << -c.in;
}

// Below the knee, and at it, exactly unchanged; above it the tanh curve towards 1.
INSTANTIATE_TEST_SUITE_P (KneeAndAbove,
                          SoftClipper,
                          testing::Values (ClipCase{ 0.0f, 0.0f, 0.0f },
                                           ClipCase{ 0.5f, 0.5f, 0.0f },
                                           ClipCase{ 0.8499999f, 0.8499999f, 0.0f },
                                           ClipCase{ 0.85f, 0.85f, 0.0f },
                                           ClipCase{ 0.9f, 0.89823f, 1.0e-5f },
                                           ClipCase{ 1.0f, 0.96424f, 1.0e-5f },
                                           ClipCase{ 2.0f, 0.99999994f, 1.0e-7f }));

TEST (SoftClipper, IsSymmetric)
{
    for (float x = 0.0f; x < 4.0f; x += 0.001f)
        ASSERT_TRUE (sameBits (Saturation::softClip (-x), -Saturation::softClip (x))) << x;
}

TEST (SoftClipper, NeverExceedsOne)
{
    // Multiplying instead of adding covers some thirty decades in a few thousand steps, starting
    // just below the knee.
    for (float x = 0.8f; x < 1.0e30f; x *= 1.01f)
    {
        ASSERT_LE (Saturation::softClip (x), 1.0f) << x;
        ASSERT_GE (Saturation::softClip (-x), -1.0f) << x;
    }

    // Infinity must map to the bound and not to NaN; a NaN would fail this comparison as well.
    for (const float x : { FLT_MAX, -FLT_MAX, inf, -inf })
        EXPECT_LE (std::abs (Saturation::softClip (x)), 1.0f) << x;
}

TEST (SoftClipper, RisesSteadilyAndJoinsTheLineSmoothly)
{
    float previous = Saturation::softClip (0.84f);

    for (float x = 0.84f; x < 3.0f; x += 1.0e-4f)
    {
        const float y = Saturation::softClip (x);
        // Equality is allowed because the curve flattens until neighbouring inputs give the same
        // float.
        ASSERT_GE (y, previous) << x;
        previous = y;
    }

    // Slope 1 at the knee: just above it the curve is still on the line.
    EXPECT_NEAR (Saturation::softClip (0.851f), 0.851f, 1.0e-6f);
}

//==============================================================================
struct LimitCase
{
    const char* what;
    float in, expected;
};

class InputLimiter : public testing::TestWithParam<LimitCase>
{
};

TEST_P (InputLimiter, HoldsSamplesWithinAMillionAndSilencesNaN)
{
    const auto& c = GetParam();
    // Bits are compared so that -0 has to stay -0 and NaN has to become +0. Floats near a million
    // are 0.0625 apart, so the case just past the limit is really -1000000.125.
    EXPECT_TRUE (sameBits (Saturation::limitInput (c.in), c.expected)) << c.what << ": got " << Saturation::limitInput (c.in);
}

INSTANTIATE_TEST_SUITE_P (Values,
                          InputLimiter,
                          testing::Values (LimitCase{ "ordinary audio", 0.731f, 0.731f },
                                           LimitCase{ "full scale", -1.0f, -1.0f },
                                           LimitCase{ "negative zero", -0.0f, -0.0f },
                                           LimitCase{ "a denormal", 1.0e-40f, 1.0e-40f },
                                           LimitCase{ "the limit itself", 1.0e6f, 1.0e6f },
                                           LimitCase{ "just past the limit", -1.0000001e6f, -1.0e6f },
                                           LimitCase{ "huge", 1.0e30f, 1.0e6f },
                                           LimitCase{ "the largest float", -FLT_MAX, -1.0e6f },
                                           LimitCase{ "infinity", inf, 1.0e6f },
                                           LimitCase{ "minus infinity", -inf, -1.0e6f },
                                           LimitCase{ "NaN", notANumber, 0.0f },
                                           LimitCase{ "negative NaN", -notANumber, 0.0f }));

//==============================================================================
// Each stage bit for bit against its defining formula, written out here on its own, over a sweep
// of arguments from the denormals to the largest floats.
namespace
{
/** The same bits, or both NaN: which NaN an operation on NaNs gives depends on the order of its
    operands, which the compiler may swap. */
bool same (float a, float b) { return sameBits (a, b) || (std::isnan (a) && std::isnan (b)); }

std::vector<float> sweep()
{
    // Values where a branch or a special rule changes: zeros, denormals, infinities, NaNs, the
    // knee and the limiter's bound.
    std::vector<float> values{ 0.0f, -0.0f, FLT_MIN, -FLT_MIN, 1.0e-40f, -1.0e-45f, FLT_MAX, -FLT_MAX, inf, -inf, notANumber, -notANumber, 0.85f, -0.85f, 0.8499999f, 1.0e6f, -1.0e6f, 1.0000001e6f };

    for (float x = 1.0e-38f; x < 1.0e38f; x *= 1.37f)
    {
        values.push_back (x);
        values.push_back (-x);
    }

    // The step is exactly 2^-10, so the sum never rounds and the loop meets 0, 1 and both ends
    // exactly.
    for (float x = -4.0f; x <= 4.0f; x += 0.0009765625f)
        values.push_back (x);

    return values;
}
} // namespace

TEST (SaturationStages, EachFollowsItsFormulaBitForBit)
{
    for (const float x : sweep())
    {
        // Kept in single precision throughout; working in double and rounding at the end could
        // change the last bit.
        const float sat = std::tanh (x + 0.15f) - 0.148885f;
        ASSERT_TRUE (same (Saturation::saturate (x), sat)) << "saturate " << x;

        float clipped = x;

        // Written as a negated comparison, so NaN takes the curve and comes out as NaN. The knee
        // itself takes it too, and gets 0.85 back because tanh (0) is 0.
        if (! (std::fabs (x) < 0.85f))
            clipped = (x < 0.0f ? -1.0f : 1.0f) * (0.85f + 0.14999998f * std::tanh ((std::fabs (x) - 0.85f) / 0.14999998f));

        ASSERT_TRUE (same (Saturation::softClip (x), clipped)) << "softClip " << x;

        // NaN needs its own test: std::min would hand it on here, and std::max would then return
        // -1e6 instead of silence.
        const float limited = std::isnan (x) ? 0.0f : std::max (-1.0e6f, std::min (x, 1.0e6f));
        ASSERT_TRUE (sameBits (Saturation::limitInput (x), limited)) << "limitInput " << x;

        for (const float d : { 0.0f, 0.001f, 0.15f, 0.5f, 0.999f, 1.0f })
        {
            const float wet = sat * d;
            // wet is rounded first, then x · (1 - d) is added to it with a single rounding. Two
            // separate roundings could differ in the last bit. An infinite x at full drive gives
            // infinity times 0, a NaN, hence same().
            ASSERT_TRUE (same (Saturation::driveMix (x, sat, d), std::fma (x, 1.0f - d, wet))) << "driveMix " << x << ", drive " << d;
        }
    }
}

TEST (GainLaw, FollowsItsFormulasBitForBit)
{
    for (int step = -1500; step <= 240; ++step)
    {
        const float db = (float) step * 0.1f;
        // Step -1000 rounds to exactly -100 dB and must give 0, so the comparison has to be
        // strict.
        const float expected = db > -100.0f ? std::pow (10.0f, db * 0.05f) : 0.0f;
        ASSERT_TRUE (sameBits (Saturation::gainFromDb (db), expected)) << db << " dB";
    }

    for (int step = 0; step <= 1000; ++step)
    {
        const float drive = (float) step * 0.001f;
        // Fused, so 7·drive is not rounded before the 1 is added.
        const float pre = std::fma (7.0f, drive, 1.0f);
        ASSERT_TRUE (sameBits (Saturation::preGain (drive), pre)) << "drive " << drive;

        // The gains cover silence, a product that can fall below 1, unity, and two boosts, so both
        // sides of the maximum are used.
        for (const float g : { 0.0f, 0.5f, 1.0f, 1.5848932f, 15.848932f })
            ASSERT_TRUE (sameBits (Saturation::compensation (g, pre), 1.0f / std::sqrt (std::max (g * pre, 1.0f)))) << g << ", drive " << drive;
    }
}
