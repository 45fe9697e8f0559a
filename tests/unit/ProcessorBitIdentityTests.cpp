// processBlock against the plain chain (engine/Chain.h): every output bit, both peaks and the
// signal path's state as a final probe hears it, for steady and for automated parameters, stereo
// and mono, at several rates and block sizes. And the engine's denormal scope against JUCE's,
// which the two use.
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

using namespace ProcessorTest;

namespace
{
struct IdentityCase
{
    double sampleRate; // 0: never prepared
    int blockSize;     // 0: irregular sizes, including empty blocks
    int channels;
    bool automate;     // new parameter values every block, bypass now and then
    bool hostileInput; // NaN, infinities and huge values among the audio
    Settings steady;   // the settings when not automated
};

std::string caseName (const testing::TestParamInfo<IdentityCase>& info)
{
    const auto& c = info.param;
    juce::String name;
    name << (c.sampleRate > 0.0 ? juce::String ((int) c.sampleRate) + "Hz" : juce::String ("Unprepared"))
         << "_" << (c.blockSize > 0 ? "Block" + juce::String (c.blockSize) : juce::String ("IrregularBlocks"))
         << (c.channels == 1 ? "_Mono" : "_Stereo")
         << (c.automate ? "_Automated" : "_Steady")
         << (c.hostileInput ? "_HostileInput" : "")
         << "_" << juce::String (info.index);
    return name.toStdString();
}

/** A new value every block: random walks on the parameter grid, stretches of drive 0 and 1,
    jumps to the range ends, and a bypass that switches on for a few blocks at a time. */
class Automation
{
public:
    explicit Automation (int seed)
        : random (seed)
    {
    }

    void step (BrisvaneProcessor& processor)
    {
        inputDb = juce::jlimit (0.0f, 24.0f, inputDb + (float) (random.nextInt (61) - 30) * 0.1f);
        outputDb = juce::jlimit (-20.0f, 12.0f, outputDb + (float) (random.nextInt (41) - 20) * 0.1f);

        switch (random.nextInt (10))
        {
            case 0:
                drive = 0.0f;
                break;
            case 1:
                drive = 1.0f;
                break;
            case 2:
                break; // hold
            default:
                drive = juce::jlimit (0.0f, 1.0f, drive + (float) (random.nextInt (101) - 50) * 0.001f);
                break;
        }

        if (random.nextInt (40) == 0)
            inputDb = random.nextBool() ? 0.0f : 24.0f;

        if (random.nextInt (40) == 0)
            outputDb = random.nextBool() ? -20.0f : 12.0f;

        if (bypassBlocksLeft > 0)
            --bypassBlocksLeft;
        else if (random.nextInt (30) == 0)
            bypassBlocksLeft = 1 + random.nextInt (4);

        apply (processor, { inputDb, drive, outputDb });
        setParameter (processor, ParameterIds::bypass, bypassBlocksLeft > 0 ? 1.0f : 0.0f);
    }

private:
    juce::Random random;
    float inputDb = 6.0f, drive = 0.3f, outputDb = -3.0f;
    int bypassBlocksLeft = 0;
};

class ProcessBlockBitIdentity : public testing::TestWithParam<IdentityCase>
{
};
} // namespace

TEST_P (ProcessBlockBitIdentity, MatchesThePlainChainBitForBit)
{
    const auto& c = GetParam();
    SideBySide engines;
    apply (engines.processor, c.steady);

    if (c.sampleRate > 0.0)
        engines.prepare (c.sampleRate, c.channels);

    Programme programme (1234u + (uint32_t) c.blockSize, c.hostileInput);
    Automation automation (99);
    juce::Random sizes (7);

    const double rate = c.sampleRate > 0.0 ? c.sampleRate : 44100.0;
    const int totalSamples = (int) (rate * 0.35);
    int done = 0;

    for (int block = 0; done < totalSamples; ++block)
    {
        const int size = c.blockSize > 0 ? c.blockSize : (sizes.nextInt (8) == 0 ? 0 : 1 + sizes.nextInt (700));

        if (c.automate)
            automation.step (engines.processor);

        juce::AudioBuffer<float> buffer (c.channels, size);

        if (size > 0)
            fill (programme, buffer);

        // A block whose state differed from the plain chain's would show in the next one, and
        // the last in the probe.
        const auto difference = engines.process (buffer);
        ASSERT_TRUE (difference.isEmpty()) << "block " << block << " at sample " << done << ": " << difference;

        if (block % 3 == 0)
        {
            ASSERT_TRUE (engines.peaksMatch()) << "block " << block;
        }

        done += std::max (size, 1);
    }

    EXPECT_TRUE (engines.peaksMatch());
    EXPECT_EQ (engines.probe(), "");
}

