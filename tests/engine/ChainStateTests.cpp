// The chain's state: what a new one holds, what preparation does to it (the rate, the design,
// empty memories, ramps snapped to the parameters) and what retargeting does at a block's start.
#include "EngineTestSupport.h"
#include "engine/Chain.h"
#include "engine/SaturationStages.h"
#include "engine/ScopedFlushToZero.h"

#include <gtest/gtest.h>

using namespace EngineTest;

namespace
{
// The memories count as well as the coefficients: with b0 at 1 and the rest at 0 the output equals
// the input only if z1 and z2 add nothing.
bool isIdentity (const Biquad& b)
{
    return b.b0 == 1.0 && b.b1 == 0.0 && b.b2 == 0.0 && b.a1 == 0.0 && b.a2 == 0.0 && b.z1 == 0.0 && b.z2 == 0.0;
}

// Looks at the memories alone, not the coefficients, so it holds for a designed channel as well as
// for a new one.
bool memoriesAreEmpty (const ToneChannel& c)
{
    for (const auto* b : { &c.highPass, &c.preLowShelf, &c.preHighShelf, &c.postLowShelf, &c.postHighShelf })
        if (b->z1 != 0.0 || b->z2 != 0.0)
            return false;

    return c.dcBlocker.x1 == 0.0 && c.dcBlocker.y1 == 0.0;
}

/** Some audio through the plain chain, so that memories fill and ramps move. */
void runAudio (ChainState& s, const ChainParameters& p, int blocks = 4)
{
    ScopedFlushToZero flushToZero;
    // Made once per call, outside the loop, so the blocks of one run draw on the same Programme.
    Programme programme (3u);

    for (int b = 0; b < blocks; ++b)
    {
        StereoBuffer buffer (256, 2);
        programme.fill (buffer.left, buffer.right);
        Chain::process (s, p, buffer.leftData(), buffer.rightData(), 256);
    }
}

// The two sets differ in all three values, so going from one to the other moves every ramp.
constexpr ChainParameters warm{ 4.0f, 0.25f, -3.0f };
constexpr ChainParameters loud{ 12.0f, 0.6f, -6.0f };
} // namespace

//==============================================================================
TEST (NewChainState, HasIdentityFiltersTheDefaultPoleInstantRampsAnd44k1)
{
    const ChainState s;

    for (const auto& c : s.tone)
    {
        for (const auto* b : { &c.highPass, &c.preLowShelf, &c.preHighShelf, &c.postLowShelf, &c.postHighShelf })
            EXPECT_TRUE (isIdentity (*b));

        EXPECT_TRUE (memoriesAreEmpty (c));
    }

    EXPECT_EQ (s.dcCoefficient, 0.999);
    EXPECT_EQ (s.currentSampleRate, 44100.0);

    for (const auto* r : { &s.inputSmoother, &s.driveSmoother, &s.outputGainSmoother })
    {
        // A length of 0 is what makes an unprepared state jump to its targets instead of gliding.
        EXPECT_EQ (r->getRampLength(), 0);
        EXPECT_EQ (r->getCurrentValue(), 0.0f);
        EXPECT_EQ (r->getTargetValue(), 0.0f);
    }
}

TEST (NewChainState, TakesNewTargetsAtOnce)
{
    // Deliberately not prepared: the ramps still have length 0, so the current values must equal
    // the targets without a single sample processed.
    ChainState s;
    s.retarget (warm);

    EXPECT_FALSE (s.inputSmoother.isRamping());
    EXPECT_EQ (s.inputSmoother.getCurrentValue(), 4.0f);
    EXPECT_EQ (s.driveSmoother.getCurrentValue(), 0.25f);
    EXPECT_EQ (s.outputGainSmoother.getCurrentValue(), Saturation::gainFromDb (-3.0f));
}

//==============================================================================
struct RateCase
{
    double rate;
    // In samples, 0.03 times the rate with the fraction dropped: 22050 * 0.03 = 661.5 gives 661.
    int rampLength;
};

