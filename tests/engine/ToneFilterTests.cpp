// The fixed filters: the design against the cookbook formulas and the designed response points,
// the shelf pairs as exact inverses, stability at every sample rate, the sections' arithmetic,
// and the DC blocker.
#include "EngineTestSupport.h"
#include "engine/ToneFilters.h"

#include <gtest/gtest.h>

#include <complex>
#include <vector>

/** The Audio EQ Cookbook's formulas, written out here on their own (from the cookbook, not from
    ToneDesign), as the expected coefficients: b0, b1, b2, a1 and a2, each divided by a0. */
namespace Cookbook
{
// Checks the filter designs from several independent sides: their coefficients against formulas
// restated here, their frequency response and pole positions computed from those coefficients, and
// their behaviour when samples are run through them. Helpers design a fresh ToneChannel for a
// sample rate, and the tests then pick single stages from it or chain them. The sections carry
// memories from sample to sample, so each measurement needs its own copy or channel. The last
// tests restate the update equations of Biquad and DcBlocker and compare outputs and memories by
// their bits.
struct Section
{
    // The functions below return these by position, so the field order must match their braces.
    double b0, b1, b2, a1, a2;
};

/** For a normalised frequency w0 (radians). */
Section highPass (double w0, double alphaDivisor)
{
    const double cs = std::cos (w0);
    // The divisor stands for 2Q, so 1.414 means a Q of about 0.707.
    const double alpha = std::sin (w0) / alphaDivisor;
    const double a0 = 1.0 + alpha;

    // The grouping of each term matters: expectSameCoefficients compares doubles exactly, and an
    // algebraically equal rearrangement may round differently.
    return { ((1.0 + cs) / 2.0) / a0,
             (-(1.0 + cs)) / a0,
             ((1.0 + cs) / 2.0) / a0,
             (-2.0 * cs) / a0,
             (1.0 - alpha) / a0 };
}

Section lowShelf (double w0, double alphaDivisor, double A)
{
    const double cs = std::cos (w0);
    const double alpha = std::sin (w0) / alphaDivisor;
    // A is the square root of the shelf's linear gain, 10^(dB / 40), so +3 dB is 1.1885. The gain
    // on the shelf itself comes out as A squared.
    const double k = 2.0 * std::sqrt (A) * alpha;
    const double a0 = (A + 1.0) + (A - 1.0) * cs + k;

    return { (A * ((A + 1.0) - (A - 1.0) * cs + k)) / a0,
             (2.0 * A * ((A - 1.0) - (A + 1.0) * cs)) / a0,
             (A * ((A + 1.0) - (A - 1.0) * cs - k)) / a0,
             (-2.0 * ((A - 1.0) + (A + 1.0) * cs)) / a0,
             ((A + 1.0) + (A - 1.0) * cs - k) / a0 };
}

Section highShelf (double w0, double alphaDivisor, double A)
{
    const double cs = std::cos (w0);
    const double alpha = std::sin (w0) / alphaDivisor;
    const double k = 2.0 * std::sqrt (A) * alpha;
    // Differs from the low shelf in the sign of the cosine terms, which moves the boosted or cut
    // end from 0 Hz to Nyquist.
    const double a0 = (A + 1.0) - (A - 1.0) * cs + k;

    return { (A * ((A + 1.0) + (A - 1.0) * cs + k)) / a0,
             (-2.0 * A * ((A - 1.0) + (A + 1.0) * cs)) / a0,
             (A * ((A + 1.0) + (A - 1.0) * cs - k)) / a0,
             (2.0 * ((A - 1.0) - (A + 1.0) * cs)) / a0,
             ((A + 1.0) - (A - 1.0) * cs - k) / a0 };
}
} // namespace Cookbook

