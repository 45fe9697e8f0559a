// brisvane-host analyze: what the module does to steady sines, measured through the hosted
// module at one setting: the magnitude response at a low level, the static transfer curve at
// 1 kHz, and the harmonics of a 1 kHz sine at a few levels. The numbers go to CSV files and a
// JSON summary that the plot script (tools/preset-plots) and the tests read.
//
// Every tone is exactly periodic in its analysis window (a whole number of cycles in a whole
// number of samples), so a plain DFT at the tone's bins has no leakage: no window function is
// needed and a harmonic that is not there reads as nothing. Before each tone the module is
// prepared afresh, and the tone plays for a settling time before the window, so the high-pass,
// the DC blocker and the DC the asymmetric saturator makes have decayed far below what is
// measured. The ramps start on the setting, since the module is prepared after it.
#include "Args.h"
#include "Commands.h"
#include "PlainParameters.h"
#include "Settings.h"

#include <cerrno>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace BrisvaneHost
{
namespace
{
    constexpr double defaultRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr double twoPi = 6.283185307179586;

    // Long enough for the slowest transient (the DC blocker, a time constant of 16 ms) to fall
    // by more than 100 dB.
    constexpr double settleSeconds = 0.2;

    constexpr double responseLevelDbfs = -40.0;
    constexpr double responseLowestHz = 20.0;
    constexpr double responseHighestHz = 20000.0;
    constexpr int responsePointsPerDecade = 20; // about a sixth of an octave

    constexpr double toneHz = 1000.0;
    constexpr double transferLowestDbfs = -60.0;
    constexpr double transferHighestDbfs = 6.0;
    constexpr double referenceLevelDbfs = -18.0;
    const double harmonicLevelsDbfs[] = { -30.0, -18.0, -12.0, -6.0, 0.0, 6.0 };
    constexpr int harmonicsListed = 10;

    // What an absent component reads as, in dB: far below anything a float signal can hold,
    // and a number where -inf would not be one.
    constexpr double floorDb = -200.0;

    double toDb (double linear) noexcept
    {
        return linear > 0.0 ? std::max (floorDb, 20.0 * std::log10 (linear)) : floorDb;
    }

    double dbToLinear (double db) noexcept { return std::pow (10.0, db / 20.0); }

    /** A fixed number of decimals, with no "-0.0000". */
    std::string fixed (double value, int decimals)
    {
        const double unit = 0.5 * std::pow (10.0, -decimals);

        if (std::abs (value) < unit)
            value = 0.0;

        char text[64];
        std::snprintf (text, sizeof (text), "%.*f", decimals, value);
        return text;
    }

    /** A linear amplitude with every digit a float holds. */
    std::string exact (double value)
    {
        char text[64];
        std::snprintf (text, sizeof (text), "%.9g", value);
        return text;
    }

    //==============================================================================
    /** One window of a sine with a whole number of cycles in a whole number of samples; played
        over and over it is a seamless steady tone. */
    struct Tone
    {
        int length = 0; // samples in a window
        int cycles = 0;
        double frequency = 0.0; // exactly cycles × rate / length
        double amplitude = 0.0;
        std::vector<float> samples;
    };

    /** The tone nearest to frequency whose window holds at least minCycles and lasts about
        minSeconds or more. The cycles come first and the length is fitted to them, so the
        frequency is off by at most half a sample's worth per window. */
    Tone makeTone (double rate, double frequency, double amplitude, double minSeconds, int minCycles)
    {
        Tone tone;
        tone.cycles = std::max (minCycles, (int) std::ceil (frequency * minSeconds));
        tone.length = std::max (2 * tone.cycles + 1, (int) std::lround (tone.cycles * rate / frequency));
        tone.frequency = tone.cycles * rate / tone.length;
        tone.amplitude = amplitude;
        tone.samples.resize ((size_t) tone.length);

        for (int n = 0; n < tone.length; ++n)
        {
            // The phase from an exact whole number of steps, so the last sample leads into the
            // first with no seam.
            const auto step = (juce::int64) tone.cycles * n % tone.length;
            tone.samples[(size_t) n] = (float) (amplitude * std::sin (twoPi * (double) step / tone.length));
        }

        return tone;
    }

    /** DFT bins of one window length, from a table of the unit circle. */
    class Spectrum
    {
    public:
        explicit Spectrum (int windowLength)
            : length (windowLength)
            , table ((size_t) windowLength)
        {
            for (int m = 0; m < length; ++m)
                table[(size_t) m] = std::polar (1.0, -twoPi * m / length);
        }

        /** The complex amplitude of the sinusoid of bin cycles per window: its magnitude is the
            peak amplitude. */
        std::complex<double> bin (const std::vector<float>& x, int cycles) const
        {
            std::complex<double> sum;
            const int step = cycles % length;
            int index = 0;

            for (int n = 0; n < length; ++n)
            {
                sum += (double) x[(size_t) n] * table[(size_t) index];
                index += step;

                if (index >= length)
                    index -= length;
            }

            return sum * (2.0 / length);
        }

    private:
        int length;
        std::vector<std::complex<double>> table;
    };

    const Spectrum& spectrumFor (int length)
    {
        static std::map<int, Spectrum> spectra;
        return spectra.try_emplace (length, length).first->second;
    }

    double rmsOf (const std::vector<float>& x)
    {
        double sum = 0.0;

        for (const auto v : x)
            sum += (double) v * v;

        return std::sqrt (sum / (double) x.size());
    }

    /** Total harmonic distortion as a ratio to the fundamental: every harmonic below Nyquist. */
    struct Harmonics
    {
        std::vector<double> amplitudes; // [0] the fundamental, [h - 1] harmonic h
        double thd = 0.0;
    };

    Harmonics harmonicsOf (const std::vector<float>& output, const Tone& tone)
    {
        const auto& spectrum = spectrumFor (tone.length);
        Harmonics result;
        double sumSquares = 0.0;

        for (int h = 1; 2 * h * tone.cycles < tone.length; ++h)
        {
            const double amplitude = std::abs (spectrum.bin (output, h * tone.cycles));
            result.amplitudes.push_back (amplitude);

            if (h > 1)
                sumSquares += amplitude * amplitude;
        }

        result.thd = result.amplitudes[0] > 0.0 ? std::sqrt (sumSquares) / result.amplitudes[0] : 0.0;
        return result;
    }

    //==============================================================================
    /** The hosted instance and the tones played through it, each from a fresh preparation. */
    class Bench
    {
    public:
        Bench (juce::AudioPluginInstance& pluginInstance, double sampleRate)
            : instance (pluginInstance)
            , rate (sampleRate)
            , buffer (std::max (2, instance.getTotalNumOutputChannels()), blockSize)
        {
        }

        /** The left output over the tone's last window, after settling; the same tone goes
            into both channels. */
        std::vector<float> play (const Tone& tone)
        {
            const int settleWindows = (int) std::ceil (settleSeconds * rate / tone.length);
            const auto total = (juce::int64) (settleWindows + 1) * tone.length;
            const auto windowStart = total - tone.length;
            std::vector<float> window ((size_t) tone.length);

            instance.releaseResources();
            instance.prepareToPlay (rate, blockSize);

            for (juce::int64 position = 0; position < total;)
            {
                const int n = (int) std::min<juce::int64> (blockSize, total - position);
                juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), n);
                view.clear();

                for (int i = 0; i < n; ++i)
                {
                    const float x = tone.samples[(size_t) ((position + i) % tone.length)];
                    view.setSample (0, i, x);
                    view.setSample (1, i, x);
                }

                instance.processBlock (view, midi);
                midi.clear();

                const float* left = view.getReadPointer (0);

                for (int i = 0; i < n; ++i)
                {
                    if (! std::isfinite (left[i]))
                        ++nonFiniteCount;

                    if (position + i >= windowStart)
                        window[(size_t) (position + i - windowStart)] = left[i];
                }

                position += n;
            }

            return window;
        }

        juce::int64 nonFiniteCount = 0;

    private:
        juce::AudioPluginInstance& instance;
        double rate;
        juce::AudioBuffer<float> buffer;
        juce::MidiBuffer midi;
    };

    //==============================================================================
    struct ResponsePoint
    {
        double frequency, gainDb, phaseDegrees;
    };

    struct TransferPoint
    {
        double inputDbfs, peak, positivePeak, negativePeak, rms, inputRms, thd;
    };

    struct HarmonicsAtLevel
    {
        double inputDbfs, inputRms, outputRms;
        Harmonics harmonics;
        double frequency;
        std::vector<float> input, output; // about one cycle, from the window's start
    };

    std::vector<ResponsePoint> measureResponse (Bench& bench, double rate)
    {
        std::vector<ResponsePoint> points;
        const double amplitude = dbToLinear (responseLevelDbfs);
        const int steps = (int) std::lround (std::log10 (responseHighestHz / responseLowestHz) * responsePointsPerDecade);

        for (int i = 0; i <= steps; ++i)
        {
            const double wanted = responseLowestHz * std::pow (10.0, (double) i / responsePointsPerDecade);

            // Only what the rate can carry, with room to spare below Nyquist.
            if (wanted > 0.45 * rate)
                break;

            const auto tone = makeTone (rate, wanted, amplitude, 0.05, 4);

            if (! points.empty() && tone.frequency <= points.back().frequency)
                continue;

            const auto output = bench.play (tone);
            const auto& spectrum = spectrumFor (tone.length);
            const auto ratio = spectrum.bin (output, tone.cycles) / spectrum.bin (tone.samples, tone.cycles);
            points.push_back ({ tone.frequency, toDb (std::abs (ratio)), std::arg (ratio) * 180.0 / juce::MathConstants<double>::pi });
        }

        return points;
    }

    std::vector<TransferPoint> measureTransfer (Bench& bench, double rate)
    {
        std::vector<TransferPoint> points;

        for (double level = transferLowestDbfs; level <= transferHighestDbfs + 1.0e-9; level += 1.0)
        {
            const auto tone = makeTone (rate, toneHz, dbToLinear (level), 0.02, 20);
            const auto output = bench.play (tone);
            double positive = 0.0, negative = 0.0;

            for (const auto v : output)
            {
                positive = std::max (positive, (double) v);
                negative = std::max (negative, (double) -v);
            }

            points.push_back ({ level,
                                std::max (positive, negative),
                                positive,
                                negative,
                                rmsOf (output),
                                rmsOf (tone.samples),
                                harmonicsOf (output, tone).thd });
        }

        return points;
    }

    std::vector<HarmonicsAtLevel> measureHarmonics (Bench& bench, double rate)
    {
        std::vector<HarmonicsAtLevel> levels;

        for (const auto level : harmonicLevelsDbfs)
        {
            const auto tone = makeTone (rate, toneHz, dbToLinear (level), 0.1, 100);
            const auto output = bench.play (tone);
            const auto cycle = (std::ptrdiff_t) std::lround ((double) tone.length / tone.cycles);
            levels.push_back ({ level,
                                rmsOf (tone.samples),
                                rmsOf (output),
                                harmonicsOf (output, tone),
                                tone.frequency,
                                { tone.samples.begin(), tone.samples.begin() + cycle },
                                { output.begin(), output.begin() + cycle } });
        }

        return levels;
    }

    //==============================================================================
    const char* const outputNames[] = { "response.csv", "transfer.csv", "harmonics.csv", "waveform.csv", "summary.json" };

    /** Each text into its file in the folder, all written before any replaces an old one. The
        folder is made here if it does not exist (its parent was checked), and removed again
        when the writing fails. */
    void writeFiles (const NamedPath& folder, const std::vector<NamedPath>& files, const std::vector<std::string>& texts)
    {
        const auto path = folder.file.getFullPathName();
        const bool makeFolder = ! folder.file.isDirectory();

        if (makeFolder && ::mkdir (path.toRawUTF8(), 0777) != 0)
            failRuntime (folder.name + ": cannot make the folder " + path + " (" + juce::String::fromUTF8 (std::strerror (errno)) + ")");

        try
        {
            std::vector<std::unique_ptr<ReplacingFile>> written;

            for (size_t i = 0; i < files.size(); ++i)
            {
                written.push_back (std::make_unique<ReplacingFile> (files[i]));
                written.back()->write (texts[i].data(), texts[i].size());
            }

            for (auto& file : written)
                file->commit();
        }
        catch (const HostError&)
        {
            if (makeFolder)
                ::rmdir (path.toRawUTF8());

            throw;
        }
    }

    std::string responseCsv (const std::vector<ResponsePoint>& points)
    {
        std::string csv = "frequency_hz,gain_db,phase_degrees\n";

        for (const auto& p : points)
            csv += fixed (p.frequency, 3) + "," + fixed (p.gainDb, 4) + "," + fixed (p.phaseDegrees, 3) + "\n";

        return csv;
    }

    std::string transferCsv (const std::vector<TransferPoint>& points)
    {
        std::string csv = "input_dbfs,output_peak,output_positive_peak,output_negative_peak,output_peak_dbfs,"
                          "output_rms_dbfs,gain_db,thd_percent,thd_db\n";

        for (const auto& p : points)
            csv += fixed (p.inputDbfs, 1) + "," + exact (p.peak) + "," + exact (p.positivePeak) + "," + exact (p.negativePeak)
                   + "," + fixed (toDb (p.peak), 4) + "," + fixed (toDb (p.rms), 4) + "," + fixed (toDb (p.rms / p.inputRms), 4)
                   + "," + fixed (100.0 * p.thd, 6) + "," + fixed (toDb (p.thd), 3) + "\n";

        return csv;
    }

    std::string harmonicsCsv (const std::vector<HarmonicsAtLevel>& levels)
    {
        std::string csv = "input_dbfs,harmonic,frequency_hz,level_dbfs,level_dbc\n";

        for (const auto& level : levels)
        {
            const auto& a = level.harmonics.amplitudes;

            for (int h = 1; h <= std::min (harmonicsListed, (int) a.size()); ++h)
                csv += fixed (level.inputDbfs, 1) + "," + std::to_string (h) + "," + fixed (h * level.frequency, 3) + ","
                       + fixed (toDb (a[(size_t) h - 1]), 3) + "," + fixed (toDb (a[(size_t) h - 1] / a[0]), 3) + "\n";
        }

        return csv;
    }

    /** One cycle of each level, sample by sample: the curve of output against input. */
    std::string waveformCsv (const std::vector<HarmonicsAtLevel>& levels)
    {
        std::string csv = "input_dbfs,sample,input,output\n";

        for (const auto& level : levels)
            for (size_t n = 0; n < level.input.size(); ++n)
                csv += fixed (level.inputDbfs, 1) + "," + std::to_string (n) + "," + exact (level.input[n]) + ","
                       + exact (level.output[n]) + "\n";

        return csv;
    }

    std::string jsonText (const juce::String& text)
    {
        return juce::JSON::toString (juce::var (text)).toStdString();
    }

    const HarmonicsAtLevel& referenceOf (const std::vector<HarmonicsAtLevel>& levels)
    {
        for (const auto& level : levels)
            if (level.inputDbfs == referenceLevelDbfs)
                return level;

        return levels.front();
    }
} // namespace

