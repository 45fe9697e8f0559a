// processBlock's behaviour: unity at neutral settings, the hard bypass, mono and extra
// channels, silence, the output bound under the worst settings and hostile input, and the
// parameter ramps as they reach the sound. Where a test is about the signal path's state, the
// processor runs beside the plain chain or a twin processor, and the two must sound alike.
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

using namespace ProcessorTest;

namespace
{
float rms (const float* data, int numSamples)
{
    double sum = 0.0;

    for (int i = 0; i < numSamples; ++i)
        sum += (double) data[i] * data[i];

    return (float) std::sqrt (sum / numSamples);
}

void process (BrisvaneProcessor& p, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
}

bool allFiniteAndWithin (const juce::AudioBuffer<float>& b, float bound)
{
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (ch, i)) || std::abs (b.getSample (ch, i)) > bound)
                return false;

    return true;
}

} // namespace

//==============================================================================
TEST (SignalPath, NeutralSettingsPassAKilohertzSineAtTheSameLevel)
{
    auto processor = preparedProcessor (48000.0, { 0.0f, 0.0f, 0.0f });
    auto buffer = sineBuffer (48000, 1000.0, 48000.0, 0.5f);
    const juce::AudioBuffer<float> input (buffer);
    process (*processor, buffer);

    // After the high-pass and the DC blocker have settled (the first 100 ms).
    const int from = 4800, n = 48000 - 4800;
    const float gainDb = juce::Decibels::gainToDecibels (rms (buffer.getReadPointer (0) + from, n) / rms (input.getReadPointer (0) + from, n));
    EXPECT_NEAR (gainDb, 0.0f, 0.01f);
}

//==============================================================================
struct BypassFixture : testing::Test
{
    std::unique_ptr<BrisvaneProcessor> processor = preparedProcessor (48000.0, { 12.0f, 0.6f, -3.0f });
    Programme programme{ 11 };

    juce::AudioBuffer<float> nextBlock (int numSamples = 256) { return ProcessorTest::nextBlock (programme, numSamples); }
};

TEST_F (BypassFixture, LeavesTheBufferBitIdentical)
{
    auto warmUp = nextBlock();
    process (*processor, warmUp);
    setParameter (*processor, ParameterIds::bypass, 1.0f);

    for (int block = 0; block < 5; ++block)
    {
        auto buffer = nextBlock();
        const juce::AudioBuffer<float> input (buffer);
        process (*processor, buffer);

        for (int ch = 0; ch < 2; ++ch)
            EXPECT_TRUE (sameBits (buffer.getReadPointer (ch), input.getReadPointer (ch), buffer.getNumSamples())) << "channel " << ch;
    }
}

TEST_F (BypassFixture, FreezesFiltersRampsAndPeaks)
{
    // A twin gets the same blocks and values, but no bypassed blocks. Both are in the middle of
    // their ramps when the bypass comes; while it lasts the values go elsewhere and come back, so
    // a processor that took them in (a ramp restarted) would sound different afterwards.
    auto twin = preparedProcessor (48000.0, { 12.0f, 0.6f, -3.0f });
    const auto both = [&] (const std::function<void (BrisvaneProcessor&)>& f)
    {
        f (*processor);
        f (*twin);
    };
    const auto processBoth = [&]
    {
        auto buffer = nextBlock();
        auto forTwin = buffer;
        process (*processor, buffer);
        process (*twin, forTwin);
        return differenceBetween (buffer, forTwin);
    };

    ASSERT_EQ (processBoth(), "");
    both ([] (BrisvaneProcessor& p)
          { apply (p, { 3.0f, 0.1f, 6.0f }); });
    ASSERT_EQ (processBoth(), ""); // 256 of the ramps' 1440 frames

    setParameter (*processor, ParameterIds::bypass, 1.0f);
    const float inputPeak = processor->inputPeak.load(), outputPeak = processor->outputPeak.load();

    for (int block = 0; block < 4; ++block)
    {
        if (block == 1)
            apply (*processor, { 20.0f, 1.0f, -6.0f });
        else if (block == 3)
            apply (*processor, { 3.0f, 0.1f, 6.0f });

        auto buffer = nextBlock();
        process (*processor, buffer);
    }

    EXPECT_EQ (processor->inputPeak.load(), inputPeak);
    EXPECT_EQ (processor->outputPeak.load(), outputPeak);

    // Back on, it sounds exactly like the twin: the filters, the ramps and their targets waited.
    setParameter (*processor, ParameterIds::bypass, 0.0f);

    for (int block = 0; block < 8; ++block)
        ASSERT_EQ (processBoth(), "") << "block " << block;

    EXPECT_EQ (probeDifference (*processor, *twin, 48000.0), "");
}