namespace
{
constexpr double pi = 3.141592653589793;

/** |H(e^jw)| in dB, from the coefficients. */
double responseDb (const Biquad& f, double frequency, double sampleRate)
{
    // One sample of delay at this frequency. At 0 Hz it is 1 and at half the sample rate it is -1,
    // so the end points of the shelves can be evaluated directly.
    const std::complex<double> zInv = std::polar (1.0, -2.0 * pi * frequency / sampleRate);
    const auto numerator = f.b0 + f.b1 * zInv + f.b2 * zInv * zInv;
    // The leading 1 is a0 after normalisation. a1 and a2 are added here and therefore subtracted
    // in the filter's recursion.
    const auto denominator = 1.0 + f.a1 * zInv + f.a2 * zInv * zInv;
    return 20.0 * std::log10 (std::abs (numerator / denominator));
}

/** The largest pole radius of 1 + a1 z^-1 + a2 z^-2. */
double poleRadius (const Biquad& f)
{
    // The complex type is needed because the term under the root is negative for a conjugate pole
    // pair. A filter is stable when the radius stays below 1.
    const std::complex<double> root = std::sqrt (std::complex<double> (f.a1 * f.a1 - 4.0 * f.a2));
    return std::max (std::abs ((-f.a1 + root) / 2.0), std::abs ((-f.a1 - root) / 2.0));
}

/** Steady-state gain of a sine through the filter, in dB: settle for a second, then correlate
    over a whole number of cycles. */
double measuredSineGainDb (Biquad filter, double frequency, double sampleRate)
{
    const double w = 2.0 * pi * frequency / sampleRate;
    // One second of samples, discarded so that the start-up transient does not enter the sums. The
    // filter is passed by value, so its memories change only in this copy.
    const int settle = (int) sampleRate;
    const int cycles = 20;
    // Rounded to whole samples: 20 cycles of 25 Hz at 48 kHz take 38400, those of 1 kHz take 960.
    const int measure = (int) std::lround (cycles * sampleRate / frequency);
    double sinSum = 0.0, cosSum = 0.0;

    for (int n = 0; n < settle + measure; ++n)
    {
        const float y = filter.process ((float) std::sin (w * n));

        if (n >= settle)
        {
            // Sine and cosine together catch the amplitude whatever phase shift the filter adds;
            // one of them alone would read low.
            sinSum += y * std::sin (w * n);
            cosSum += y * std::cos (w * n);
        }
    }

    // A squared sine averages 1/2 over whole cycles, hence the factor of 2.
    const double amplitude = 2.0 * std::sqrt (sinSum * sinSum + cosSum * cosSum) / measure;
    return 20.0 * std::log10 (amplitude);
}

ToneChannel designedChannel (double sampleRate)
{
    ToneChannel c;
    ToneDesign::designChannel (c, sampleRate);
    return c;
}

void expectSameCoefficients (const Biquad& actual, const Cookbook::Section& expected, const char* what, double rate)
{
    SCOPED_TRACE (std::string (what) + " at " + std::to_string (rate) + " Hz");
    // Exact equality, not closeness: the design must use the same operations in the same order as
    // the formulas above.
    EXPECT_EQ (actual.b0, expected.b0);
    EXPECT_EQ (actual.b1, expected.b1);
    EXPECT_EQ (actual.b2, expected.b2);
    EXPECT_EQ (actual.a1, expected.a1);
    EXPECT_EQ (actual.a2, expected.a2);
}

const std::vector<double>& ratesFrom8kTo384k()
{
    static const std::vector<double> rates = []
    {
        std::vector<double> r{ 8000.0, 11025.0, 12000.0, 16000.0, 17777.0, 17778.0, 22050.0, 24000.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 352800.0, 384000.0 };

        // Adds a geometric series to the listed rates, 7 % apart and cut to whole hertz, so the
        // checks do not rest on the common rates alone.
        for (double rate = 8000.0; rate <= 384000.0; rate *= 1.07)
            r.push_back (std::floor (rate));

        return r;
    }();
    return rates;
}
} // namespace

//==============================================================================
TEST (ToneFilterDesign, HighPassIsThreeDecibelsDownAt25HzAndFlatAt1kHz)
{
    const auto c = designedChannel (48000.0);
    EXPECT_NEAR (measuredSineGainDb (c.highPass, 25.0, 48000.0), -3.01, 0.01);
    EXPECT_NEAR (measuredSineGainDb (c.highPass, 1000.0, 48000.0), 0.0, 0.001);
}

struct ResponsePoint
{
    const char* stage;
    // A pointer to member lets one table choose the stage, so a single test body serves them all.
    Biquad ToneChannel::*filter;
    double frequency;
    double expectedDb;
    double toleranceDb;
};

class ToneFilterResponse : public testing::TestWithParam<ResponsePoint>
{
};