// Settings worth covering when steady: the fresh instance (drive 0), the default drive, heavy
// drive into the clipper, and the loudest corner.
INSTANTIATE_TEST_SUITE_P (
    Steady,
    ProcessBlockBitIdentity,
    testing::Values (IdentityCase{ 44100.0, 512, 2, false, false, { 0.0f, 0.0f, 0.0f } },
                     IdentityCase{ 48000.0, 128, 2, false, false, { 0.0f, 0.15f, 0.0f } },
                     IdentityCase{ 48000.0, 32, 2, false, false, { 12.0f, 0.6f, -6.0f } },
                     IdentityCase{ 96000.0, 512, 2, false, false, { 24.0f, 1.0f, 12.0f } },
                     IdentityCase{ 192000.0, 1, 2, false, false, { 4.0f, 0.25f, -3.0f } },
                     IdentityCase{ 44100.0, 0, 2, false, false, { 8.0f, 0.45f, -6.0f } },
                     IdentityCase{ 48000.0, 100, 1, false, false, { 10.0f, 0.55f, -7.0f } },
                     IdentityCase{ 16000.0, 64, 2, false, false, { 6.0f, 0.35f, -5.0f } },
                     IdentityCase{ 8000.0, 65, 1, false, false, { 0.0f, 0.0f, 12.0f } },
                     IdentityCase{ 0.0, 256, 2, false, false, { 3.0f, 0.2f, -2.0f } }),
    caseName);

INSTANTIATE_TEST_SUITE_P (
    Automated,
    ProcessBlockBitIdentity,
    testing::Values (IdentityCase{ 44100.0, 512, 2, true, false, {} },
                     IdentityCase{ 48000.0, 32, 2, true, false, {} },
                     IdentityCase{ 48000.0, 128, 1, true, false, {} },
                     IdentityCase{ 96000.0, 63, 2, true, false, {} },
                     IdentityCase{ 44100.0, 0, 2, true, false, {} },
                     IdentityCase{ 48000.0, 0, 1, true, false, {} },
                     IdentityCase{ 11025.0, 100, 2, true, false, {} },
                     IdentityCase{ 384000.0, 4096, 2, true, false, {} },
                     IdentityCase{ 0.0, 64, 2, true, false, {} }),
    caseName);

INSTANTIATE_TEST_SUITE_P (
    HostileInput,
    ProcessBlockBitIdentity,
    testing::Values (IdentityCase{ 48000.0, 128, 2, false, true, { 24.0f, 1.0f, 12.0f } },
                     IdentityCase{ 44100.0, 0, 2, true, true, {} },
                     IdentityCase{ 48000.0, 64, 1, true, true, {} }),
    caseName);

//==============================================================================
TEST (DenormalModes, TheEngineScopeSetsWhatJucesScopedNoDenormalsSets)
{
    // The processor runs the chain under juce::ScopedNoDenormals, the engine's tests and the
    // plain chain above under ScopedFlushToZero: the same MXCSR, whatever it was before.
    const unsigned int outside = _mm_getcsr();

    for (const unsigned int found : { outside & ~ScopedFlushToZero::mask, outside | (1u << 15), outside | ScopedFlushToZero::mask })
    {
        _mm_setcsr (found);
        unsigned int underJuce = 0, underEngine = 0;

        {
            juce::ScopedNoDenormals noDenormals;
            underJuce = _mm_getcsr();
        }

        EXPECT_EQ (_mm_getcsr(), found);

        {
            ScopedFlushToZero flushToZero;
            underEngine = _mm_getcsr();
        }

        EXPECT_EQ (_mm_getcsr(), found);
        EXPECT_EQ (underEngine, underJuce);
    }

    _mm_setcsr (outside);
}
