// The chunked chain against the plain one, for every variant the dispatch can choose: every
// output bit, both peaks and the whole state left behind, after every block, over a table of
// rates, block sizes, channel counts, parameter motions and hostile input. Then what both forms
// promise about empty blocks, mono, block cutting and repeated preparation, the chunked chain's
// forms with the C library's tanhf and powf, and the dispatch.
#include "EngineTestSupport.h"
#include "engine/Chain.h"
#include "engine/ChunkedChain.h"
#include "engine/ScopedFlushToZero.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>

using namespace EngineTest;

namespace ChunkedChain
{
// How gtest shows a variant in a failure message.
void PrintTo (const Variant& v, std::ostream* os) { *os << v.name; }
} // namespace ChunkedChain

namespace
{
constexpr double unprepared = 0.0;
constexpr double nonsenseRate = std::numeric_limits<double>::quiet_NaN(); // prepared with NaN

constexpr int irregularBlocks = -1; // 1 to 700 frames, and now and then an empty block
constexpr int aroundTheChunks = -2; // sizes next to multiples of the chunk size, empty ones too

enum class Motion
{
    steady,    // the case's settings throughout
    automated, // new values every block, within the parameters' ranges
    wideRange, // as automated, and down to -100 dB and below, where a gain is silence
    oneAtATime // as automated, but one parameter moves at a time: input, drive, output in turn
};

struct ChainCase
{
    double sampleRate;
    int blockSize; // > 0: every block this size; or irregularBlocks, aroundTheChunks
    int channels;
    Motion motion;
    bool hostileInput;
    ChainParameters settings;  // prepared with these; kept when steady
    bool flushToZero = true;   // as the plug-in runs; false: denormals as they come
    bool prepareAgain = false; // prepared again at other rates every 40 blocks
};

std::string rateName (double rate)
{
    if (rate == unprepared)
        return "Unprepared";

    if (std::isnan (rate))
        return "NaNRate";

    return std::to_string ((int) rate) + "Hz";
}

std::string caseName (const ChainCase& c, size_t index)
{
    std::string name = rateName (c.sampleRate) + "_";
    name += c.blockSize > 0 ? "Block" + std::to_string (c.blockSize) : (c.blockSize == irregularBlocks ? "IrregularBlocks" : "BlocksAroundTheChunks");
    name += c.channels == 1 ? "_Mono" : "_Stereo";
    name += c.motion == Motion::steady ? "_Steady" : (c.motion == Motion::automated ? "_Automated" : (c.motion == Motion::wideRange ? "_WideRange" : "_OneAtATime"));
    name += c.hostileInput ? "_HostileInput" : "";
    name += c.flushToZero ? "" : "_Denormals";
    name += c.prepareAgain ? "_PreparedAgain" : "";
    return name + "_" + std::to_string (index);
}

/** The table. Block sizes at 48 kHz in both channel counts, every rate from 8 kHz to 384 kHz,
    steady settings from the clean to the loudest corner, and the unusual modes. */
std::vector<ChainCase> chainCases()
{
    std::vector<ChainCase> cases;

    for (const int size : { 1, 2, 31, 63, 64, 65, 512, 4096, irregularBlocks, aroundTheChunks })
        for (const int channels : { 1, 2 })
            cases.push_back ({ 48000.0, size, channels, Motion::automated, true, { 6.0f, 0.3f, -3.0f } });

    for (const double rate : { 8000.0, 11025.0, 16000.0, 22050.0, 32000.0, 44100.0, 88200.0, 96000.0, 176400.0, 192000.0, 352800.0, 384000.0 })
        cases.push_back ({ rate, irregularBlocks, 2, Motion::automated, true, { 6.0f, 0.3f, -3.0f } });

    for (const double rate : { 8000.0, 44100.0, 384000.0 })
        cases.push_back ({ rate, aroundTheChunks, 1, Motion::automated, false, { 0.0f, 0.0f, 0.0f } });

    // Steady: the fresh instance (drive 0), the default drive, heavy drive into the clipper, the
    // loudest corner, no drive at full level.
    for (const ChainParameters& settings : { ChainParameters{ 0.0f, 0.0f, 0.0f },
                                             ChainParameters{ 0.0f, 0.15f, 0.0f },
                                             ChainParameters{ 12.0f, 0.6f, -6.0f },
                                             ChainParameters{ 24.0f, 1.0f, 12.0f },
                                             ChainParameters{ 24.0f, 0.0f, 12.0f } })
    {
        cases.push_back ({ 44100.0, 512, 2, Motion::steady, false, settings });
        cases.push_back ({ 96000.0, irregularBlocks, 1, Motion::steady, true, settings });
    }

    cases.push_back ({ unprepared, 256, 2, Motion::automated, false, { 3.0f, 0.2f, -2.0f } });
    cases.push_back ({ unprepared, irregularBlocks, 1, Motion::steady, true, { 3.0f, 0.2f, -2.0f } });
    cases.push_back ({ nonsenseRate, 64, 2, Motion::automated, true, { 3.0f, 0.2f, -2.0f } });

    cases.push_back ({ 48000.0, irregularBlocks, 2, Motion::wideRange, true, { 6.0f, 0.3f, -3.0f } });
    cases.push_back ({ 44100.0, 65, 1, Motion::wideRange, false, { 0.0f, 0.0f, 0.0f } });

    cases.push_back ({ 48000.0, irregularBlocks, 2, Motion::oneAtATime, true, { 6.0f, 0.3f, -3.0f } });
    cases.push_back ({ 44100.0, 512, 1, Motion::oneAtATime, false, { 12.0f, 0.6f, -6.0f } });

    cases.push_back ({ 48000.0, irregularBlocks, 2, Motion::automated, true, { 6.0f, 0.3f, -3.0f }, false });
    cases.push_back ({ 44100.0, 64, 1, Motion::steady, false, { 12.0f, 0.6f, -6.0f }, false });

    cases.push_back ({ 48000.0, irregularBlocks, 2, Motion::automated, true, { 6.0f, 0.3f, -3.0f }, true, true });
    cases.push_back ({ 44100.0, 31, 1, Motion::automated, false, { 6.0f, 0.3f, -3.0f }, true, true });

    return cases;
}

/** Block sizes for a case, one after another. */
class BlockSizes
{
public:
    BlockSizes (int pattern, uint32_t seed)
        : kind (pattern)
        , random (seed)
    {
    }