TEST_P (ToneFilterResponse, HasTheDesignedGainAtTheKeyFrequencies)
{
    const auto& p = GetParam();
    const auto c = designedChannel (48000.0);
    EXPECT_NEAR (responseDb (c.*(p.filter), p.frequency, 48000.0), p.expectedDb, p.toleranceDb) << p.stage << " at " << p.frequency << " Hz";
}

// Shelves: the full gain at one end, half of it (in dB) at f0, nothing at the other end.
INSTANTIATE_TEST_SUITE_P (
    At48kHz,
    ToneFilterResponse,
    testing::Values (ResponsePoint{ "highPass", &ToneChannel::highPass, 25.0, -3.0116, 0.001 },
                     ResponsePoint{ "highPass", &ToneChannel::highPass, 5.0, -28.0, 0.1 },
                     ResponsePoint{ "preLowShelf", &ToneChannel::preLowShelf, 0.0, 3.0, 1.0e-9 },
                     ResponsePoint{ "preLowShelf", &ToneChannel::preLowShelf, 120.0, 1.5, 1.0e-6 },
                     ResponsePoint{ "preLowShelf", &ToneChannel::preLowShelf, 24000.0, 0.0, 1.0e-6 },
                     ResponsePoint{ "preHighShelf", &ToneChannel::preHighShelf, 0.0, 0.0, 1.0e-9 },
                     ResponsePoint{ "preHighShelf", &ToneChannel::preHighShelf, 8000.0, -1.0, 1.0e-6 },
                     ResponsePoint{ "preHighShelf", &ToneChannel::preHighShelf, 24000.0, -2.0, 1.0e-6 },
                     ResponsePoint{ "postLowShelf", &ToneChannel::postLowShelf, 0.0, -3.0, 1.0e-9 },
                     ResponsePoint{ "postLowShelf", &ToneChannel::postLowShelf, 120.0, -1.5, 1.0e-6 },
                     ResponsePoint{ "postHighShelf", &ToneChannel::postHighShelf, 8000.0, 1.0, 1.0e-6 },
                     ResponsePoint{ "postHighShelf", &ToneChannel::postHighShelf, 24000.0, 2.0, 1.0e-6 }));

//==============================================================================
class ToneFilterAtRate : public testing::TestWithParam<double>
{
};

TEST_P (ToneFilterAtRate, ShelfPairsReturnTheSignalUnchangedToWithinRounding)
{
    const double rate = GetParam();
    // Three separate channels, so the low pair, the high pair and the full chain do not disturb
    // each other's memories.
    auto lows = designedChannel (rate), highs = designedChannel (rate), all = designedChannel (rate);
    EngineTest::Random random (5);
    double worstLow = 0.0, worstHigh = 0.0, worstAll = 0.0;

    for (int n = 0; n < 48000; ++n)
    {
        // Full-scale noise with a slow sine under it, so both shelves work.
        const float x = (float) (0.5 * std::sin (n * 0.01)) + (random.nextFloat() - 0.5f);

        // Each post shelf has the opposite gain of its pre shelf: 1.1885 · 0.8414 is 1. Its zeros
        // cancel the other's poles, and what remains is mainly the rounding to float between the
        // sections.
        worstLow = std::max (worstLow, (double) std::abs (lows.postLowShelf.process (lows.preLowShelf.process (x)) - x));
        worstHigh = std::max (worstHigh, (double) std::abs (highs.postHighShelf.process (highs.preHighShelf.process (x)) - x));

        // In chain order: both pre-emphasis shelves, then both de-emphasis shelves.
        const float emphasised = all.preHighShelf.process (all.preLowShelf.process (x));
        worstAll = std::max (worstAll, (double) std::abs (all.postHighShelf.process (all.postLowShelf.process (emphasised)) - x));
    }

    // A few float steps at this level (one step is 6e-8 just below 1.0).
    EXPECT_LT (worstLow, 2.5e-7);
    EXPECT_LT (worstHigh, 2.5e-7);
    // Twice the limit of a single pair, because the signal is rounded in four sections instead of
    // two.
    EXPECT_LT (worstAll, 5.0e-7);
}