class PrepareAtRate : public testing::TestWithParam<RateCase>
{
};

TEST_P (PrepareAtRate, DesignsForTheRateWithEmptyMemoriesAndSnapsTheRamps)
{
    const auto [rate, rampLength] = GetParam();
    ChainState s;
    s.prepare (48000.0, loud);
    // Four blocks are 1024 samples, fewer than the 1440 steps of a ramp at 48 kHz, so the next
    // prepare meets ramps in mid-flight.
    runAudio (s, warm); // memories full, ramps moving towards warm

    s.prepare (rate, loud);

    EXPECT_EQ (s.currentSampleRate, rate);
    EXPECT_EQ (s.dcCoefficient, ToneDesign::dcCoefficient (rate));

    // The reference is a fresh channel designed directly for the rate, so coefficients left over
    // from the 48 kHz preparation would show up as a difference.
    ToneChannel designed;
    ToneDesign::designChannel (designed, rate);

    for (const auto& c : s.tone)
    {
        EXPECT_TRUE (memoriesAreEmpty (c));
        EXPECT_TRUE (sameChannel (c, designed));
    }

    // The interrupted ramps were heading for warm; prepare must drop them and land on the
    // parameters it is given, here loud.
    EXPECT_FALSE (s.inputSmoother.isRamping() || s.driveSmoother.isRamping() || s.outputGainSmoother.isRamping());
    EXPECT_EQ (s.inputSmoother.getCurrentValue(), 12.0f);
    EXPECT_EQ (s.driveSmoother.getCurrentValue(), 0.6f);
    EXPECT_EQ (s.outputGainSmoother.getCurrentValue(), Saturation::gainFromDb (-6.0f));

    for (const auto* r : { &s.inputSmoother, &s.driveSmoother, &s.outputGainSmoother })
        EXPECT_EQ (r->getRampLength(), rampLength);
}

INSTANTIATE_TEST_SUITE_P (Rates,
                          PrepareAtRate,
                          testing::Values (RateCase{ 8000.0, 240 }, RateCase{ 22050.0, 661 }, RateCase{ 44100.0, 1323 }, RateCase{ 48000.0, 1440 }, RateCase{ 96000.0, 2880 }, RateCase{ 384000.0, 11520 }),
                          [] (const testing::TestParamInfo<RateCase>& r)
                          { return std::to_string ((int) r.param.rate) + "Hz"; });

TEST (Prepare, TwiceAtTheSameRateGivesTheSameState)
{
    ChainState once;
    once.prepare (48000.0, warm);

    ChainState twice;
    twice.prepare (48000.0, warm);
    // Eight blocks, 2048 samples, outlast the 1440-step ramps, so the state has settled on loud
    // before the rate changes.
    runAudio (twice, loud, 8);
    twice.prepare (96000.0, loud); // another rate in between leaves no trace either
    // At 96 kHz a ramp takes 2880 steps and three blocks cover 768, so the last prepare has to
    // clear a moving ramp and filled memories.
    runAudio (twice, warm, 3);
    twice.prepare (48000.0, warm);

    EXPECT_EQ (stateDifference (once, twice), "");
}

TEST (Prepare, CallsConfigureFiltersAfterClearingSoTheMemoriesStayEmpty)
{
    // configureFilters alone writes coefficients and leaves the memories as they are.
    ChainState s;
    s.prepare (48000.0, warm);
    runAudio (s, warm);
    const ChainState before = s;

    // The rate is written directly, because going through prepare would also clear the memories
    // and hide what configureFilters does by itself.
    s.currentSampleRate = 96000.0;
    s.configureFilters();

    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (s.tone[ch].preLowShelf.z1, before.tone[ch].preLowShelf.z1);
        EXPECT_EQ (s.tone[ch].dcBlocker.y1, before.tone[ch].dcBlocker.y1);
        // Shows that the design really changed; without this, the equal memories above would also
        // pass if configureFilters did nothing.
        EXPECT_NE (s.tone[ch].preLowShelf.b0, before.tone[ch].preLowShelf.b0);
    }

    EXPECT_EQ (s.dcCoefficient, before.dcCoefficient) << "the pole is prepare's, not configureFilters'";
}