    size_t next()
    {
        if (kind > 0)
            return (size_t) kind;

        if (kind == irregularBlocks)
            return random.nextInt (8) == 0 ? 0 : (size_t) (1 + random.nextInt (700));

        static constexpr size_t sizes[] = { 0, 1, 2, 63, 64, 65, 127, 128, 129, 191, 192, 193 };
        return sizes[random.nextInt ((int) (sizeof (sizes) / sizeof (sizes[0])))];
    }

private:
    int kind;
    Random random;
};

/** New parameter values for every block: random walks on the parameters' grids, stretches of
    drive 0 and 1, jumps to the range ends, and runs of blocks with nothing changed (so the ramps
    come to rest). Wide range adds input and output gains at, around and below -100 dB. */
class Automation
{
public:
    Automation (Motion m, ChainParameters start, uint32_t seed)
        : motion (m)
        , p (start)
        , random (seed)
    {
    }

    ChainParameters next()
    {
        if (motion == Motion::steady)
            return p;

        if (holdBlocks > 0)
        {
            --holdBlocks;
            return p;
        }

        if (random.nextInt (25) == 0)
            holdBlocks = 1 + random.nextInt (60);

        if (motion == Motion::oneAtATime)
        {
            // A change every sixth block (longer than a ramp, in the blocks of these cases), so
            // each ramp has come to rest before the next one moves.
            if (turn++ % 6 != 0)
                return p;

            const int which = (turn / 6) % 3;
            const float step = (float) (random.nextInt (61) - 30) * 0.1f;

            if (which == 0)
                p.inputDb = std::clamp (p.inputDb + step, 0.0f, 24.0f);
            else if (which == 1)
                p.drive = std::clamp (p.drive + step * 0.01f, 0.0f, 1.0f);
            else
                p.outputDb = std::clamp (p.outputDb + step, -20.0f, 12.0f);

            return p;
        }

        p.inputDb = std::clamp (p.inputDb + (float) (random.nextInt (61) - 30) * 0.1f, 0.0f, 24.0f);
        p.outputDb = std::clamp (p.outputDb + (float) (random.nextInt (41) - 20) * 0.1f, -20.0f, 12.0f);

        switch (random.nextInt (10))
        {
            case 0:
                p.drive = 0.0f;
                break;
            case 1:
                p.drive = 1.0f;
                break;
            case 2:
                break; // hold
            default:
                p.drive = std::clamp (p.drive + (float) (random.nextInt (101) - 50) * 0.001f, 0.0f, 1.0f);
                break;
        }

        if (random.nextInt (40) == 0)
            p.inputDb = random.nextBool() ? 0.0f : 24.0f;

        if (random.nextInt (40) == 0)
            p.outputDb = random.nextBool() ? -20.0f : 12.0f;

        if (motion == Motion::wideRange && random.nextInt (6) == 0)
        {
            static constexpr float gains[] = { -100.0f, -100.1f, -99.9f, -150.0f, -60.0f, -1000.0f };
            const float g = gains[random.nextInt (6)];

            if (random.nextBool())
                p.inputDb = g;
            else
                p.outputDb = g;
        }

        return p;
    }

private:
    Motion motion;
    ChainParameters p;
    Random random;
    int holdBlocks = 0;
    int turn = 0;
};

bool finiteAndWithinOne (const std::vector<float>& samples)
{
    return std::all_of (samples.begin(), samples.end(), [] (float x)
                        { return std::isfinite (x) && std::abs (x) <= 1.0f; });
}

std::vector<ChunkedChain::Variant> allVariants()
{
    const auto list = ChunkedChain::variants();
    return { list.begin(), list.end() };
}

#define SKIP_IF_THE_CPU_LACKS(variant) \
    if (! (variant).isSupported())     \
    GTEST_SKIP() << "this CPU lacks the instructions of the \"" << (variant).name << "\" variant"

//==============================================================================
class ChunkedChainAgainstPlainChain : public testing::TestWithParam<std::tuple<ChainCase, ChunkedChain::Variant>>
{
};
} // namespace