TEST_P (ToneFilterAtRate, CoefficientsFollowTheCookbookFormulas)
{
    const double rate = GetParam();
    const auto c = designedChannel (rate);

    // The unlimited normalised frequencies; only the 8 kHz shelves ever reach the 0.9 pi limit.
    const double hp = 157.07963267948966 / rate, low = 753.9822368615503 / rate;
    // The constants divided by the rate are 2π times 25, 120 and 8000 Hz. At 16 kHz the high
    // shelf's frequency would be π and is held at 0.9π; at 22050 Hz it is 2.28 and stays as it is.
    const double high = std::min (50265.48245743669 / rate, 0.9 * pi);

    expectSameCoefficients (c.highPass, Cookbook::highPass (hp, 1.414), "highPass", rate);
    // The last arguments are 10^(dB / 40) for +3, -2, -3 and +2 dB in turn, matching the expected
    // responses in the table above.
    expectSameCoefficients (c.preLowShelf, Cookbook::lowShelf (low, 1.41421356, 1.1885022274370185), "preLowShelf", rate);
    expectSameCoefficients (c.preHighShelf, Cookbook::highShelf (high, 1.41421356, 0.8912509381337456), "preHighShelf", rate);
    expectSameCoefficients (c.postLowShelf, Cookbook::lowShelf (low, 1.41421356, 0.8413951416451951), "postLowShelf", rate);
    expectSameCoefficients (c.postHighShelf, Cookbook::highShelf (high, 1.41421356, 1.1220184543019633), "postHighShelf", rate);
}

INSTANTIATE_TEST_SUITE_P (CommonAndLowRates,
                          ToneFilterAtRate,
                          testing::Values (8000.0, 11025.0, 16000.0, 44100.0, 48000.0, 96000.0, 192000.0),
                          [] (const testing::TestParamInfo<double>& rate)
                          { return std::to_string ((int) rate.param) + "Hz"; });

//==============================================================================
TEST (ToneFilterDesign, HighShelvesAreUnlimitedFrom17778HzUp)
{
    // 8 kHz is below 0.45 × the rate from 17 778 Hz on: the design there is the plain formula.
    for (const double rate : { 17778.0, 22050.0, 44100.0, 48000.0, 96000.0, 384000.0 })
    {
        const auto c = designedChannel (rate);
        // The closest case is 17778 Hz, where the frequency is 2.82740 against the limit of
        // 2.82743. At 17777 Hz it is 2.82756 and the limit applies.
        expectSameCoefficients (c.preHighShelf, Cookbook::highShelf (50265.48245743669 / rate, 1.41421356, 0.8912509381337456), "preHighShelf", rate);
        expectSameCoefficients (c.postHighShelf, Cookbook::highShelf (50265.48245743669 / rate, 1.41421356, 1.1220184543019633), "postHighShelf", rate);
    }
}

TEST (ToneFilterDesign, HighShelvesBelow17778HzAreDesignedAtNinetyPercentOfNyquist)
{
    for (const double rate : { 8000.0, 11025.0, 16000.0, 17777.0 })
    {
        const auto c = designedChannel (rate);
        expectSameCoefficients (c.preHighShelf, Cookbook::highShelf (0.9 * pi, 1.41421356, 0.8912509381337456), "preHighShelf", rate);

        // The plain formula would put the poles on or outside the unit circle there.
        Biquad unlimited;
        const auto plain = Cookbook::highShelf (50265.48245743669 / rate, 1.41421356, 0.8912509381337456);
        // Only the poles are examined, so the numerator can keep its defaults.
        unlimited.a1 = plain.a1;
        unlimited.a2 = plain.a2;

        // 17777 Hz is left out because its plain frequency is still below π and the poles stay
        // inside. At 16 kHz and 8 kHz the sine is practically 0 and puts a pole on the circle,
        // hence the small allowance for rounding; at 11025 Hz the sine is negative and pushes a
        // pole outside.
        if (rate <= 16000.0)
        {
            EXPECT_GE (poleRadius (unlimited), 1.0 - 1.0e-12) << rate;
        }
    }
}

