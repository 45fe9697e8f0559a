// The processor over a stream of blocks as hosts cut it. How the host cuts the stream does not
// change the sound: the same input gives the same output, bit for bit, whatever the block sizes
// (empty blocks, blocks with no channels and blocks larger than announced included). And a
// processor prepared again and again at changing rates sounds like a fresh one prepared once at
// the last rate. (The engine's tests hold the chain itself to the same, in every variant.)
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace
{
struct Setting
{
    const char* name;
    float inputDb, drive, outputDb;
};

const Setting settings[] = {
    { "InitBypass", 0.0f, 0.0f, 0.0f },
    { "Warm", 4.0f, 0.25f, -3.0f },
    { "Destroy", 24.0f, 1.0f, 12.0f }, // the clipper works all the time
};

void apply (BrisvaneProcessor& p, const Setting& s)
{
    ProcessorTest::setParameter (p, ParameterIds::bypass, 0.0f);
    ProcessorTest::apply (p, { s.inputDb, s.drive, s.outputDb });
}

void setLayout (BrisvaneProcessor& p, int numChannels)
{
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    p.setBusesLayout (layout);
}

/** Half a second of music-like input: tones, noise, a burst and digital silence. */
juce::AudioBuffer<float> testInput (int numChannels, int numSamples = 24000)
{
    juce::AudioBuffer<float> b (numChannels, numSamples);
    juce::Random random (1234);

    for (int i = 0; i < numSamples; ++i)
    {
        const bool silent = (i / 4000) % 3 == 2;
        const double t = i / 48000.0;

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const float tone = (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * (110.0 + 50 * ch) * t)
                                        + 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 3150.0 * t));
            b.setSample (ch, i, silent ? 0.0f : tone + 0.1f * (random.nextFloat() - 0.5f));
        }
    }

    return b;
}

/** Returns the size of the next block, given how many samples are left; 0 means an empty block. */
using Cutter = std::function<int (int remaining)>;

/** Runs the whole input through the processor in the blocks the cutter asks for, in place. A
    cutter that returns -1 asks for a block with no channels at all. */
void processCut (BrisvaneProcessor& p, juce::AudioBuffer<float>& audio, const Cutter& cutter)
{
    juce::MidiBuffer midi;
    int start = 0;
    int guard = 0;

    while (start < audio.getNumSamples() && ++guard < 10'000'000)
    {
        const int asked = cutter (audio.getNumSamples() - start);

        if (asked < 0)
        {
            juce::AudioBuffer<float> noChannels;
            p.processBlock (noChannels, midi);
            continue;
        }

        const int n = std::min (asked, audio.getNumSamples() - start);
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, n);
        p.processBlock (block, midi);
        start += n;
    }
}

int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (std::memcmp (a.getReadPointer (ch) + i, b.getReadPointer (ch) + i, sizeof (float)) != 0)
                return i;

    return -1;
}

Cutter fixed (int size)
{
    return [size] (int)
    { return size; };
}

struct CutCase
{
    const char* name;
    std::function<Cutter()> make;
};

const CutCase cuts[] = {
    { "Ones", []
      { return fixed (1); } },
    { "Twos", []
      { return fixed (2); } },
    { "ThirtyOnes", []
      { return fixed (31); } },
    { "SixtyFours", []
      { return fixed (64); } },
    { "FiveTwelves", []
      { return fixed (512); } },
    { "FortyNinetySixes", []
      { return fixed (4096); } },
    { "RandomSizes", []
      {
          auto random = std::make_shared<juce::Random> (77);
          return Cutter ([random] (int)
                         { return 1 + random->nextInt (3000); });
      } },
    { "EmptyBlocksBetween", []
      {
          auto count = std::make_shared<int> (0);
          return Cutter ([count] (int)
                         {
                             const int i = (*count)++;
                             return i % 3 == 0 ? 0 : (i % 3 == 1 ? -1 : 100 + i % 200); });
      } },
    { "LargerThanAnnounced", []
      { return fixed (8192); } }, // prepareToPlay was told 64
};

struct BlockCase
{
    CutCase cut;
    Setting setting;
    int numChannels;
    bool changeAfterPrepare; // the setting arrives after prepareToPlay, so it ramps in
};

std::vector<BlockCase> allBlockCases()
{
    std::vector<BlockCase> cases;

    for (const auto& cut : cuts)
        for (const auto& setting : settings)
            for (int channels : { 1, 2 })
                for (bool change : { false, true })
                    cases.push_back ({ cut, setting, channels, change });

    return cases;
}