TEST_P (ChunkedChainAgainstPlainChain, GivesTheSameBitsPeaksAndStateAfterEveryBlock)
{
    const auto& [c, variant] = GetParam();
    SKIP_IF_THE_CPU_LACKS (variant);

    std::optional<ScopedFlushToZero> flushToZero;

    if (c.flushToZero)
        flushToZero.emplace();

    ChainState plain, chunked;

    if (c.sampleRate != unprepared)
    {
        plain.prepare (c.sampleRate, c.settings);
        chunked.prepare (c.sampleRate, c.settings);
    }

    ASSERT_EQ (stateDifference (plain, chunked), "");

    Programme programme (1234u + (uint32_t) c.blockSize, c.hostileInput);
    Automation automation (c.motion, c.settings, 99u);
    BlockSizes sizes (c.blockSize, 7u);
    const double rates[] = { 44100.0, 96000.0, 8000.0, 384000.0, 48000.0 };

    // A quarter of a second, and at least a dozen blocks; a second where one parameter moves
    // at a time, for a few turns of each.
    const double seconds = c.motion == Motion::oneAtATime ? 1.0 : 0.25;
    const size_t totalFrames = std::max ((size_t) (ChainState::usableSampleRate (c.sampleRate) * seconds), (size_t) (12 * std::max (c.blockSize, 0)));
    size_t done = 0;

    for (int block = 0; done < totalFrames; ++block)
    {
        const ChainParameters parameters = automation.next();

        if (c.prepareAgain && block % 40 == 39)
        {
            const double rate = rates[(block / 40) % 5];
            plain.prepare (rate, parameters);
            chunked.prepare (rate, parameters);
        }

        StereoBuffer viaPlain (sizes.next(), c.channels);
        programme.fill (viaPlain.left, viaPlain.right);
        StereoBuffer viaChunks = viaPlain;

        const BlockPeaks plainPeaks = Chain::process (plain, parameters, viaPlain.leftData(), viaPlain.rightData(), viaPlain.numFrames());
        const BlockPeaks chunkedPeaks = variant.process (chunked, parameters, viaChunks.leftData(), viaChunks.rightData(), viaChunks.numFrames());

        const auto where = "block " + std::to_string (block) + " (" + std::to_string (viaPlain.numFrames()) + " frames) after " + std::to_string (done) + " frames";
        ASSERT_EQ (firstDifference (viaPlain.left, viaChunks.left), -1) << "channel 0, " << where;
        ASSERT_EQ (firstDifference (viaPlain.right, viaChunks.right), -1) << "channel 1, " << where;
        ASSERT_TRUE (samePeaks (plainPeaks, chunkedPeaks)) << where << ": " << describe (plainPeaks) << " against " << describe (chunkedPeaks);
        ASSERT_EQ (stateDifference (plain, chunked), "") << where;
        ASSERT_TRUE (finiteAndWithinOne (viaPlain.left) && finiteAndWithinOne (viaPlain.right)) << where;

        done += std::max (viaPlain.numFrames(), (size_t) 1);
    }
}