TEST (ToneFilterDesign, EveryStageIsStableFrom8kHzTo384kHz)
{
    for (const double rate : ratesFrom8kTo384k())
    {
        const auto c = designedChannel (rate);

        // The margin keeps the test from passing on a pole that is inside only by rounding. The 25
        // Hz high-pass at 384 kHz comes close to the circle, but still stays about 3e-4 away.
        for (const auto* f : { &c.highPass, &c.preLowShelf, &c.preHighShelf, &c.postLowShelf, &c.postHighShelf })
            EXPECT_LT (poleRadius (*f), 1.0 - 1.0e-6) << "at " << rate << " Hz";
    }
}

TEST (ToneFilterDesign, ImpulseResponsesDieAwayAtEveryRate)
{
    for (const double rate : ratesFrom8kTo384k())
    {
        auto c = designedChannel (rate);
        // Pointers into the channel, since process() changes the memories of the stage it runs.
        Biquad* stages[] = { &c.highPass, &c.preLowShelf, &c.preHighShelf, &c.postLowShelf, &c.postHighShelf };

        for (auto* stage : stages)
        {
            // Two seconds: even the 25 Hz high-pass at 384 kHz has long settled by then.
            const int length = (int) (2.0 * rate);
            float tail = 0.0f;

            for (int n = 0; n < length; ++n)
            {
                const float y = stage->process (n == 0 ? 1.0f : 0.0f);
                ASSERT_TRUE (std::isfinite (y));

                // Takes the peak over the last 999 samples, so a response that happens to cross
                // zero at the end cannot pass as settled.
                if (n > length - 1000)
                    tail = std::max (tail, std::abs (y));
            }

            EXPECT_LT (tail, 1.0e-9f) << "at " << rate << " Hz";
        }
    }
}

TEST (ToneFilterDesign, DesignWritesCoefficientsAndKeepsTheMemories)
{
    ToneChannel c;
    // The memories get values that a double holds exactly and that differ from the zero start, so
    // any write to them would show in the exact comparisons below.
    c.preLowShelf.z1 = 0.25;
    c.preLowShelf.z2 = -0.5;
    c.dcBlocker.y1 = 0.125;

    ToneDesign::designChannel (c, 48000.0);

    EXPECT_EQ (c.preLowShelf.z1, 0.25);
    EXPECT_EQ (c.preLowShelf.z2, -0.5);
    EXPECT_EQ (c.dcBlocker.y1, 0.125);
    // Shows that the design did run: an untouched section has b0 = 1, and without this check a
    // call that did nothing would pass.
    EXPECT_NE (c.preLowShelf.b0, 1.0);
}

//==============================================================================
TEST (Biquad, IdentityByDefaultPassesSamplesUnchanged)
{
    Biquad f;

    // Each float converts to double and back without loss, so even values near both ends of the
    // range must return exactly.
    for (const float x : { 0.5f, -1.0f, 0.0f, 1.0e-30f, 3.0e38f, -7.25f })
        EXPECT_EQ (f.process (x), x);

    // With b1, b2, a1 and a2 at 0, nothing is ever stored for the next sample.
    EXPECT_EQ (f.z1, 0.0);
    EXPECT_EQ (f.z2, 0.0);
}

TEST (Biquad, KeepsItsStateInDoublePrecision)
{
    // A one-sample delay: the state carries the input on at double precision, and only the
    // output is rounded to float.
    Biquad delay;
    delay.b0 = 0.0;
    delay.b1 = 1.0 / 3.0;

    delay.process (1.0f);
    // 1/3 has different values in float and double, so a memory held in float would fail here.
    EXPECT_EQ (delay.z1, 1.0 / 3.0);
    EXPECT_EQ (delay.process (0.0f), (float) (1.0 / 3.0));
}

//==============================================================================
struct DcCase
{
    double rate;
    double expected;
};

class DcBlockerCoefficient : public testing::TestWithParam<DcCase>
{
};

TEST_P (DcBlockerCoefficient, PutsTheCornerNear10Hz)
{
    // The expected values equal 1 - 2π·10 / rate; for 48 kHz that is 1 - 0.00130900 = 0.99869100.
    EXPECT_NEAR (ToneDesign::dcCoefficient (GetParam().rate), GetParam().expected, 1.0e-8);
}

INSTANTIATE_TEST_SUITE_P (KnownRates, DcBlockerCoefficient, testing::Values (DcCase{ 44100.0, 0.99857524 }, DcCase{ 48000.0, 0.99869100 }, DcCase{ 96000.0, 0.99934550 }));