TEST_F (BypassFixture, SwitchedOffResumesFromTheFrozenState)
{
    SideBySide pair;
    apply (pair.processor, { 12.0f, 0.6f, -3.0f });
    pair.prepare (48000.0);
    Programme bypassedAudio (77);

    for (int block = 0; block < 3; ++block)
    {
        auto b = nextBlock();
        ASSERT_TRUE (pair.process (b).isEmpty());
    }

    // While bypassed, the settings move and other audio goes by; none of it reaches the state.
    setParameter (pair.processor, ParameterIds::bypass, 1.0f);
    apply (pair.processor, { 20.0f, 1.0f, 6.0f });

    for (int block = 0; block < 3; ++block)
    {
        auto b = ProcessorTest::nextBlock (bypassedAudio, 300);
        pair.processor.processBlock (b, pair.midi); // the plain chain never sees these blocks
    }

    setParameter (pair.processor, ParameterIds::bypass, 0.0f);

    // Back on, the filters carry on from their memories and the ramps start from the values
    // they had: exactly what an engine that never saw the bypassed blocks does.
    for (int block = 0; block < 20; ++block)
    {
        auto b = nextBlock();
        const auto difference = pair.process (b);
        ASSERT_TRUE (difference.isEmpty()) << "block " << block << ": " << difference;
    }

    EXPECT_TRUE (pair.peaksMatch());
    EXPECT_EQ (pair.probe(), "");
}

//==============================================================================
TEST (SignalPath, MonoProcessesChannelZeroOnlyAndLeavesTheSecondChannelStateAlone)
{
    SideBySide pair;
    apply (pair.processor, { 8.0f, 0.45f, -6.0f });
    pair.prepare (48000.0, 1);
    Programme programme (21);

    for (int block = 0; block < 40; ++block)
    {
        auto buffer = nextBlock (programme, 200, 1);
        const auto difference = pair.process (buffer);
        ASSERT_TRUE (difference.isEmpty()) << "block " << block << ": " << difference;
    }

    // The plain chain's channel 0 did the work and its channel 1 was left alone; the probe, in
    // stereo, hears both channels of the processor.
    EXPECT_FALSE (memoriesAreEmpty (pair.plain.state.tone[0]));
    EXPECT_TRUE (memoriesAreEmpty (pair.plain.state.tone[1]));
    EXPECT_TRUE (pair.peaksMatch());
    EXPECT_EQ (pair.probe(), "");
}

TEST (SignalPath, ChannelsBeyondTheSecondAreNeitherReadNorWritten)
{
    auto stereo = preparedProcessor (48000.0, { 6.0f, 0.3f, 0.0f });
    auto wide = preparedProcessor (48000.0, { 6.0f, 0.3f, 0.0f });
    Programme programme (8);

    juce::AudioBuffer<float> four (4, 512);
    fill (programme, four); // channels 0 and 1
    for (int i = 0; i < 512; ++i)
    {
        four.setSample (2, i, std::numeric_limits<float>::quiet_NaN());
        four.setSample (3, i, 1.0e30f * (float) (i % 3));
    }

    juce::AudioBuffer<float> two (2, 512);
    two.copyFrom (0, 0, four, 0, 0, 512);
    two.copyFrom (1, 0, four, 1, 0, 512);
    const juce::AudioBuffer<float> original (four);

    process (*wide, four);
    process (*stereo, two);

    EXPECT_TRUE (sameBits (four.getReadPointer (0), two.getReadPointer (0), 512));
    EXPECT_TRUE (sameBits (four.getReadPointer (1), two.getReadPointer (1), 512));
    EXPECT_TRUE (sameBits (four.getReadPointer (2), original.getReadPointer (2), 512));
    EXPECT_TRUE (sameBits (four.getReadPointer (3), original.getReadPointer (3), 512));
    EXPECT_EQ (wide->inputPeak.load(), stereo->inputPeak.load()); // the NaN and 1e30 were not read
}

