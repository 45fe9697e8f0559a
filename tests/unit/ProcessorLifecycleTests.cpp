// prepareToPlay and the state before it: identity filters and instant parameters until the
// first prepare, the same design and empty memories after every prepare, and a usable rate
// whatever the host passes. The processor's signal path is the engine's ChainState (whose own
// tests hold the design, the pole and the ramp lengths); these hold the processor to running it
// as the plain chain does, bit for bit.
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

using namespace ProcessorTest;

namespace
{
void runNoise (BrisvaneProcessor& processor, int blocks, uint32_t seed = 3)
{
    Programme programme (seed);
    juce::MidiBuffer midi;

    for (int b = 0; b < blocks; ++b)
    {
        auto buffer = nextBlock (programme, 256);
        processor.processBlock (buffer, midi);
    }
}

/** Whether a block of digital silence comes out as exact zeros: only when every filter memory
    is empty (a memory left over rings on in the output). */
bool silenceStaysSilent (BrisvaneProcessor& processor)
{
    juce::AudioBuffer<float> silence (2, 64);
    silence.clear();
    juce::MidiBuffer midi;
    processor.processBlock (silence, midi);
    return silence.getMagnitude (0, 64) == 0.0f;
}
} // namespace

//==============================================================================
TEST (BeforePrepare, SoundsLikeTheChainOnANewChainState)
{
    // A new ChainState has identity filters, the pole 0.999 and ramps of length 0 (the engine's
    // NewChainState tests). A processor whose filters, pole or ramps started otherwise would give
    // other bits here, where each block brings new values, taken at once.
    SideBySide pair;
    Programme programme (17u);
    const Settings settings[] = { { 6.0f, 0.3f, -3.0f }, { 24.0f, 1.0f, 12.0f }, { 0.0f, 0.0f, -20.0f }, { 10.5f, 0.55f, 2.0f } };

    for (int block = 0; block < 12; ++block)
    {
        apply (pair.processor, settings[block % 4]);
        auto buffer = nextBlock (programme, 300);
        const auto difference = pair.process (buffer);
        ASSERT_TRUE (difference.isEmpty()) << "block " << block << ": " << difference;
    }

    EXPECT_EQ (pair.probe(), "");
    EXPECT_TRUE (pair.peaksMatch());
}

TEST (BeforePrepare, ABlockPassesThroughOnlyTheDcBlockerWithNewValuesTakenAtOnce)
{
    BrisvaneProcessor processor;
    setParameter (processor, ParameterIds::output, -6.0f);
    juce::MidiBuffer midi;

    // Identity filters, drive 0: only the DC blocker (pole 0.999) and the gain act. No ramp: the
    // new output gain is there from the first sample, and stays, block after block.
    const float gain = Saturation::gainFromDb (-6.0f);
    double x1[2] = {}, y1[2] = {};

    for (int block = 0; block < 2; ++block)
    {
        auto buffer = sineBuffer (256, 1000.0, 44100.0, 0.25f);
        const juce::AudioBuffer<float> input (buffer);
        processor.processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const double x = input.getSample (ch, i);
                const double y = (x - x1[ch]) + 0.999 * y1[ch];
                x1[ch] = x;
                y1[ch] = y;
                ASSERT_EQ (buffer.getSample (ch, i), (float) y * gain) << "block " << block << ", channel " << ch << " sample " << i;
            }
        }
    }
}

//==============================================================================
class PrepareAtRate : public testing::TestWithParam<double>
{
};

TEST_P (PrepareAtRate, RampsAsTheChainPreparedForTheRateDoes)
{
    // The ramps' length for the rate is ChainState::prepare's (the engine's PrepareAtRate tests:
    // 1323, 1440 and 2880 frames); a processor whose ramps ran longer or shorter, or whose filters
    // were designed for another rate, would give other bits from the first moved block on.
    SideBySide pair;
    apply (pair.processor, { 2.0f, 0.1f, -1.0f });
    pair.prepare (GetParam());
    apply (pair.processor, { 20.0f, 0.9f, 8.0f });

    Programme programme (6u);
    const int blocks = probeFrames (GetParam()) / 256;

    for (int block = 0; block < blocks; ++block)
    {
        auto buffer = nextBlock (programme, 256);
        const auto difference = pair.process (buffer);
        ASSERT_TRUE (difference.isEmpty()) << "block " << block << ": " << difference;
    }

    EXPECT_EQ (pair.probe(), "");
}

INSTANTIATE_TEST_SUITE_P (Rates, PrepareAtRate, testing::Values (44100.0, 48000.0, 96000.0), [] (const testing::TestParamInfo<double>& r)
                          { return std::to_string ((int) r.param) + "Hz"; });

TEST (Prepare, SnapsTheRampsToTheCurrentParameterValues)
{
    // Prepared again while its ramps run towards new values, the processor must start from those
    // values with no ramp, as the chain prepared with them does.
    SideBySide pair;
    pair.prepare (48000.0);
    apply (pair.processor, { 12.0f, 0.6f, -6.0f });
    runNoise (pair.processor, 2); // now ramping towards the new values; the plain chain never was

    pair.prepare (48000.0);
    Programme programme (9u);

    for (int block = 0; block < 8; ++block)
    {
        auto buffer = nextBlock (programme, 256);
        const auto difference = pair.process (buffer);
        ASSERT_TRUE (difference.isEmpty()) << "block " << block << ": " << difference;
    }

    EXPECT_EQ (pair.probe(), "");
}

TEST (Prepare, TwiceGivesTheSameCoefficientsAndEmptyMemories)
{
    auto fresh = preparedProcessor (48000.0);

    // The noise leaves the filters ringing: silence does not come out silent.
    auto used = preparedProcessor (48000.0);
    runNoise (*used, 8);
    ASSERT_FALSE (silenceStaysSilent (*used));

    // Another rate in between must leave no trace either.
    used->prepareToPlay (96000.0, 64);
    runNoise (*used, 3);
    used->prepareToPlay (48000.0, 1024);

    EXPECT_TRUE (silenceStaysSilent (*used)) << "a memory was left";
    EXPECT_TRUE (silenceStaysSilent (*fresh));
    EXPECT_EQ (probeDifference (*used, *fresh, 48000.0), "");
}

TEST (Prepare, DesignsBothChannelsAlike)
{
    auto processor = preparedProcessor (44100.0, { 8.0f, 0.45f, -6.0f });
    Programme programme (12u);
    juce::MidiBuffer midi;

    // The same audio in both channels comes out the same in both, bit for bit.
    for (int block = 0; block < 20; ++block)
    {
        auto buffer = nextBlock (programme, 512);
        buffer.copyFrom (1, 0, buffer, 0, 0, 512);
        processor->processBlock (buffer, midi);
        ASSERT_EQ (firstDifference (buffer.getReadPointer (0), buffer.getReadPointer (1), 512), -1) << "block " << block;
    }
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

    // The design, the pole and the ramps of 44.1 kHz: the probe's bits are those of a processor
    // prepared at 44.1 kHz.
    EXPECT_EQ (probeDifference (processor, *at44100, 44100.0), "");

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
