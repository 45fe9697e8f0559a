// brisvane-host analyze on the built module, on settings whose answers are known without
// measuring: bypass passes everything untouched, the clean path is the high-pass times the DC
// blocker, the emphasis shelves cancel, the soft clipper stops at 1.0, and the level change
// agrees with what a render of the same tone measures. Plus a clear refusal of bad options.
#include "HostCommandLine.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <map>
#include <optional>

namespace
{
constexpr double rate = 48000.0;

/** A CSV file with a header line, its numbers by column name. */
struct Table
{
    std::map<juce::String, int> columns;
    std::vector<std::vector<double>> rows;

    double at (size_t row, const juce::String& column) const
    {
        const auto it = columns.find (column);
        EXPECT_NE (it, columns.end()) << column;
        return it != columns.end() ? rows[row][(size_t) it->second] : std::nan ("");
    }

    static Table read (const juce::File& file)
    {
        Table table;
        auto lines = juce::StringArray::fromLines (file.loadFileAsString().trimEnd());
        const auto header = juce::StringArray::fromTokens (lines[0], ",", "");

        for (int i = 0; i < header.size(); ++i)
            table.columns[header[i]] = i;

        for (int i = 1; i < lines.size(); ++i)
        {
            std::vector<double> row;

            for (const auto& field : juce::StringArray::fromTokens (lines[i], ",", ""))
                row.push_back (field.getDoubleValue());

            EXPECT_EQ (row.size(), (size_t) header.size()) << file.getFullPathName() << " line " << i + 1;
            table.rows.push_back (std::move (row));
        }

        return table;
    }
};

struct Analysis
{
    Table response, transfer, harmonics;
    juce::var summary;
};

/** |H| of the clean path at 48 kHz, written out from its design: the 25 Hz high-pass (a
    second-order section with Q 0.707) times the DC blocker (1 - z^-1) / (1 - R z^-1). The four
    shelves are left out: each one after the saturator undoes its partner before it. */
double cleanPathGainDb (double frequency)
{
    const double w0 = 2.0 * juce::MathConstants<double>::pi * 25.0 / rate;
    const double cs = std::cos (w0), alpha = std::sin (w0) / 1.414;
    const double a0 = 1.0 + alpha;
    const double b0 = (1.0 + cs) / 2.0 / a0, b1 = -(1.0 + cs) / a0, b2 = b0;
    const double a1 = -2.0 * cs / a0, a2 = (1.0 - alpha) / a0;
    const double r = 1.0 - 2.0 * juce::MathConstants<double>::pi * 10.0 / rate;

    const auto z1 = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * frequency / rate); // z^-1
    const auto highPass = (b0 + b1 * z1 + b2 * z1 * z1) / (1.0 + a1 * z1 + a2 * z1 * z1);
    const auto dcBlocker = (1.0 - z1) / (1.0 - r * z1);
    return 20.0 * std::log10 (std::abs (highPass * dcBlocker));
}

class AnalyzeCommand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! HostCommandLine::program().existsAsFile())
            GTEST_SKIP() << "brisvane-host was not built";

        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = TestEnvironment::home().getChildFile ("analyze").getChildFile (juce::String (info->name()).replaceCharacter ('/', '_'));
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory());
    }

    /** analyze with these settings into a folder of its own; nothing when it failed. */
    std::optional<Analysis> analyze (const juce::String& name, const juce::StringArray& settings)
    {
        const auto out = folder.getChildFile (name);
        juce::StringArray arguments{ "analyze", bundle, "--out", out.getFullPathName() };
        arguments.addArray (settings);
        const auto result = HostCommandLine::run (arguments);

        if (result.exitCode != 0)
        {
            ADD_FAILURE() << arguments.joinIntoString (" ") << "\n"
                          << result.output;
            return std::nullopt;
        }

        Analysis analysis{ Table::read (out.getChildFile ("response.csv")),
                           Table::read (out.getChildFile ("transfer.csv")),
                           Table::read (out.getChildFile ("harmonics.csv")),
                           juce::JSON::parse (out.getChildFile ("summary.json")) };

        EXPECT_GE (analysis.response.rows.size(), 50u);
        EXPECT_EQ (analysis.transfer.rows.size(), 67u); // -60 to +6 dBFS in steps of 1 dB
        EXPECT_TRUE (analysis.summary.isObject()) << name;
        EXPECT_EQ ((int) analysis.summary["non_finite_output_samples"], 0) << name;
        return analysis;
    }

    const juce::String bundle = TestEnvironment::builtBundle().getFullPathName();
    juce::File folder;
};