//==============================================================================
class PrepareWithUnusableRate : public testing::TestWithParam<double>
{
};

namespace
{
// GoogleTest accepts only letters, digits and underscores in these names and needs each to be
// unique, so the rates get words instead of printed numbers.
std::string unusableRateName (double rate)
{
    // NaN has to be caught first: it compares false with everything and would otherwise fall
    // through to "Negative".
    if (std::isnan (rate))
        return "NaN";

    if (std::isinf (rate))
        return rate > 0.0 ? "Infinity" : "MinusInfinity";

    // Both zeros compare equal to 0.0, so only the sign bit can keep their two test names apart.
    if (rate == 0.0)
        return std::signbit (rate) ? "MinusZero" : "Zero";

    return "Negative";
}
} // namespace

TEST_P (PrepareWithUnusableRate, Uses44100Instead)
{
    ChainState at44100, s;
    at44100.prepare (44100.0, warm);
    s.prepare (GetParam(), warm);

    EXPECT_EQ (ChainState::usableSampleRate (GetParam()), 44100.0);
    EXPECT_EQ (stateDifference (s, at44100), "");
}

INSTANTIATE_TEST_SUITE_P (HostMistakes,
                          PrepareWithUnusableRate,
                          testing::Values (0.0, -0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()),
                          [] (const testing::TestParamInfo<double>& r)
                          { return unusableRateName (r.param); });

TEST (UsableSampleRate, KeepsEveryPositiveFiniteRate)
{
    // 1 Hz and 10 MHz lie far outside the usual audio rates, and show that neither is pulled into
    // a narrower range.
    for (const double rate : { 1.0, 8000.0, 44100.0, 48000.0, 384000.0, 1.0e7 })
        EXPECT_EQ (ChainState::usableSampleRate (rate), rate);
}

//==============================================================================
TEST (Retarget, SetsTheTargetsWithTheOutputAsALinearGain)
{
    ChainState s;
    s.prepare (48000.0, warm);
    s.retarget (loud);

    EXPECT_EQ (s.inputSmoother.getTargetValue(), 12.0f);
    EXPECT_EQ (s.driveSmoother.getTargetValue(), 0.6f);
    EXPECT_EQ (s.outputGainSmoother.getTargetValue(), Saturation::gainFromDb (-6.0f));

    for (const auto* r : { &s.inputSmoother, &s.driveSmoother, &s.outputGainSmoother })
    {
        EXPECT_TRUE (r->isRamping());
        // No sample has been processed since retarget, so the whole ramp is still ahead: 48000 *
        // 0.03 = 1440 steps.
        EXPECT_EQ (r->getRemainingSteps(), 1440);
    }
}

TEST (Retarget, TheSameParametersAgainDoNotRestartTheRamps)
{
    ChainState s;
    s.prepare (48000.0, warm);
    runAudio (s, loud, 1); // 256 steps into the ramps
    const ChainState before = s;

    // If equal targets restarted a ramp, the count below would be back at 1440 instead of 1184,
    // and a host sending 256-sample blocks would keep pushing the end of the ramp away.
    s.retarget (loud);

    EXPECT_EQ (stateDifference (s, before), "");
    EXPECT_EQ (s.inputSmoother.getRemainingSteps(), 1440 - 256);
}

TEST (Retarget, TouchesNeitherTheFiltersNorTheRate)
{
    ChainState s;
    s.prepare (44100.0, warm);
    // Run with the parameters it was prepared with, so the memories fill while the ramps have
    // nowhere to go.
    runAudio (s, warm);
    const ChainState before = s;

    s.retarget (loud);

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_TRUE (sameChannel (s.tone[ch], before.tone[ch]));

    EXPECT_EQ (s.dcCoefficient, before.dcCoefficient);
    EXPECT_EQ (s.currentSampleRate, before.currentSampleRate);
}