class BlockCutting : public ::testing::TestWithParam<BlockCase>
{
protected:
    /** The input through a fresh processor in the given blocks. */
    juce::AudioBuffer<float> run (const Cutter& cutter)
    {
        const auto& c = GetParam();
        BrisvaneProcessor p;
        setLayout (p, c.numChannels);

        if (c.changeAfterPrepare)
        {
            apply (p, settings[0]);
            p.prepareToPlay (48000.0, 64);
            apply (p, c.setting);
        }
        else
        {
            apply (p, c.setting);
            p.prepareToPlay (48000.0, 64);
        }

        auto audio = testInput (c.numChannels);
        processCut (p, audio, cutter);
        return audio;
    }
};

TEST_P (BlockCutting, GivesTheSameBitsAsOneBlock)
{
    const auto whole = run ([] (int remaining)
                            { return remaining; });
    const auto cut = run (GetParam().cut.make());

    EXPECT_EQ (firstDifference (whole, cut), -1);

    for (int ch = 0; ch < cut.getNumChannels(); ++ch)
        for (int i = 0; i < cut.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (cut.getSample (ch, i)));
}

INSTANTIATE_TEST_SUITE_P (Host,
                          BlockCutting,
                          ::testing::ValuesIn (allBlockCases()),
                          [] (const ::testing::TestParamInfo<BlockCase>& i)
                          {
                              return std::string (i.param.cut.name) + "_" + i.param.setting.name + (i.param.numChannels == 1 ? "_Mono" : "_Stereo")
                                     + (i.param.changeAfterPrepare ? "_Ramping" : "_Steady");
                          });

//==============================================================================
struct RateSequence
{
    const char* name;
    std::vector<double> rates; // prepareToPlay at each, with some audio between; the last counts
};

class RepeatedPreparation : public ::testing::TestWithParam<RateSequence>
{
};

TEST_P (RepeatedPreparation, SoundsLikeAFreshProcessorPreparedOnceAtTheLastRate)
{
    const auto& rates = GetParam().rates;
    const auto finalRate = rates.back();

    BrisvaneProcessor used;
    apply (used, settings[1]);

    for (size_t i = 0; i < rates.size(); ++i)
    {
        used.prepareToPlay (rates[i], 512);

        // Audio between the preparations (never released in between), and a change of setting
        // that is still ramping when the next preparation comes.
        auto between = testInput (2, 3000);
        processCut (used, between, fixed (512));
        apply (used, settings[i % 2 == 0 ? 2 : 1]);
        auto more = testInput (2, 100);
        processCut (used, more, fixed (100));
    }

    apply (used, settings[1]);
    used.prepareToPlay (finalRate, 512);

    BrisvaneProcessor fresh;
    apply (fresh, settings[1]);
    fresh.prepareToPlay (finalRate, 512);

    auto a = testInput (2);
    auto b = testInput (2);
    processCut (used, a, fixed (512));
    processCut (fresh, b, fixed (512));
    EXPECT_EQ (firstDifference (a, b), -1);

    // And after a move of every parameter: the ramps of the two run alike (the rate they were
    // made for, their length), and so do the filters.
    EXPECT_EQ (ProcessorTest::probeDifference (used, fresh, finalRate), "");
}

INSTANTIATE_TEST_SUITE_P (Host,
                          RepeatedPreparation,
                          ::testing::Values (RateSequence{ "UpAndDown", { 44100.0, 96000.0, 8000.0, 384000.0, 48000.0 } },
                                             RateSequence{ "SameRateTwice", { 48000.0, 48000.0 } },
                                             RateSequence{ "ExtremesLast44k1", { 384000.0, 8000.0, 192000.0, 22050.0, 44100.0 } },
                                             RateSequence{ "NonsenseRatesBetween", { 48000.0, 0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 96000.0 } }),
                          [] (const ::testing::TestParamInfo<RateSequence>& i)
                          { return std::string (i.param.name); });

TEST (RepeatedPreparation, ARateTheHostCannotMeanIsTakenAs44k1)
{
    for (double rate : { 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        BrisvaneProcessor p, at44100;
        apply (p, settings[1]);
        apply (at44100, settings[1]);
        p.prepareToPlay (rate, 512);
        at44100.prepareToPlay (44100.0, 512);

        auto audio = testInput (2, 4096);
        auto expected = audio;
        processCut (p, audio, fixed (512));
        processCut (at44100, expected, fixed (512));

        for (int i = 0; i < audio.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (audio.getSample (0, i)) && std::isfinite (audio.getSample (1, i))) << rate;

        // It sounds like the processor prepared at 44.1 kHz, its ramps included.
        EXPECT_EQ (firstDifference (audio, expected), -1) << rate;
        EXPECT_EQ (ProcessorTest::probeDifference (p, at44100, 44100.0), "") << rate;
    }
}
} // namespace