/** The response in dB relative to its own value at 1 kHz. */
std::map<double, double> relativeResponse (const Table& response)
{
    std::map<double, double> relative;
    double at1k = 0.0;

    for (size_t i = 0; i < response.rows.size(); ++i)
        if (std::abs (response.at (i, "frequency_hz") - 1000.0) < 5.0)
            at1k = response.at (i, "gain_db");

    for (size_t i = 0; i < response.rows.size(); ++i)
        relative[response.at (i, "frequency_hz")] = response.at (i, "gain_db") - at1k;

    return relative;
}
} // namespace

//==============================================================================
TEST_F (AnalyzeCommand, BypassIsFlatAtZeroDecibelsWithNoHarmonicsWhateverTheSetting)
{
    // A heavy setting under the bypass: bypass alone must decide.
    const auto analysis = analyze ("bypass", { "--preset", "FX Destroy", "--set", "bypass=1" });
    ASSERT_TRUE (analysis.has_value());

    for (size_t i = 0; i < analysis->response.rows.size(); ++i)
    {
        EXPECT_EQ (analysis->response.at (i, "gain_db"), 0.0) << analysis->response.at (i, "frequency_hz") << " Hz";
        EXPECT_EQ (analysis->response.at (i, "phase_degrees"), 0.0) << analysis->response.at (i, "frequency_hz") << " Hz";
    }

    for (size_t i = 0; i < analysis->transfer.rows.size(); ++i)
    {
        const auto level = analysis->transfer.at (i, "input_dbfs");
        EXPECT_EQ (analysis->transfer.at (i, "gain_db"), 0.0) << level;
        EXPECT_NEAR (analysis->transfer.at (i, "output_peak_dbfs"), level, 0.001) << level;
        EXPECT_LT (analysis->transfer.at (i, "thd_db"), -120.0) << level;
    }

    for (size_t i = 0; i < analysis->harmonics.rows.size(); ++i)
    {
        if (analysis->harmonics.at (i, "harmonic") > 1.0)
        {
            EXPECT_LT (analysis->harmonics.at (i, "level_dbc"), -120.0)
                << "harmonic " << analysis->harmonics.at (i, "harmonic") << " at " << analysis->harmonics.at (i, "input_dbfs") << " dBFS";
        }
    }

    EXPECT_EQ ((double) analysis->summary["reference"]["level_change_db"], 0.0);
}

TEST_F (AnalyzeCommand, CleanPathIsTheHighPassTimesTheDcBlocker)
{
    // Drive 0 with input and output at 0 dB: no saturation, no compensation, no gain.
    const auto analysis = analyze ("clean", { "--set", "input=0", "--set", "drive=0", "--set", "output=0" });
    ASSERT_TRUE (analysis.has_value());
    const auto& response = analysis->response;

    EXPECT_NEAR (response.at (0, "frequency_hz"), 20.0, 0.01);
    EXPECT_NEAR (response.at (response.rows.size() - 1, "frequency_hz"), 20000.0, 0.01);

    for (size_t i = 0; i < response.rows.size(); ++i)
    {
        const auto f = response.at (i, "frequency_hz");
        EXPECT_NEAR (response.at (i, "gain_db"), cleanPathGainDb (f), 0.001) << f << " Hz";

        // Flat from 300 Hz up: what remains there is the DC blocker's lift of at most
        // 20 log10 (2 / (1 + R)), about 0.006 dB, towards Nyquist.
        if (f >= 300.0)
        {
            EXPECT_NEAR (response.at (i, "gain_db"), 0.0, 0.007) << f << " Hz";
        }
    }

    // Linear until the soft clipper's knee at 0.85 (-1.41 dBFS).
    for (size_t i = 0; i < analysis->transfer.rows.size(); ++i)
    {
        const auto level = analysis->transfer.at (i, "input_dbfs");

        if (level <= -2.0)
        {
            EXPECT_NEAR (analysis->transfer.at (i, "gain_db"), 0.0, 0.01) << level;
            EXPECT_LT (analysis->transfer.at (i, "thd_db"), -100.0) << level;
        }
    }
}