INSTANTIATE_TEST_SUITE_P (Table,
                          ChunkedChainAgainstPlainChain,
                          testing::Combine (testing::ValuesIn (chainCases()), testing::ValuesIn (allVariants())),
                          [] (const testing::TestParamInfo<std::tuple<ChainCase, ChunkedChain::Variant>>& i)
                          { return caseName (std::get<0> (i.param), i.index / ChunkedChain::variants().count) + "_" + std::get<1> (i.param).name; });

//==============================================================================
/** Each form of the chain by name: the plain one, and every variant of the chunked one. */
struct Form
{
    std::string name;
    ChunkedChain::BlockFunction process;
    bool (*isSupported)() noexcept;
};

std::vector<Form> allForms()
{
    std::vector<Form> forms{ { "Plain", &Chain::process, []() noexcept
                               { return true; } } };

    for (const auto& v : ChunkedChain::variants())
        forms.push_back ({ std::string ("Chunked_") + v.name, v.process, v.isSupported });

    return forms;
}

void PrintTo (const Form& f, std::ostream* os) { *os << f.name; }

class EveryForm : public testing::TestWithParam<Form>
{
protected:
    void SetUp() override
    {
        SKIP_IF_THE_CPU_LACKS (GetParam());
    }

    static ChainState warmState (int channels)
    {
        ScopedFlushToZero flushToZero;
        ChainState s;
        s.prepare (48000.0, { 6.0f, 0.3f, -3.0f });
        Programme programme (3u);
        StereoBuffer warmUp (1000, channels);
        programme.fill (warmUp.left, warmUp.right);
        Chain::process (s, { 9.0f, 0.5f, -2.0f }, warmUp.leftData(), warmUp.rightData(), warmUp.numFrames()); // now ramping
        return s;
    }
};

TEST_P (EveryForm, AnEmptyBlockChangesNothingNotEvenTheTargets)
{
    ScopedFlushToZero flushToZero;
    ChainState s = warmState (2);
    const ChainState before = s;
    float sample = 0.5f;

    const BlockPeaks peaks = GetParam().process (s, { 24.0f, 1.0f, 12.0f }, &sample, &sample, 0);

    EXPECT_EQ (stateDifference (s, before), "");
    EXPECT_TRUE (samePeaks (peaks, BlockPeaks{}));
    EXPECT_EQ (sample, 0.5f);
}

TEST_P (EveryForm, MonoProcessesChannelZeroOnlyAndLeavesTheSecondChannelStateAlone)
{
    ScopedFlushToZero flushToZero;
    ChainState mono = warmState (2), stereo = mono;
    Programme programme (21u);

    for (int block = 0; block < 20; ++block)
    {
        StereoBuffer two (200, 2);
        programme.fill (two.left, two.right);
        StereoBuffer one (200, 1);
        one.left = two.left;

        const BlockPeaks monoPeaks = GetParam().process (mono, { 8.0f, 0.45f, -6.0f }, one.leftData(), nullptr, 200);
        Chain::process (stereo, { 8.0f, 0.45f, -6.0f }, two.leftData(), two.rightData(), 200);

        // Channel 0 is what the stereo chain makes of it, and only it feeds the peaks.
        ASSERT_EQ (firstDifference (one.left, two.left), -1) << "block " << block;
        ASSERT_TRUE (sameChannel (mono.tone[0], stereo.tone[0])) << "block " << block;
        float largestOut = 0.0f;

        for (const float x : one.left)
            largestOut = std::max (largestOut, std::abs (x));

        ASSERT_EQ (monoPeaks.output, largestOut) << "block " << block;
    }

    EXPECT_TRUE (sameChannel (mono.tone[1], warmState (2).tone[1]));
}

