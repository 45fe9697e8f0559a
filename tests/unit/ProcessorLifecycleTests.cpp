// prepareToPlay and the state before it: identity filters and instant parameters until the
// first prepare, the same design and empty memories after every prepare, and a usable rate
// whatever the host passes.
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

using namespace ProcessorTest;

namespace
{
bool isIdentity (const Biquad& b)
{
    return b.b0 == 1.0 && b.b1 == 0.0 && b.b2 == 0.0 && b.a1 == 0.0 && b.a2 == 0.0 && b.z1 == 0.0 && b.z2 == 0.0;
}

void runNoise (BrisvaneProcessor& processor, int blocks, int seed = 3)
{
    Programme programme (seed);
    juce::MidiBuffer midi;

    for (int b = 0; b < blocks; ++b)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        programme.fill (buffer);
        processor.processBlock (buffer, midi);
    }
}
} // namespace

//==============================================================================
TEST (BeforePrepare, EveryFilterStageIsTheIdentityAndTheDcPoleIs0999)
{
    BrisvaneProcessor processor;

    for (int ch = 0; ch < 2; ++ch)
    {
        const auto& c = processor.getToneChannel (ch);

        for (const auto* b : { &c.highPass, &c.preLowShelf, &c.preHighShelf, &c.postLowShelf, &c.postHighShelf })
            EXPECT_TRUE (isIdentity (*b)) << "channel " << ch;

        EXPECT_TRUE (memoriesAreEmpty (c));
    }

    EXPECT_EQ (processor.getDcCoefficient(), 0.999);
    EXPECT_EQ (processor.getInputSmoother().getRampLength(), 0);
    EXPECT_EQ (processor.getDriveSmoother().getRampLength(), 0);
    EXPECT_EQ (processor.getOutputGainSmoother().getRampLength(), 0);
}

TEST (BeforePrepare, ABlockPassesThroughOnlyTheDcBlockerWithNewValuesTakenAtOnce)
{
    BrisvaneProcessor processor;
    setParameter (processor, "output", -6.0f);
    auto buffer = sineBuffer (256, 1000.0, 44100.0, 0.25f);
    const juce::AudioBuffer<float> input (buffer);
    juce::MidiBuffer midi;

    processor.processBlock (buffer, midi);

    // No ramp: the new output gain is there from the first sample.
    EXPECT_FALSE (processor.getOutputGainSmoother().isRamping());
    const float gain = Saturation::gainFromDb (-6.0f);
    EXPECT_EQ (processor.getOutputGainSmoother().getCurrentValue(), gain);

    // Identity filters, drive 0: only the DC blocker (pole 0.999) and the gain act.
    for (int ch = 0; ch < 2; ++ch)
    {
        double x1 = 0.0, y1 = 0.0;

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const double x = input.getSample (ch, i);
            const double y = (x - x1) + 0.999 * y1;
            x1 = x;
            y1 = y;
            ASSERT_EQ (buffer.getSample (ch, i), (float) y * gain) << "channel " << ch << " sample " << i;
        }
    }
}

//==============================================================================
TEST (Prepare, SetsTheRampLengthsForTheRate)
{
    for (const auto& [rate, length] : { std::pair<double, int>{ 44100.0, 1323 }, { 48000.0, 1440 }, { 96000.0, 2880 } })
    {
        auto processor = preparedProcessor (rate);
        EXPECT_EQ (processor->getInputSmoother().getRampLength(), length);
        EXPECT_EQ (processor->getDriveSmoother().getRampLength(), length);
        EXPECT_EQ (processor->getOutputGainSmoother().getRampLength(), length);
    }
}

TEST (Prepare, SnapsTheRampsToTheCurrentParameterValues)
{
    BrisvaneProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    apply (processor, { 12.0f, 0.6f, -6.0f });
    runNoise (processor, 2); // now ramping towards the new values

    processor.prepareToPlay (48000.0, 512);

    EXPECT_FALSE (processor.getInputSmoother().isRamping());
    EXPECT_EQ (processor.getInputSmoother().getCurrentValue(), plainValue (processor, "input"));
    EXPECT_EQ (processor.getDriveSmoother().getCurrentValue(), plainValue (processor, "drive"));
    EXPECT_EQ (processor.getOutputGainSmoother().getCurrentValue(), Saturation::gainFromDb (plainValue (processor, "output")));
}

TEST (Prepare, TwiceGivesTheSameCoefficientsAndEmptyMemories)
{
    auto fresh = preparedProcessor (48000.0);
    const EngineSnapshot expected (*fresh);

    BrisvaneProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    runNoise (processor, 8);
    ASSERT_FALSE (memoriesAreEmpty (processor.getToneChannel (0)));

    // Another rate in between must leave no trace either.
    processor.prepareToPlay (96000.0, 64);
    runNoise (processor, 3);
    processor.prepareToPlay (48000.0, 1024);

    EXPECT_TRUE (memoriesAreEmpty (processor.getToneChannel (0)));
    EXPECT_TRUE (memoriesAreEmpty (processor.getToneChannel (1)));
    EXPECT_TRUE (EngineSnapshot (processor) == expected);
}

TEST (Prepare, DesignsBothChannelsAlike)
{
    auto processor = preparedProcessor (44100.0);
    EXPECT_TRUE (EngineSnapshot::sameChannel (processor->getToneChannel (0), processor->getToneChannel (1)));
}

TEST (Prepare, LeavesThePeaksAlone)
{
    auto processor = preparedProcessor (48000.0);
    processor->inputPeak = 0.5f;
    processor->outputPeak = 0.25f;
    processor->prepareToPlay (44100.0, 512);
    EXPECT_EQ (processor->inputPeak.load(), 0.5f);
    EXPECT_EQ (processor->outputPeak.load(), 0.25f);
}

//==============================================================================
class PrepareWithUnusableRate : public testing::TestWithParam<double>
{
};

TEST_P (PrepareWithUnusableRate, Uses44100Instead)
{
    const auto at44100 = preparedProcessor (44100.0);
    BrisvaneProcessor processor;
    processor.prepareToPlay (GetParam(), 512);

    EXPECT_EQ (processor.getCurrentSampleRate(), 44100.0);
    EXPECT_TRUE (EngineSnapshot (processor) == EngineSnapshot (*at44100));

    // And the signal path runs normally on it.
    auto buffer = sineBuffer (512, 1000.0, 44100.0, 0.5f);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    for (int i = 0; i < buffer.getNumSamples(); ++i)
        ASSERT_TRUE (std::isfinite (buffer.getSample (0, i)));
}

INSTANTIATE_TEST_SUITE_P (HostMistakes,
                          PrepareWithUnusableRate,
                          testing::Values (0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()));