TEST_F (AnalyzeCommand, EmphasisAndDeEmphasisCancelAtLowLevelAtEveryDrive)
{
    const auto clean = analyze ("clean", { "--set", "drive=0" });
    ASSERT_TRUE (clean.has_value());
    const auto expected = relativeResponse (clean->response);

    // The saturator is nearly linear at -40 dBFS, so with any drive the response has the clean
    // path's shape; a shelf pair that did not cancel would tilt it by up to 3 dB.
    for (const char* drive : { "drive=0.5", "drive=1" })
    {
        const auto driven = analyze (juce::String (drive).replaceCharacter ('=', '-'), { "--set", drive });
        ASSERT_TRUE (driven.has_value());
        const auto measured = relativeResponse (driven->response);
        ASSERT_EQ (measured.size(), expected.size());

        for (const auto& [frequency, db] : measured)
            EXPECT_NEAR (db, expected.at (frequency), 0.02) << drive << " at " << frequency << " Hz";
    }
}

TEST_F (AnalyzeCommand, SoftClipperCeilingShowsInTheTransferCurveAtOne)
{
    struct Case
    {
        const char* name;
        juce::StringArray settings;
        bool reachesCeiling; // whether +6 dBFS drives the soft clipper to its top
    };

    // With the drive up, the compensation keeps the saturated signal well under the clipper;
    // the ceiling has to hold all the same.
    const Case cases[] = {
        { "clean", { "--set", "drive=0" }, true },
        { "clean and loud", { "--set", "input=24", "--set", "drive=0", "--set", "output=12" }, true },
        { "everything up", { "--set", "input=24", "--set", "drive=1", "--set", "output=12" }, false },
    };

    for (const auto& c : cases)
    {
        const auto analysis = analyze (juce::String (c.name).replaceCharacter (' ', '-'), c.settings);
        ASSERT_TRUE (analysis.has_value());
        const auto& transfer = analysis->transfer;

        for (size_t i = 0; i < transfer.rows.size(); ++i)
            EXPECT_LE (transfer.at (i, "output_peak"), 1.0) << c.name << " at " << transfer.at (i, "input_dbfs") << " dBFS";

        EXPECT_LE ((double) analysis->summary["transfer"]["loudest_output_peak"], 1.0) << c.name;

        const auto loudest = transfer.rows.size() - 1;
        EXPECT_EQ (transfer.at (loudest, "input_dbfs"), 6.0);

        if (c.reachesCeiling)
        {
            EXPECT_GT (transfer.at (loudest, "output_positive_peak"), 0.999) << c.name;
            EXPECT_GT (transfer.at (loudest, "output_negative_peak"), 0.999) << c.name;
        }

        // Along the clean curve, the clipper's own shape: a peak under 0.85 passes, 1.0 (a
        // 0 dBFS sine, lifted 0.005 dB by the DC blocker at 1 kHz) comes out at about 0.96424.
        if (juce::String (c.name) == "clean")
        {
            for (size_t i = 0; i < transfer.rows.size(); ++i)
            {
                const auto level = transfer.at (i, "input_dbfs");

                if (level == -2.0 || level == 0.0)
                {
                    const auto expected = level == 0.0 ? 0.96424 : std::pow (10.0, -2.0 / 20.0);
                    EXPECT_NEAR (transfer.at (i, "output_peak"), expected, 0.0005) << level << " dBFS";
                }
            }
        }
    }
}