TEST (SignalPath, AnEmptyBufferChangesNothing)
{
    // Beside a twin that never gets the empty buffers. Both are in the middle of their ramps, and
    // the values go elsewhere for the empty buffers and come back: a processor that took them in
    // (a ramp restarted) would sound different from the twin afterwards.
    auto processor = preparedProcessor (48000.0, { 6.0f, 0.3f, 0.0f });
    auto twin = preparedProcessor (48000.0, { 6.0f, 0.3f, 0.0f });

    for (auto* p : { processor.get(), twin.get() })
    {
        apply (*p, { 9.0f, 0.5f, -2.0f });
        Programme sameAudio (5u);
        auto buffer = nextBlock (sameAudio, 256);
        process (*p, buffer);
    }

    processor->inputPeak = 0.0f;
    processor->outputPeak = 0.0f;
    apply (*processor, { 1.0f, 0.9f, 7.0f });

    juce::AudioBuffer<float> noSamples (2, 0), noChannels (0, 64);
    process (*processor, noSamples);
    process (*processor, noChannels);

    EXPECT_EQ (processor->inputPeak.load(), 0.0f);
    EXPECT_EQ (processor->outputPeak.load(), 0.0f);

    // From here on it sounds like the twin that never had them.
    apply (*processor, { 9.0f, 0.5f, -2.0f });
    Programme programme (6u);

    for (int block = 0; block < 6; ++block)
    {
        auto buffer = nextBlock (programme, 256);
        auto forTwin = buffer;
        process (*processor, buffer);
        process (*twin, forTwin);
        ASSERT_EQ (differenceBetween (buffer, forTwin), "") << "block " << block;
    }

    EXPECT_EQ (probeDifference (*processor, *twin, 48000.0), "");
}

//==============================================================================
class SilenceIn : public testing::TestWithParam<Settings>
{
};

TEST_P (SilenceIn, GivesNearSilenceThatDecays)
{
    auto processor = preparedProcessor (48000.0, GetParam());
    float firstPeak = 0.0f, lastPeak = 0.0f;

    // Two seconds of digital silence in blocks of 4800 (100 ms).
    for (int block = 0; block < 20; ++block)
    {
        juce::AudioBuffer<float> buffer (2, 4800);
        buffer.clear();
        process (*processor, buffer);

        const float peak = std::max (buffer.getMagnitude (0, 0, 4800), buffer.getMagnitude (1, 0, 4800));
        ASSERT_LT (peak, 1.0e-6f) << "block " << block;

        if (block == 0)
            firstPeak = peak;

        lastPeak = peak;
    }

    EXPECT_LE (lastPeak, firstPeak);
    EXPECT_LT (lastPeak, 1.0e-9f);
}

INSTANTIATE_TEST_SUITE_P (AnyDrive,
                          SilenceIn,
                          testing::Values (Settings{ 0.0f, 0.0f, 0.0f },
                                           Settings{ 0.0f, 0.15f, 0.0f },
                                           Settings{ 10.0f, 0.5f, 0.0f },
                                           Settings{ 24.0f, 1.0f, 12.0f },
                                           Settings{ 0.0f, 1.0f, 12.0f }));

//==============================================================================
struct BoundCase
{
    const char* what;
    Settings settings;
    float (*sample) (int n, int channel);
};

class OutputBound : public testing::TestWithParam<BoundCase>
{
};

TEST_P (OutputBound, NeverExceedsOneAndStaysFinite)
{
    // Beside the plain chain, whose filter memories must stay finite: the processor's are the
    // same, as its output says bit for bit.
    const auto& c = GetParam();
    SideBySide pair;
    apply (pair.processor, c.settings);
    pair.prepare (48000.0);

    for (int block = 0; block < 50; ++block)
    {
        juce::AudioBuffer<float> buffer (2, 512);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (ch, i, c.sample (block * 512 + i, ch));

        const auto difference = pair.process (buffer);
        ASSERT_TRUE (allFiniteAndWithin (buffer, 1.0f)) << c.what << ", block " << block;
        ASSERT_TRUE (difference.isEmpty()) << c.what << ", block " << block << ": " << difference;
        ASSERT_TRUE (memoriesAreFinite (pair.plain.state)) << c.what << ", block " << block;
    }

    EXPECT_LE (pair.processor.outputPeak.load(), 1.0f);
    EXPECT_EQ (pair.probe(), "") << c.what;
}

constexpr Settings loudest{ 24.0f, 1.0f, 12.0f };
constexpr Settings cleanLoud{ 24.0f, 0.0f, 12.0f };