int runAnalyze (const Args& args)
{
    args.expectPositional (1, "a bundle: brisvane-host analyze BUNDLE --out DIR");

    const auto outText = args.get ("out");

    if (! outText.has_value() || outText->isEmpty())
        failUsage ("analyze needs --out DIR (a folder for the CSV files and summary.json)");

    const NamedPath outDir{ "--out", resolvePath (*outText) };
    checkOutputFolder (outDir);

    std::vector<NamedPath> outputs;

    for (const auto* name : outputNames)
        outputs.push_back ({ "--out", outDir.file.getChildFile (name) });

    // A 1 kHz tone needs its second and third harmonics below Nyquist.
    const double rate = args.get ("rate") ? parseNumberOption ("rate", *args.get ("rate"), 8000.0, 768000.0) : defaultRate;

    // A folder that is not there yet holds no input and no folder in an output's way.
    const auto settings = Settings::fromArgs (args, outDir.file.isDirectory() ? outputs : std::vector<NamedPath>());

    Hosting::HostedPlugin plugin (resolvePath (args.getPositional()[0]));
    const PlainParameters parameters (plugin);
    auto& instance = plugin.getInstance();

    if (! plugin.setLayout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo()))
        failRuntime ("the module refuses the stereo layout");

    auto& out = std::cout;
    out << "plug-in    " << plugin.getDescription().name << " " << plugin.getDescription().version << " by "
        << plugin.getDescription().manufacturerName << " (" << plugin.getDescription().fileOrIdentifier << ")\n";

    settings.applyTo (plugin, parameters, out);
    out << "settings   " << parameters.describeSettings() << "\n";

    instance.setNonRealtime (true);
    Bench bench (instance, rate);
    const auto response = measureResponse (bench, rate);
    const auto transfer = measureTransfer (bench, rate);
    const auto harmonics = measureHarmonics (bench, rate);
    instance.releaseResources();

    // No figure of a signal that is not one: nothing is written, and the count says why.
    if (bench.nonFiniteCount > 0)
        failRuntime ("the module gave " + juce::String (bench.nonFiniteCount) + " non-finite output samples; nothing written to "
                     + outDir.file.getFullPathName());

    const auto& reference = referenceOf (harmonics);
    const double levelChangeDb = toDb (reference.outputRms / reference.inputRms);

    double lowestDb = response.front().gainDb, highestDb = lowestDb, at1kDb = 0.0, nearest1k = 1.0e9;

    for (const auto& p : response)
    {
        lowestDb = std::min (lowestDb, p.gainDb);
        highestDb = std::max (highestDb, p.gainDb);

        if (std::abs (p.frequency - toneHz) < nearest1k)
        {
            nearest1k = std::abs (p.frequency - toneHz);
            at1kDb = p.gainDb;
        }
    }

    double loudestPeak = 0.0;

    for (const auto& p : transfer)
        loudestPeak = std::max (loudestPeak, p.peak);

    // The summary: the setting as the module reports it, and the figures a table or a test wants.
    std::string json = "{\n";
    json += "  \"plugin\": " + jsonText (plugin.getDescription().name + " " + plugin.getDescription().version) + ",\n";
    json += "  \"preset\": " + (settings.factoryPreset ? jsonText (*settings.factoryPreset) : std::string ("null")) + ",\n";
    json += "  \"settings\": {";

    bool first = true;

    for (const auto& p : parameters)
    {
        json += std::string (first ? "" : ",") + " " + jsonText (p.stringId.isNotEmpty() ? p.stringId : p.name) + ": "
                + exact (parameters.getPlainValue (p));
        first = false;
    }

    json += " },\n";
    json += "  \"settings_text\": " + jsonText (parameters.describeSettings()) + ",\n";
    json += "  \"sample_rate\": " + exact (rate) + ",\n";
    json += "  \"reference\": { \"frequency_hz\": " + fixed (reference.frequency, 3) + ", \"input_dbfs\": "
            + fixed (reference.inputDbfs, 1) + ", \"level_change_db\": " + fixed (levelChangeDb, 4)
            + ", \"thd_percent\": " + fixed (100.0 * reference.harmonics.thd, 6) + ", \"thd_db\": "
            + fixed (toDb (reference.harmonics.thd), 3) + " },\n";
    json += "  \"response\": { \"input_dbfs\": " + fixed (responseLevelDbfs, 1) + ", \"lowest_db\": " + fixed (lowestDb, 4)
            + ", \"highest_db\": " + fixed (highestDb, 4) + ", \"at_1khz_db\": " + fixed (at1kDb, 4) + " },\n";
    json += "  \"transfer\": { \"frequency_hz\": " + fixed (toneHz, 3) + ", \"loudest_output_peak\": " + exact (loudestPeak)
            + " },\n";
    json += "  \"harmonics\": [\n";

    for (size_t i = 0; i < harmonics.size(); ++i)
    {
        const auto& level = harmonics[i];
        const auto& a = level.harmonics.amplitudes;
        json += "    { \"input_dbfs\": " + fixed (level.inputDbfs, 1) + ", \"level_change_db\": "
                + fixed (toDb (level.outputRms / level.inputRms), 4) + ", \"thd_percent\": " + fixed (100.0 * level.harmonics.thd, 6)
                + ", \"thd_db\": " + fixed (toDb (level.harmonics.thd), 3) + ", \"dbc\": [";

        for (int h = 2; h <= std::min (harmonicsListed, (int) a.size()); ++h)
            json += std::string (h > 2 ? ", " : "") + fixed (toDb (a[(size_t) h - 1] / a[0]), 3);

        json += "] }" + std::string (i + 1 < harmonics.size() ? "," : "") + "\n";
    }

    json += "  ],\n";
    json += "  \"non_finite_output_samples\": " + std::to_string (bench.nonFiniteCount) + "\n";
    json += "}\n";

    writeFiles (outDir, outputs, { responseCsv (response), transferCsv (transfer), harmonicsCsv (harmonics), waveformCsv (harmonics), json });

    out << "response   " << fixed (response.front().frequency, 0) << " Hz to " << fixed (response.back().frequency, 0)
        << " Hz at " << fixed (responseLevelDbfs, 0) << " dBFS: " << fixed (lowestDb, 2) << " to " << fixed (highestDb, 2)
        << " dB, " << fixed (at1kDb, 2) << " dB at 1 kHz (" << response.size() << " frequencies)\n"
        << "transfer   1 kHz, " << fixed (transferLowestDbfs, 0) << " to +" << fixed (transferHighestDbfs, 0)
        << " dBFS: loudest output peak " << exact (loudestPeak) << " (" << fixed (toDb (loudestPeak), 2) << " dBFS)\n";

    for (const auto& level : harmonics)
        out << "harmonics  1 kHz at " << fixed (level.inputDbfs, 0).insert (0, level.inputDbfs > 0 ? "+" : "") << " dBFS: THD "
            << fixed (100.0 * level.harmonics.thd, 4) << " % (" << fixed (toDb (level.harmonics.thd), 1) << " dB)\n";

    out << "level      1 kHz at " << fixed (referenceLevelDbfs, 0) << " dBFS: change " << fixed (levelChangeDb, 2)
        << " dB, THD " << fixed (100.0 * reference.harmonics.thd, 4) << " %\n"
        << "non-finite output samples: " << bench.nonFiniteCount << "\n"
        << "wrote      " << outDir.file.getFullPathName() << "/{response,transfer,harmonics,waveform}.csv, summary.json\n";

    return exitOk;
}
} // namespace BrisvaneHost