TEST_P (EveryForm, APeakIsTheLargestMagnitudeOverBothChannels)
{
    ScopedFlushToZero flushToZero;
    ChainState s;
    s.prepare (48000.0, { 0.0f, 0.0f, 0.0f });
    StereoBuffer b (64, 2);
    std::fill (b.left.begin(), b.left.end(), 0.0f);
    std::fill (b.right.begin(), b.right.end(), 0.0f);
    b.left[10] = -0.25f;
    b.right[40] = 0.75f;

    const BlockPeaks peaks = GetParam().process (s, { 0.0f, 0.0f, 0.0f }, b.leftData(), b.rightData(), 64);

    // Input gain 0 dB: the input peak is the largest input magnitude itself.
    EXPECT_EQ (peaks.input, 0.75f);
    float largestOut = 0.0f;

    for (size_t i = 0; i < 64; ++i)
        largestOut = std::max ({ largestOut, std::abs (b.left[i]), std::abs (b.right[i]) });

    EXPECT_EQ (peaks.output, largestOut);
}

INSTANTIATE_TEST_SUITE_P (Forms, EveryForm, testing::ValuesIn (allForms()), [] (const testing::TestParamInfo<Form>& i)
                          { return i.param.name; });

//==============================================================================
// How the host cuts the stream does not change the sound (the engine's side of the processor's
// BlockCutting tests): the same input in any blocks gives the same bits as in one block.
namespace
{
struct CutCase
{
    const char* name;
    int pattern; // as ChainCase::blockSize
};

const CutCase cuts[] = { { "Ones", 1 }, { "Twos", 2 }, { "ThirtyOnes", 31 }, { "SixtyFours", 64 }, { "SixtyFives", 65 }, { "FiveTwelves", 512 }, { "FortyNinetySixes", 4096 }, { "IrregularWithEmptyBlocks", irregularBlocks }, { "AroundTheChunks", aroundTheChunks } };

struct BlockCutCase
{
    CutCase cut;
    int channels;
    bool ramping; // the settings change after preparation, so they ramp in
    Form form;
};

std::vector<BlockCutCase> blockCutCases()
{
    std::vector<BlockCutCase> cases;

    for (const auto& form : allForms())
        for (const auto& cut : cuts)
            for (const int channels : { 1, 2 })
                for (const bool ramping : { false, true })
                    cases.push_back ({ cut, channels, ramping, form });

    return cases;
}

class BlockCutting : public testing::TestWithParam<BlockCutCase>
{
protected:
    /** Half a second at 48 kHz through a fresh state, in the blocks the pattern asks for. */
    StereoBuffer run (int pattern)
    {
        const auto& c = GetParam();
        const ChainParameters destroy{ 24.0f, 1.0f, 12.0f }, init{ 0.0f, 0.0f, 0.0f };
        ChainState s;
        s.prepare (48000.0, c.ramping ? init : destroy);

        StereoBuffer audio (24000, c.channels);
        Programme (1234u).fill (audio.left, audio.right);
        BlockSizes sizes (pattern, 77u);

        for (size_t start = 0; start < audio.numFrames();)
        {
            const size_t n = pattern == 0 ? audio.numFrames() : std::min (sizes.next(), audio.numFrames() - start);
            c.form.process (s, destroy, audio.leftData() + start, c.channels > 1 ? audio.rightData() + start : nullptr, n);
            start += n;
        }

        return audio;
    }
};
} // namespace

TEST_P (BlockCutting, GivesTheSameBitsAsOneBlock)
{
    SKIP_IF_THE_CPU_LACKS (GetParam().form);
    ScopedFlushToZero flushToZero;

    const auto whole = run (0);
    const auto cut = run (GetParam().cut.pattern);

    EXPECT_EQ (firstDifference (whole.left, cut.left), -1);
    EXPECT_EQ (firstDifference (whole.right, cut.right), -1);
    EXPECT_TRUE (finiteAndWithinOne (cut.left) && finiteAndWithinOne (cut.right));
}

