// The linear parameter ramp: its length, its shape, when a new target restarts it, the
// approximate-equality rule that decides that, and the whole behaviour bit for bit against the
// ramp as its definition gives it, written out here on its own.
#include "EngineTestSupport.h"
#include "engine/LinearSmoother.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <limits>

namespace
{
// Checks the parameter ramp in two ways: fixed scenarios whose step counts can be worked out by
// hand, and a long random run. In the random run each operation goes to both the smoother and
// DefinedRamp, a separate small model, and their whole states are compared afterwards. Most
// scenarios start from a smoother that rests on a known value with a 30 ms ramp, then set a target
// and step it sample by sample. The model's own equality rule decides when a target restarts its
// ramp, so that rule is also tested alone on edge values.
LinearSmoother preparedAt (double sampleRate, float value = 0.0f)
{
    LinearSmoother s;
    s.reset (sampleRate, 0.03);
    s.setCurrentAndTargetValue (value);
    return s;
}
} // namespace

struct RampLengthCase
{
    double sampleRate;
    int expected;
};

class SmootherRampLength : public testing::TestWithParam<RampLengthCase>
{
};

TEST_P (SmootherRampLength, IsThirtyMillisecondsRoundedDown)
{
    // 0.03 has no exact binary form, so the whole-number cases also need the product to round back
    // to 1323 or 1440 before it is cut down. At 22050 Hz the 661.5 steps become 661, and a rate of
    // 0 gives length 0, which means no ramp.
    EXPECT_EQ (preparedAt (GetParam().sampleRate).getRampLength(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P (Rates,
                          SmootherRampLength,
                          testing::Values (RampLengthCase{ 44100.0, 1323 },
                                           RampLengthCase{ 48000.0, 1440 },
                                           RampLengthCase{ 22050.0, 661 }, // 661.5
                                           RampLengthCase{ 96000.0, 2880 },
                                           RampLengthCase{ 8000.0, 240 },
                                           RampLengthCase{ 0.0, 0 }));

TEST (Smoother, RampsLinearlyAndLandsExactlyOnTheTargetAfterTheRampLength)
{
    for (const double rate : { 44100.0, 48000.0 })
    {
        auto s = preparedAt (rate, 0.25f);
        const int length = s.getRampLength();
        s.setTargetValue (1.0f);

        // Stops one call short of the length so that the landing can be checked on its own below.
        // After k calls the value should be 0.25 + 0.75·k / length; at 44100 Hz the first is 0.25
        // + 0.75 / 1323, about 0.25057.
        for (int k = 1; k < length; ++k)
        {
            const float v = s.getNextValue();
            // Linear to within the float rounding that accumulates over the steps.
            ASSERT_NEAR (v, 0.25 + 0.75 * k / length, 5.0e-5) << "step " << k << " at " << rate;
            ASSERT_LT (v, 1.0f) << "step " << k;
        }

        EXPECT_TRUE (s.isRamping());
        // Compared exactly, which rounded additions alone could not promise: the last step has to
        // assign the target.
        EXPECT_EQ (s.getNextValue(), 1.0f) << "the last step is the target itself";
        EXPECT_FALSE (s.isRamping());
        EXPECT_EQ (s.getNextValue(), 1.0f);
        EXPECT_EQ (s.getCurrentValue(), 1.0f);
    }
}

TEST (Smoother, ANewTargetMidRampStartsAFullRampFromWhereItIs)
{
    auto s = preparedAt (48000.0, 0.0f);
    s.setTargetValue (1.0f);

    // Half of the 1440 steps, so the value is then close to 0.5.
    for (int k = 0; k < 720; ++k)
        s.getNextValue();

    const float halfway = s.getCurrentValue();
    s.setTargetValue (0.0f);
    // A full length again, not the 720 steps that were left. The step size is worked out anew from
    // the present value, here about -0.5 / 1440.
    EXPECT_EQ (s.getRemainingSteps(), 1440);

    const float first = s.getNextValue();
    EXPECT_NEAR (first, halfway - halfway / 1440.0f, 1.0e-6f);

    // Starts at 1 because the first step was already taken above; 1 + 1439 calls make up the whole
    // ramp.
    for (int k = 1; k < 1440; ++k)
        s.getNextValue();

    EXPECT_EQ (s.getCurrentValue(), 0.0f);
}

TEST (Smoother, ApproximatelyEqualTargetsDoNotRestartTheRamp)
{
    auto s = preparedAt (48000.0, 0.0f);
    s.setTargetValue (1.0f);

    for (int k = 0; k < 100; ++k)
        s.getNextValue();

    s.setTargetValue (1.0f);
    // 1440 - 100 steps: setting the same target again leaves the running ramp alone.
    EXPECT_EQ (s.getRemainingSteps(), 1340);

    s.setTargetValue (std::nextafter (1.0f, 2.0f)); // one float step: within epsilon
    EXPECT_EQ (s.getRemainingSteps(), 1340);
    // The nearly equal target is dropped altogether, not stored for later.
    EXPECT_EQ (s.getTargetValue(), 1.0f);

    // A difference of 0.001 is far above the tolerance of about 1.2e-7 at this size, so the count
    // goes back to the full 1440.
    s.setTargetValue (1.001f);
    EXPECT_EQ (s.getRemainingSteps(), 1440);
}

TEST (Smoother, WithoutARampLengthTakesNewTargetsAtOnce)
{
    LinearSmoother s; // as constructed: everything 0, so nothing has a ramp yet
    EXPECT_EQ (s.getRampLength(), 0);

    s.setTargetValue (0.7f);
    EXPECT_FALSE (s.isRamping());
    EXPECT_EQ (s.getCurrentValue(), 0.7f);
    EXPECT_EQ (s.getNextValue(), 0.7f);
}

TEST (Smoother, ResetStopsARampOnItsTarget)
{
    auto s = preparedAt (48000.0, 0.0f);
    s.setTargetValue (1.0f);
    // One step only, so the reset below meets a ramp that is still almost at its start.
    s.getNextValue();

    // The pending ramp is not rescaled to the new rate: the value goes straight to the target, and
    // the new length is 0.03 · 96000 = 2880.
    s.reset (96000.0, 0.03);
    EXPECT_FALSE (s.isRamping());
    EXPECT_EQ (s.getCurrentValue(), 1.0f);
    EXPECT_EQ (s.getRampLength(), 2880);
}

//==============================================================================
struct EqualityCase
{
    const char* what;
    float a, b;
    bool expected;
};

class SmootherEquality : public testing::TestWithParam<EqualityCase>
{
};

TEST_P (SmootherEquality, FollowsTheApproximateEqualityRule)
{
    const auto& c = GetParam();
    EXPECT_EQ (LinearSmoother::approximatelyEqual (c.a, c.b), c.expected) << c.what;
    // The tolerance scales with the larger magnitude, so the order of the arguments must not
    // matter.
    EXPECT_EQ (LinearSmoother::approximatelyEqual (c.b, c.a), c.expected) << c.what << " (swapped)";
}

namespace
{
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
} // namespace

INSTANTIATE_TEST_SUITE_P (
    EdgeCases,
    SmootherEquality,
    testing::Values (EqualityCase{ "same value", 0.3f, 0.3f, true },
                     EqualityCase{ "zero and the smallest normal", 0.0f, FLT_MIN, true },
                     EqualityCase{ "zero and twice the smallest normal", 0.0f, 2.0f * FLT_MIN, false },
                     EqualityCase{ "zero and a denormal", 0.0f, 1.0e-40f, true },
                     EqualityCase{ "signed zeros", 0.0f, -0.0f, true },
                     EqualityCase{ "one float step at 1", 1.0f, 1.0f + FLT_EPSILON, true },
                     EqualityCase{ "two float steps at 1", 1.0f, 1.0f + 2.0f * FLT_EPSILON, false },
                     EqualityCase{ "relative at 1e30", 1.0e30f, std::nextafter (1.0e30f, inf), true },
                     EqualityCase{ "relative at 1e30, two steps", 1.0e30f, std::nextafter (std::nextafter (1.0e30f, inf), inf), false },
                     EqualityCase{ "a parameter step", 4.0f, 4.1f, false },
                     EqualityCase{ "infinity and itself", inf, inf, true },
                     EqualityCase{ "infinity and minus infinity", inf, -inf, false },
                     EqualityCase{ "infinity and the largest float", inf, FLT_MAX, false },
                     EqualityCase{ "NaN and NaN", notANumber, notANumber, false },
                     EqualityCase{ "NaN and zero", notANumber, 0.0f, false },
                     EqualityCase{ "NaN and infinity", notANumber, inf, false }));

//==============================================================================
namespace
{
/** The ramp as it is defined, written out on its own: current value, target, remaining steps,
    step size and ramp length, and its four operations. */
struct DefinedRamp
{
    // Between operations, stepsLeft == 0 implies that value and target are the same. The all-zero
    // start matches a newly constructed smoother.
    float value = 0.0f, target = 0.0f, step = 0.0f;
    int stepsLeft = 0, length = 0;

    static bool nearlyEqual (float a, float b)
    {
        // Infinities must not reach the tolerance below. For infinity and FLT_MAX both the
        // difference and the scaled tolerance would be infinite, and the two would count as equal.
        if (std::isnan (a) || std::isnan (b) || std::isinf (a) || std::isinf (b))
            return a == b;

        const float difference = std::fabs (a - b);
        const float larger = std::max (std::fabs (a), std::fabs (b));
        // Two limits: an absolute one near zero, where the relative one shrinks to nothing, and a
        // relative one elsewhere. Near 1e30 one float step is about 7.6e22 against a tolerance of
        // 1.19e23, so it passes; two steps, 1.5e23, do not.
        return difference <= 1.17549435e-38f || difference <= 1.1920929e-7f * larger;
    }

    void resetTo (double sampleRate)
    {
        length = (int) std::floor (0.03 * sampleRate);
        // The old step size stays as it is, and sameAs compares it, so the smoother has to keep it
        // too.
        value = target;
        stepsLeft = 0;
    }

    void jumpTo (float v)
    {
        value = target = v;
        stepsLeft = 0;
    }

    void retarget (float v)
    {
        // Compared with the target, not with the present value, so repeating a target in mid-ramp
        // changes nothing. A NaN target equals nothing, not even itself, so it starts a ramp each
        // time.
        if (nearlyEqual (v, target))
            return;

        // Must come before the division by length below.
        if (length <= 0)
        {
            jumpTo (v);
            return;
        }

        target = v;
        stepsLeft = length;
        step = (v - value) / (float) length;
    }

    float next()
    {
        if (stepsLeft <= 0)
            return target;

        stepsLeft = stepsLeft - 1;
        // The last step assigns the target, which discards the rounding error of the additions.
        // With length 3 that is two additions and one assignment.
        value = stepsLeft > 0 ? value + step : target;
        return value;
    }
};

/** The same bits, or both NaN: which NaN an operation on NaNs gives depends on the order of its
    operands, which the compiler may swap (clang does). */
bool same (float a, float b)
{
    return EngineTest::sameBits (a, b) || (std::isnan (a) && std::isnan (b));
}

bool sameAs (const LinearSmoother& s, const DefinedRamp& r)
{
    return same (s.getCurrentValue(), r.value) && same (s.getTargetValue(), r.target) && same (s.getStepSize(), r.step)
           && s.getRemainingSteps() == r.stepsLeft && s.getRampLength() == r.length;
}
} // namespace

TEST (Smoother, BehavesAsTheDefinedRampBitForBit)
{
    // Random targets on a parameter grid and off it, repeated and nearly repeated targets,
    // hostile values, resets at several rates, and runs of steps long enough to finish ramps.
    EngineTest::Random random (31);
    LinearSmoother smoother;
    DefinedRamp defined;
    // 0 Hz switches ramps off and 100 Hz gives a length of 3, so landings are frequent there; 384
    // kHz gives 11520 steps.
    const double rates[] = { 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 384000.0, 0.0, 100.0 };
    const float specials[] = { 0.0f, -0.0f, FLT_MIN, 1.0e-40f, inf, -inf, notANumber, FLT_MAX, -20.0f, 24.0f };

    for (int op = 0; op < 200000; ++op)
    {
        switch (random.nextInt (20))
        {
            case 0:
            {
                // The 8 here and the 10 for the specials below are the array lengths; change them
                // together with the arrays.
                const double rate = rates[random.nextInt (8)];
                smoother.reset (rate, 0.03);
                defined.resetTo (rate);
                break;
            }
            case 1:
            {
                const float v = (float) random.nextInt (241) * 0.1f;
                smoother.setCurrentAndTargetValue (v);
                defined.jumpTo (v);
                break;
            }
            case 2:
            case 3:
            {
                const float v = random.nextInt (4) == 0 ? specials[random.nextInt (10)] : (float) (random.nextInt (321) - 200) * 0.1f;
                smoother.setTargetValue (v);
                defined.retarget (v);
                break;
            }
            case 4:
            {
                // Nearly the present target: within a float step or two.
                const float v = std::nextafter (smoother.getTargetValue(), random.nextBool() ? 1.0e30f : -1.0e30f);
                smoother.setTargetValue (v);
                defined.retarget (v);
                break;
            }
            default:
            {
                // 2000 steps outlast the 1440 of 48 kHz, while the short runs mostly leave longer
                // ramps unfinished for the next operation to interrupt.
                const int steps = random.nextInt (10) == 0 ? 2000 : 1 + random.nextInt (20);

                for (int k = 0; k < steps; ++k)
                {
                    const float got = smoother.getNextValue(), expected = defined.next();
                    ASSERT_TRUE (same (got, expected)) << "operation " << op << ", step " << k << ": " << got << " against " << expected;
                }

                break;
            }
        }

        // Compares the hidden state after each operation, so a wrong step size or count shows up
        // before it reaches an output.
        ASSERT_TRUE (sameAs (smoother, defined)) << "operation " << op;
    }
}