INSTANTIATE_TEST_SUITE_P (
    WorstSettingsAndHugeInput,
    OutputBound,
    testing::Values (BoundCase{ "full-scale square", loudest, [] (int n, int)
                                { return (n / 100) % 2 == 0 ? 1.0f : -1.0f; } },
                     BoundCase{ "full-scale square, no drive", cleanLoud, [] (int n, int)
                                { return (n / 100) % 2 == 0 ? 1.0f : -1.0f; } },
                     BoundCase{ "full-scale 50 Hz sine", loudest, [] (int n, int ch)
                                { return (float) std::sin (n * 0.00654 + ch); } },
                     BoundCase{ "clicks", loudest, [] (int n, int)
                                { return n % 997 == 0 ? 1.0f : 0.0f; } },
                     BoundCase{ "1e30", loudest, [] (int n, int)
                                { return (n / 50) % 2 == 0 ? 1.0e30f : -1.0e30f; } },
                     BoundCase{ "largest float", cleanLoud, [] (int n, int)
                                { return (n / 7) % 2 == 0 ? FLT_MAX : -FLT_MAX; } },
                     BoundCase{ "largest float, drive 1", loudest, [] (int n, int ch)
                                { return ch == 0 ? FLT_MAX : -FLT_MAX * (float) (n % 2); } }));

//==============================================================================
struct HostileCase
{
    const char* what;
    float value;      // what arrives
    float cleanValue; // what it counts as
};

class HostileInput : public testing::TestWithParam<HostileCase>
{
};

TEST_P (HostileInput, GivesFiniteBoundedOutputAndLeavesTheChannelNormalForTheNextBlock)
{
    const auto& c = GetParam();

    // The processor gets the hostile value; the plain chain the value it stands for.
    SideBySide pair;
    apply (pair.processor, { 12.0f, 0.5f, 0.0f });
    pair.prepare (48000.0);
    Programme programme (3);

    auto warmUp = nextBlock (programme, 512);
    ASSERT_TRUE (pair.process (warmUp).isEmpty());

    // A block that is all hostile in channel 0, and hostile every 10th sample in channel 1.
    juce::AudioBuffer<float> hostile (2, 512);
    juce::AudioBuffer<float> clean (2, 512);

    for (int i = 0; i < 512; ++i)
    {
        const float normal = 0.3f * (float) std::sin (i * 0.05);
        hostile.setSample (0, i, c.value);
        clean.setSample (0, i, c.cleanValue);
        hostile.setSample (1, i, i % 10 == 0 ? c.value : normal);
        clean.setSample (1, i, i % 10 == 0 ? c.cleanValue : normal);
    }

    process (pair.processor, hostile);
    pair.processPlain (clean);

    EXPECT_TRUE (allFiniteAndWithin (hostile, 1.0f));
    EXPECT_TRUE (memoriesAreFinite (pair.plain.state));
    EXPECT_TRUE (sameBits (hostile.getReadPointer (0), clean.getReadPointer (0), 512)) << c.what << " in channel 0";
    EXPECT_TRUE (sameBits (hostile.getReadPointer (1), clean.getReadPointer (1), 512)) << c.what << " in channel 1";

    // The next ordinary blocks come out exactly as after the clean block.
    for (int block = 0; block < 4; ++block)
    {
        auto next = nextBlock (programme, 512);
        const auto difference = pair.process (next);
        EXPECT_TRUE (difference.isEmpty()) << c.what << ", block " << block << ": " << difference;
        EXPECT_TRUE (allFiniteAndWithin (next, 1.0f));
    }

    EXPECT_EQ (pair.probe(), "") << c.what;
}

INSTANTIATE_TEST_SUITE_P (Values,
                          HostileInput,
                          testing::Values (HostileCase{ "NaN", std::numeric_limits<float>::quiet_NaN(), 0.0f },
                                           HostileCase{ "signalling NaN", std::numeric_limits<float>::signaling_NaN(), 0.0f },
                                           HostileCase{ "infinity", std::numeric_limits<float>::infinity(), 1.0e6f },
                                           HostileCase{ "minus infinity", -std::numeric_limits<float>::infinity(), -1.0e6f },
                                           HostileCase{ "1e30", 1.0e30f, 1.0e6f },
                                           HostileCase{ "largest float", -FLT_MAX, -1.0e6f }),
                          [] (const testing::TestParamInfo<HostileCase>& value)
                          { return std::to_string (value.index); });

TEST (SignalPath, NaNInputCountsAsSilence)
{
    auto poisoned = preparedProcessor (48000.0, { 6.0f, 0.4f, 0.0f });
    auto silent = preparedProcessor (48000.0, { 6.0f, 0.4f, 0.0f });

    for (int block = 0; block < 10; ++block)
    {
        juce::AudioBuffer<float> nan (2, 256), zero (2, 256);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                nan.setSample (ch, i, std::numeric_limits<float>::quiet_NaN());

        zero.clear();
        process (*poisoned, nan);
        process (*silent, zero);

        ASSERT_EQ (differenceBetween (nan, zero), "") << "block " << block;
    }

    EXPECT_EQ (poisoned->inputPeak.load(), 0.0f);
    EXPECT_EQ (probeDifference (*poisoned, *silent, 48000.0), "") << "the NaN reached the signal path's state";
}