TEST_F (AnalyzeCommand, LevelChangeMatchesTheRmsOfARenderOfTheSameTone)
{
    // Two seconds of the reference tone, 1 kHz at -18 dBFS, as a file for render.
    juce::AudioBuffer<float> tone (2, 96000);

    for (int n = 0; n < tone.getNumSamples(); ++n)
    {
        const auto x = (float) (std::pow (10.0, -18.0 / 20.0) * std::sin (2.0 * juce::MathConstants<double>::pi * (n % 48) / 48.0));
        tone.setSample (0, n, x);
        tone.setSample (1, n, x);
    }

    const auto wav = folder.getChildFile ("tone.wav");
    HostCommandLine::writeWav (wav, tone, rate, 32);

    for (const char* preset : { "Console Warm", "FX Destroy" })
    {
        const auto analysis = analyze (juce::String (preset).replaceCharacter (' ', '-'), { "--preset", preset });
        ASSERT_TRUE (analysis.has_value());
        EXPECT_EQ (analysis->summary["preset"].toString(), preset);
        EXPECT_EQ ((double) analysis->summary["reference"]["input_dbfs"], -18.0);

        const auto render = HostCommandLine::run (
            { "render", bundle, "--in", wav.getFullPathName(), "--out", folder.getChildFile ("out.wav").getFullPathName(), "--preset", preset });
        ASSERT_EQ (render.exitCode, 0) << render.output;

        // "input      peak ... RMS -21.03 dBFS (0.089125)": the linear RMS is the last bracket.
        std::map<juce::String, double> rms;

        for (const auto& line : juce::StringArray::fromLines (render.output))
            for (const char* which : { "input ", "output " })
                if (line.startsWith (which) && line.contains ("RMS"))
                    rms[which] = line.fromLastOccurrenceOf ("(", false, false).upToFirstOccurrenceOf (")", false, false).getDoubleValue();

        ASSERT_EQ (rms.size(), 2u) << render.output;
        const double rendered = 20.0 * std::log10 (rms["output "] / rms["input "]);
        EXPECT_NEAR ((double) analysis->summary["reference"]["level_change_db"], rendered, 0.02) << preset;
    }
}

TEST_F (AnalyzeCommand, RefusesBadOptionsClearlyAndWritesNothing)
{
    const auto aFile = folder.getChildFile ("a-file");
    ASSERT_TRUE (aFile.replaceWithText ("not a folder"));
    const auto out = folder.getChildFile ("out").getFullPathName();

    struct Case
    {
        juce::StringArray arguments;
        int exitCode;
        const char* message;
    };

    const Case cases[] = {
        { { "analyze" }, 2, "'analyze' needs a bundle" },
        { { "analyze", bundle }, 2, "analyze needs --out DIR" },
        { { "analyze", bundle, "--out", out, "--block", "64" }, 2, "unknown option --block for 'analyze'" },
        { { "analyze", bundle, "--out", out, "--rate", "1000" }, 2, "--rate 1000 is out of range" },
        { { "analyze", bundle, "--out", out, "--rate", "fast" }, 2, "--rate needs a number" },
        { { "analyze", bundle, "--out", out, "--set", "drive=2" }, 2, "out of range" },
        { { "analyze", bundle, "--out", out, "--set", "drive" }, 2, "malformed --set \"drive\"" },
        { { "analyze", bundle, "--out", out, "--preset", "No Such Preset" }, 2, "unknown factory preset" },
        { { "analyze", bundle, "--out", out, "--preset-file", folder.getChildFile ("missing.tvpre").getFullPathName() }, 1, "no such file" },
        { { "analyze", folder.getChildFile ("Missing.vst3").getFullPathName(), "--out", out }, 1, "no such bundle" },
        { { "analyze", bundle, "--out", aFile.getFullPathName() }, 1, "is a file, not a folder" },
    };

    for (const auto& c : cases)
    {
        const auto result = HostCommandLine::run (c.arguments);
        const auto command = c.arguments.joinIntoString (" ");
        EXPECT_EQ (result.exitCode, c.exitCode) << command << "\n"
                                                << result.output;
        EXPECT_TRUE (result.output.contains ("brisvane-host: error: ")) << command << "\n"
                                                                        << result.output;
        EXPECT_TRUE (result.output.contains (c.message)) << command << "\n"
                                                         << result.output;
    }

    EXPECT_FALSE (juce::File (out).exists());
    EXPECT_EQ (aFile.loadFileAsString(), "not a folder");
}