INSTANTIATE_TEST_SUITE_P (Engine, BlockCutting, testing::ValuesIn (blockCutCases()), [] (const testing::TestParamInfo<BlockCutCase>& i)
                          { return std::string (i.param.cut.name) + (i.param.channels == 1 ? "_Mono" : "_Stereo") + (i.param.ramping ? "_Ramping" : "_Steady") + "_" + i.param.form.name; });

//==============================================================================
// A state prepared again and again at changing rates, with audio and ramps in flight between,
// is a fresh state prepared once at the last rate (the engine's side of RepeatedPreparation).
namespace
{
struct RateSequence
{
    const char* name;
    std::vector<double> rates;
};

const RateSequence rateSequences[] = {
    { "UpAndDown", { 44100.0, 96000.0, 8000.0, 384000.0, 48000.0 } },
    { "SameRateTwice", { 48000.0, 48000.0 } },
    { "ExtremesLast44k1", { 384000.0, 8000.0, 192000.0, 22050.0, 44100.0 } },
    { "NonsenseRatesBetween", { 48000.0, 0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 96000.0 } },
};

class RepeatedPreparation : public testing::TestWithParam<std::tuple<RateSequence, Form>>
{
};
} // namespace

TEST_P (RepeatedPreparation, LeavesTheStateOfAFreshOnePreparedOnceAtTheLastRate)
{
    const auto& [sequence, form] = GetParam();
    SKIP_IF_THE_CPU_LACKS (form);
    ScopedFlushToZero flushToZero;
    const ChainParameters warm{ 4.0f, 0.25f, -3.0f }, destroy{ 24.0f, 1.0f, 12.0f };

    ChainState used;
    Programme programme (5u);

    for (size_t i = 0; i < sequence.rates.size(); ++i)
    {
        used.prepare (sequence.rates[i], warm);

        // Audio between the preparations, and a change of setting still ramping at the next one.
        StereoBuffer between (3000, 2);
        programme.fill (between.left, between.right);
        form.process (used, warm, between.leftData(), between.rightData(), 3000);
        StereoBuffer more (100, 2);
        programme.fill (more.left, more.right);
        form.process (used, i % 2 == 0 ? destroy : warm, more.leftData(), more.rightData(), 100);
    }

    used.prepare (sequence.rates.back(), warm);

    ChainState fresh;
    fresh.prepare (sequence.rates.back(), warm);
    EXPECT_EQ (stateDifference (used, fresh), "");

    StereoBuffer a (4096, 2);
    programme.fill (a.left, a.right);
    StereoBuffer b = a;
    form.process (used, warm, a.leftData(), a.rightData(), 4096);
    form.process (fresh, warm, b.leftData(), b.rightData(), 4096);
    EXPECT_EQ (firstDifference (a.left, b.left), -1);
    EXPECT_EQ (firstDifference (a.right, b.right), -1);
}

INSTANTIATE_TEST_SUITE_P (Engine,
                          RepeatedPreparation,
                          testing::Combine (testing::ValuesIn (rateSequences), testing::ValuesIn (allForms())),
                          [] (const testing::TestParamInfo<std::tuple<RateSequence, Form>>& i)
                          { return std::string (std::get<0> (i.param).name) + "_" + std::get<1> (i.param).name; });

//==============================================================================
// The chain's forms with the C library's tanhf, powf or both, which run where a guard finds
// another C library: the same bits as the plain chain, in every variant, steady and automated,
// stereo and mono, hostile input.
namespace
{
struct LibmForm
{
    const char* name;
    ChunkedChain::BlockFunction ChunkedChain::Variant::*process;
};

const LibmForm libmForms[] = {
    { "LibmTanh", &ChunkedChain::Variant::processWithLibmTanh },
    { "LibmPow", &ChunkedChain::Variant::processWithLibmPow },
    { "LibmTanhAndPow", &ChunkedChain::Variant::processWithLibmTanhAndPow },
};

class ChunkedChainWithLibmFunctions : public testing::TestWithParam<std::tuple<LibmForm, ChunkedChain::Variant>>
{
};
} // namespace