//==============================================================================
class OutputAutomation : public testing::TestWithParam<double>
{
};

TEST_P (OutputAutomation, FromMinus20ToPlus12InOneBlockRampsLinearlyOverThirtyMilliseconds)
{
    const double rate = GetParam();
    const int length = (int) std::floor (0.03 * rate);

    // Two identical processors; only the automated one's output moves. The ratio of their
    // outputs is then the automated gain over the fixed one, sample by sample.
    auto automated = preparedProcessor (rate, { 0.0f, 0.3f, -20.0f });
    auto fixed = preparedProcessor (rate, { 0.0f, 0.3f, -20.0f });
    auto fixedAtTheTarget = preparedProcessor (rate, { 0.0f, 0.3f, 12.0f });

    const int blockSize = 256, blocks = length / blockSize + 4;
    auto a = sineBuffer (blockSize * blocks, 997.0, rate, 0.1f);
    auto f = a, t = a;
    const float g0 = Saturation::gainFromDb (-20.0f), g1 = Saturation::gainFromDb (12.0f);

    for (int b = 0; b < blocks; ++b)
    {
        if (b == 1)
            setParameter (*automated, ParameterIds::output, 12.0f);

        juce::AudioBuffer<float> blockA (a.getArrayOfWritePointers(), 2, b * blockSize, blockSize);
        juce::AudioBuffer<float> blockF (f.getArrayOfWritePointers(), 2, b * blockSize, blockSize);
        juce::AudioBuffer<float> blockT (t.getArrayOfWritePointers(), 2, b * blockSize, blockSize);
        process (*automated, blockA);
        process (*fixed, blockF);
        process (*fixedAtTheTarget, blockT);
    }

    int checked = 0;

    for (int i = 0; i < blockSize * blocks; ++i)
    {
        const float reference = f.getSample (0, i);

        if (std::abs (reference) < 1.0e-3f)
            continue; // the ratio of two tiny numbers says little

        const double ratio = (double) a.getSample (0, i) / reference;
        const int step = i - blockSize + 1; // the first sample of block 1 is step 1
        const double expected = step <= 0 ? 1.0 : step >= length ? g1 / g0
                                                                 : (g0 + (g1 - g0) * step / length) / g0;
        ASSERT_NEAR (ratio, expected, expected * 2.0e-4) << "sample " << i << ", ramp step " << step;
        ++checked;
    }

    EXPECT_GT (checked, length / 2);

    // Once the ramp is done the gain is the target's exactly, and stays: the output gain comes
    // after every filter, so from there on the automated processor gives the bits of one that
    // was at +12 dB all along.
    const int rampEnd = blockSize + length;
    const int rest = blockSize * blocks - rampEnd;
    ASSERT_GT (rest, blockSize);
    EXPECT_EQ (firstDifference (a.getReadPointer (0) + rampEnd, t.getReadPointer (0) + rampEnd, rest), -1);
    EXPECT_EQ (firstDifference (a.getReadPointer (1) + rampEnd, t.getReadPointer (1) + rampEnd, rest), -1);
}

INSTANTIATE_TEST_SUITE_P (Rates, OutputAutomation, testing::Values (44100.0, 48000.0), [] (const testing::TestParamInfo<double>& r)
                          { return std::to_string ((int) r.param) + "Hz"; });

TEST (SignalPath, ANewValueStartsItsRampAtTheFirstSampleOfTheNextBlock)
{
    auto processor = preparedProcessor (48000.0, { 0.0f, 0.0f, 0.0f });
    auto x = sineBuffer (512, 440.0, 48000.0, 0.2f), y = x;
    process (*processor, x);

    // Beside the plain chain, which retargets its ramps at the start of each block: the new value
    // moves the second sample already (the first of the sine is 0), and the ramp runs its 1440
    // frames from there, three blocks and a bit, bit for bit the plain chain's.
    SideBySide pair;
    apply (pair.processor, { 0.0f, 0.0f, 0.0f });
    pair.prepare (48000.0);
    setParameter (pair.processor, ParameterIds::input, 24.0f);
    ASSERT_EQ (pair.process (y), "");
    EXPECT_FALSE (sameBits (x.getSample (0, 1), y.getSample (0, 1)));

    for (int block = 0; block < 4; ++block)
    {
        auto more = sineBuffer (512, 440.0, 48000.0, 0.2f);
        ASSERT_EQ (pair.process (more), "") << "block " << block;
    }

    EXPECT_EQ (pair.probe(), "");
}