TEST (DcBlocker, DecaysAConstantInputByTheCoefficientPerSample)
{
    for (const double r : { ToneDesign::dcCoefficient (44100.0), ToneDesign::dcCoefficient (48000.0), 0.999 })
    {
        DcBlocker dc;
        double previous = dc.process (1.0, r);
        // Both memories start at 0, so the first sample passes whole.
        EXPECT_EQ (previous, 1.0);

        for (int n = 1; n < 5000; ++n)
        {
            const double y = dc.process (1.0, r);
            // From the second sample on the input difference is 0, which leaves y = r · y1 and a
            // constant ratio between neighbours.
            ASSERT_NEAR (y / previous, r, 1.0e-12) << "sample " << n;
            previous = y;
        }

        // The slowest case, r = 0.999, has fallen to about 0.0067 after 4999 multiplications.
        EXPECT_LT (previous, 0.01);
    }
}

TEST (DcBlocker, KeepsItsOutputUnrounded)
{
    DcBlocker dc;
    const double y = dc.process (1.0 / 3.0, 0.999);
    EXPECT_EQ (y, 1.0 / 3.0);
    EXPECT_EQ (dc.y1, 1.0 / 3.0);
    EXPECT_EQ (dc.x1, 1.0 / 3.0);
}

//==============================================================================
// The sections' arithmetic, bit for bit against their equations written out here: transposed
// direct form II in double precision with the output rounded to float, and the DC blocker's
// y = (x - x1) + R·y1 with its output kept unrounded.
TEST (Biquad, RunsTheTransposedDirectFormTwoEquationsBitForBit)
{
    EngineTest::Random random (17);

    for (const double rate : { 8000.0, 44100.0, 48000.0, 384000.0 })
    {
        ToneChannel c;
        ToneDesign::designChannel (c, rate);

        for (auto* stage : { &c.highPass, &c.preLowShelf, &c.preHighShelf, &c.postLowShelf, &c.postHighShelf })
        {
            // The coefficients are taken from the stage itself, so a design error cannot show up
            // here as an error in the arithmetic.
            const double b0 = stage->b0, b1 = stage->b1, b2 = stage->b2, a1 = stage->a1, a2 = stage->a2;
            double z1 = 0.0, z2 = 0.0;

            for (int n = 0; n < 5000; ++n)
            {
                // Alternates 250 loud samples with 250 scaled by 1e-20, so the quiet halves begin
                // with output that comes almost wholly from the decaying memories.
                const float in = (random.nextFloat() * 2.0f - 1.0f) * (n % 500 < 250 ? 1.0f : 1.0e-20f);
                const double x = (double) in;
                // The order of these three lines is part of the form: y needs the old z1, and z1
                // needs the old z2, so z2 has to be replaced last.
                const double y = b0 * x + z1;
                z1 = b1 * x - a1 * y + z2;
                z2 = b2 * x - a2 * y;

                ASSERT_TRUE (EngineTest::sameBits (stage->process (in), (float) y)) << "at " << rate << " Hz, sample " << n;
                // The memories are compared as well, because the rounding to float could hide a
                // small difference in them for many samples.
                ASSERT_TRUE (EngineTest::sameBits (stage->z1, z1) && EngineTest::sameBits (stage->z2, z2)) << "at " << rate << " Hz, sample " << n;
            }
        }
    }
}

TEST (DcBlocker, RunsItsDifferenceEquationBitForBit)
{
    EngineTest::Random random (23);
    DcBlocker dc;
    double x1 = 0.0, y1 = 0.0;
    const double r = ToneDesign::dcCoefficient (44100.0);

    for (int n = 0; n < 10000; ++n)
    {
        const double x = (double) (random.nextFloat() - 0.25f);
        // The input difference is formed first and the feedback added to it; another grouping
        // could round differently. x1 and y1 may be replaced only after this line.
        const double y = (x - x1) + r * y1;
        x1 = x;
        y1 = y;

        ASSERT_TRUE (EngineTest::sameBits (dc.process (x, r), y)) << "sample " << n;
    }

    // A last look at the stored values, which the comparisons of the outputs reach only through
    // the following sample.
    EXPECT_TRUE (EngineTest::sameBits (dc.x1, x1));
    EXPECT_TRUE (EngineTest::sameBits (dc.y1, y1));
}
