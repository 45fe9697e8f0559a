// The two peak values the meters take: what they measure, how blocks fold into them, and the
// exchange to 0 that starts each new measuring interval.
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

using namespace ProcessorTest;

namespace
{
// Runs one block in place with an empty MIDI buffer. Afterwards the buffer holds the output, so
// anything a test needs from the input must be measured or copied first.
void process (BrisvaneProcessor& p, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
}

// Largest absolute sample over all channels, so a negative peak counts like a positive one; a
// buffer with no channels gives 0.
float magnitudeOf (const juce::AudioBuffer<float>& b)
{
    float m = 0.0f;

    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        m = std::max (m, b.getMagnitude (ch, 0, b.getNumSamples()));

    return m;
}

juce::AudioBuffer<float> silence (int numSamples = 512)
{
    juce::AudioBuffer<float> b (2, numSamples);
    b.clear();
    return b;
}
} // namespace

TEST (Metering, TakesTheInputPeakAfterTheInputGainAndTheOutputPeakAtTheEnd)
{
    auto processor = preparedProcessor (48000.0, { 6.0f, 0.4f, -2.0f });
    auto buffer = sineBuffer (2048, 220.0, 48000.0, 0.6f);
    // Being negative as well, it also fails a meter that takes the plain maximum instead of the
    // absolute value.
    buffer.setSample (1, 700, -0.9f); // the loudest sample is in channel 1 only
    const float inputMagnitude = magnitudeOf (buffer);

    process (*processor, buffer);

    // The exact match needs the gain at its full value from the first sample, with no ramp: 0.9 at
    // +6 dB reads about 1.796.
    EXPECT_EQ (processor->inputPeak.load(), inputMagnitude * Saturation::gainFromDb (6.0f));
    EXPECT_EQ (processor->outputPeak.load(), magnitudeOf (buffer));
}

TEST (Metering, ASilentBlockLeavesThePeaksAsTheyWere)
{
    auto processor = preparedProcessor (48000.0, { 3.0f, 0.2f, 0.0f });
    auto loud = sineBuffer (1024, 440.0, 48000.0, 0.8f);
    process (*processor, loud);
    const float in = processor->inputPeak.load(), out = processor->outputPeak.load();
    ASSERT_GT (in, 0.0f);

    // The filters may still ring into this block, but below the loud block's output, so a peak
    // that folds by maximum stays put.
    auto quiet = silence();
    process (*processor, quiet);

    EXPECT_EQ (processor->inputPeak.exchange (0.0f), in);
    EXPECT_EQ (processor->outputPeak.exchange (0.0f), out);
}

TEST (Metering, KeepsTheLargestPeakUntilTakenThenStartsAgainFromZero)
{
    auto processor = preparedProcessor (48000.0);
    auto loud = sineBuffer (512, 440.0, 48000.0, 0.9f);
    auto soft = sineBuffer (512, 440.0, 48000.0, 0.1f);
    // Processing overwrites soft, so the second run needs this untouched copy to bring the input
    // back to 0.1.
    const auto softAgain = soft;

    process (*processor, loud);
    process (*processor, soft);
    // The samples need not land on the crest. At 440 Hz and 48 kHz the nearest is at most half a
    // sample away, which costs under 0.0004 here.
    EXPECT_NEAR (processor->inputPeak.exchange (0.0f), 0.9f, 1.0e-3f);
    EXPECT_EQ (processor->inputPeak.exchange (0.0f), 0.0f) << "two readings without a block in between";
    EXPECT_GT (processor->outputPeak.exchange (0.0f), 0.5f);
    EXPECT_EQ (processor->outputPeak.exchange (0.0f), 0.0f);

    soft = softAgain;
    process (*processor, soft);
    EXPECT_NEAR (processor->inputPeak.exchange (0.0f), 0.1f, 1.0e-3f);
}

class MeteringFullScaleSine : public testing::TestWithParam<float>
{
};

TEST_P (MeteringFullScaleSine, ReadsOneAtZeroDecibelsWhateverTheDrive)
{
    // The drive varies while the expected reading does not, which holds only if the input peak is
    // taken ahead of the saturation.
    auto processor = preparedProcessor (48000.0, { 0.0f, GetParam(), 0.0f });
    auto buffer = sineBuffer (4800, 1000.0, 48000.0, 1.0f);
    process (*processor, buffer);

    EXPECT_LE (processor->inputPeak.load(), 1.0f);
    EXPECT_GT (processor->inputPeak.load(), 0.999f);
}

INSTANTIATE_TEST_SUITE_P (Drives, MeteringFullScaleSine, testing::Values (0.0f, 0.15f, 0.5f, 1.0f));

TEST (Metering, AtPlus24DecibelsTheInputPeakPassesOneWhileTheOutputNeverDoes)
{
    auto processor = preparedProcessor (48000.0, { 24.0f, 1.0f, 12.0f });
    auto buffer = sineBuffer (9600, 100.0, 48000.0, 1.0f);
    process (*processor, buffer);

    // 24 dB is a factor of 10^(24/20), about 15.85. The output stays within 1 even with another 12
    // dB of output gain set.
    EXPECT_NEAR (processor->inputPeak.load(), 15.85f, 0.01f);
    EXPECT_LE (processor->outputPeak.load(), 1.0f);
    EXPECT_GT (processor->outputPeak.load(), 0.0f);
}

TEST (Metering, BypassStopsThePeaksChanging)
{
    auto processor = preparedProcessor (48000.0, { 6.0f, 0.3f, 0.0f });
    auto loud = sineBuffer (512, 440.0, 48000.0, 0.5f);
    process (*processor, loud);
    const float in = processor->inputPeak.load(), out = processor->outputPeak.load();

    setParameter (*processor, "bypass", 1.0f);
    auto louder = sineBuffer (512, 440.0, 48000.0, 1.0f);
    process (*processor, louder);

    // The louder block would have doubled the input peak had it been metered. Exchanging to 0 here
    // lets the next block show that bypass writes nothing to an empty peak either.
    EXPECT_EQ (processor->inputPeak.exchange (0.0f), in);
    EXPECT_EQ (processor->outputPeak.exchange (0.0f), out);

    process (*processor, louder);
    EXPECT_EQ (processor->inputPeak.load(), 0.0f);
    EXPECT_EQ (processor->outputPeak.load(), 0.0f);
}

TEST (Metering, AReadingBetweenBlocksCoversOnlyTheBlocksSinceTheLastOne)
{
    auto processor = preparedProcessor (48000.0);
    auto loud = sineBuffer (512, 440.0, 48000.0, 0.8f);
    process (*processor, loud);
    // Drops the 0.8 reading; left in place, it would outlast the softer block and hide its 0.2.
    processor->inputPeak.exchange (0.0f);

    auto soft = sineBuffer (512, 440.0, 48000.0, 0.2f);
    process (*processor, soft);
    EXPECT_NEAR (processor->inputPeak.exchange (0.0f), 0.2f, 1.0e-3f);
}