TEST_P (ChunkedChainWithLibmFunctions, GivesThePlainChainsBits)
{
    const auto& [form, variant] = GetParam();
    SKIP_IF_THE_CPU_LACKS (variant);
    ScopedFlushToZero flushToZero;

    for (const int channels : { 1, 2 })
    {
        for (const bool automated : { false, true })
        {
            const ChainParameters settings{ 18.0f, 0.8f, 6.0f };
            ChainState plain, chunked;
            plain.prepare (48000.0, settings);
            chunked.prepare (48000.0, settings);
            Programme programme (77u, true);
            Random random (5u);

            for (int block = 0; block < 60; ++block)
            {
                ChainParameters p = settings;

                if (automated)
                    p = { random.nextFloat() * 24.0f, random.nextFloat(), random.nextFloat() * 32.0f - 20.0f };

                StereoBuffer viaPlain ((size_t) (1 + random.nextInt (700)), channels);
                programme.fill (viaPlain.left, viaPlain.right);
                StereoBuffer viaChunks = viaPlain;

                const BlockPeaks a = Chain::process (plain, p, viaPlain.leftData(), viaPlain.rightData(), viaPlain.numFrames());
                const BlockPeaks b = (variant.*form.process) (chunked, p, viaChunks.leftData(), viaChunks.rightData(), viaChunks.numFrames());

                const auto where = std::string (channels == 1 ? "mono" : "stereo") + (automated ? " automated" : " steady") + ", block " + std::to_string (block);
                ASSERT_EQ (firstDifference (viaPlain.left, viaChunks.left), -1) << where;
                ASSERT_EQ (firstDifference (viaPlain.right, viaChunks.right), -1) << where;
                ASSERT_TRUE (samePeaks (a, b)) << where;
                ASSERT_EQ (stateDifference (plain, chunked), "") << where;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P (EveryForm,
                          ChunkedChainWithLibmFunctions,
                          testing::Combine (testing::ValuesIn (libmForms), testing::ValuesIn (allVariants())),
                          [] (const testing::TestParamInfo<std::tuple<LibmForm, ChunkedChain::Variant>>& i)
                          { return std::string (std::get<0> (i.param).name) + "_" + std::get<1> (i.param).name; });

//==============================================================================
TEST (ChunkedChainDispatch, ListsTheBaselineFirstAndEveryVariantOnce)
{
    const auto list = ChunkedChain::variants();
    ASSERT_GE (list.count, 2u);
    EXPECT_STREQ (list.begin()->name, "baseline");
    EXPECT_TRUE (list.begin()->isSupported()) << "the baseline runs on any x86-64";

    std::set<std::string> names;

    for (const auto& v : list)
        EXPECT_TRUE (names.insert (v.name).second) << v.name;
}

TEST (ChunkedChainDispatch, RunsTheLastVariantThatTheCpuSupports)
{
    const ChunkedChain::Variant* expected = nullptr;

    for (const auto& v : ChunkedChain::variants())
        if (v.isSupported())
            expected = &v;

    ASSERT_NE (expected, nullptr);
    EXPECT_EQ (&ChunkedChain::selectedVariant(), expected) << "selected " << ChunkedChain::selectedVariant().name << ", expected " << expected->name;
    std::cout << "[          ] this CPU runs the \"" << ChunkedChain::selectedVariant().name << "\" variant\n";
}

TEST (ChunkedChainDispatch, ProcessGivesWhatTheSelectedVariantGives)
{
    ScopedFlushToZero flushToZero;
    ChainState a, b;
    a.prepare (44100.0, { 6.0f, 0.4f, -2.0f });
    b = a;
    StereoBuffer x (3000, 2);
    Programme (9u, true).fill (x.left, x.right);
    StereoBuffer y = x;

    const BlockPeaks viaDispatch = ChunkedChain::process (a, { 12.0f, 0.8f, 3.0f }, x.leftData(), x.rightData(), 3000);
    const BlockPeaks viaVariant = ChunkedChain::selectedVariant().process (b, { 12.0f, 0.8f, 3.0f }, y.leftData(), y.rightData(), 3000);

    EXPECT_EQ (firstDifference (x.left, y.left), -1);
    EXPECT_EQ (firstDifference (x.right, y.right), -1);
    EXPECT_TRUE (samePeaks (viaDispatch, viaVariant));
    EXPECT_EQ (stateDifference (a, b), "");
}
