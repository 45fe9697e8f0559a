// brisvane-host render: a WAV file or the demo signal through the module, offline, block by
// block, with the levels of what went in and what came out.
#include "Args.h"
#include "AudioFiles.h"
#include "Commands.h"
#include "Levels.h"
#include "PlainParameters.h"
#include "Settings.h"

#include <iostream>
#include <unistd.h>

namespace BrisvaneHost
{
namespace
{
    // The rate and length defaults serve the demo signal only; an input file brings its own.
    constexpr double defaultRate = 48000.0;
    constexpr double defaultDemoSeconds = 5.0;
    constexpr int defaultBlockSize = 512;

    /** A one-line percentage on stderr, rewritten in place; only on a terminal and only for
        renders long enough to be worth watching. */
    class Progress
    {
    public:
        Progress (juce::int64 totalFrames, double sampleRate)
            : total (totalFrames)
            , enabled (::isatty (STDERR_FILENO) != 0 && totalFrames > (juce::int64) (30.0 * sampleRate))
        {
        }

        void update (juce::int64 done)
        {
            if (! enabled || total <= 0)
                return;

            const int percent = (int) (100 * done / total);

            // Writes only when the whole percentage changes, so small blocks do not flood the
            // terminal.
            if (percent != lastPercent)
            {
                lastPercent = percent;
                std::cerr << "\rrendering " << percent << "%" << std::flush;
            }
        }

        void clear()
        {
            // Blanks out the longest text, "rendering 100%", and returns to the start of the line,
            // so that what follows does not run into it.
            if (enabled && lastPercent >= 0)
                std::cerr << "\r              \r" << std::flush;
        }

    private:
        juce::int64 total;
        bool enabled;
        int lastPercent = -1;
    };
} // namespace

int runRender (const Args& args)
{
    args.expectPositional (1, "a bundle: brisvane-host render BUNDLE --out OUT.wav");

    // Everything that can be checked without the module comes first.
    const auto outText = args.get ("out");

    if (! outText.has_value() || outText->isEmpty())
        failUsage ("render needs --out OUT.wav");

    const NamedPath out{ "--out", resolvePath (*outText) };
    // The lower bound of 1 matters: with a block of 0 frames the render loop would never advance.
    const auto blockSize = args.get ("block") ? parseIntOption ("block", *args.get ("block"), 1, 65536) : defaultBlockSize;
    const auto requestedRate = args.get ("rate") ? std::optional<double> (parseNumberOption ("rate", *args.get ("rate"), 1000.0, 768000.0))
                                                 : std::nullopt;
    const auto seconds = args.get ("seconds") ? std::optional<double> (parseNumberOption ("seconds", *args.get ("seconds"), 0.0, 86400.0))
                                              : std::nullopt;
    const auto stateOut = args.get ("state-out") ? std::optional<NamedPath> ({ "--state-out", resolvePath (*args.get ("state-out")) })
                                                 : std::nullopt;

    std::vector<NamedPath> outputs{ out };

    if (stateOut.has_value())
        outputs.push_back (*stateOut);

    const auto settings = Settings::fromArgs (args, outputs);

    std::unique_ptr<SignalSource> source;

    if (const auto in = args.get ("in"))
    {
        source = openWavSource (resolvePath (*in));

        // No resampling here: the file is rendered at its own rate.
        if (requestedRate.has_value() && *requestedRate != source->getSampleRate())
            failUsage ("--rate " + PlainParameters::formatPlain (*requestedRate) + " differs from the input's "
                       + PlainParameters::formatPlain (source->getSampleRate()) + " Hz (this host does not resample)");

        // Turns seconds into the nearest whole frame: 1.5 s at 44100 Hz is 66150.
        if (seconds.has_value())
            source->limitLength ((juce::int64) std::llround (*seconds * source->getSampleRate()));
    }
    else
    {
        source = makeDemoSource (requestedRate.value_or (defaultRate), seconds.value_or (defaultDemoSeconds));
    }

    const double rate = source->getSampleRate();
    const int channels = source->getNumChannels();
    // Read after limitLength, so the loop, the progress and the report go by the shortened length.
    const auto totalFrames = source->getLengthInFrames();

    Hosting::HostedPlugin plugin (resolvePath (args.getPositional()[0]));
    // Throws when the module did not load, so it has to stand before getInstance.
    const PlainParameters parameters (plugin);
    auto& instance = plugin.getInstance();

    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    auto layout = instance.getBusesLayout();

    // getReference (0) below needs an entry in both lists. Further buses keep the layout the
    // module gave them.
    if (layout.inputBuses.isEmpty() || layout.outputBuses.isEmpty())
        failRuntime ("the module has no main input and output bus");

    layout.inputBuses.getReference (0) = set;
    layout.outputBuses.getReference (0) = set;

    // The layout has to be settled before prepareToPlay, which readies the module for these
    // channels.
    if (! instance.setBusesLayout (layout))
        failRuntime ("the module refuses the " + set.getDescription().toLowerCase() + " layout");

    auto& print = std::cout;
    print << "plug-in    " << plugin.getDescription().name << " " << plugin.getDescription().version << " by "
          << plugin.getDescription().manufacturerName << " (" << plugin.getDescription().fileOrIdentifier << ")\n"
          << "source     " << source->getDescription() << ", " << juce::String ((double) totalFrames / rate, 2) << " s, "
          << channels << (channels == 1 ? " channel, " : " channels, ") << PlainParameters::formatPlain (rate) << " Hz\n";

    settings.applyTo (plugin, parameters, print);
    print << "settings   " << parameters.describeSettings() << "\n";

    // Created only once the layout and the settings have been accepted, so a refusal of either
    // comes before any output is opened.
    WavOutput output (out, rate, channels);

    // Prepared after the settings, so the module's parameter ramps start at their values:
    // the render begins exactly on the chosen setting.
    instance.setNonRealtime (true);
    instance.prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> block (std::max (channels, instance.getTotalNumOutputChannels()), blockSize);
    juce::MidiBuffer midi;
    Levels inputLevels, outputLevels;
    Progress progress (totalFrames, rate);
    bool readFailed = false, writeFailed = false;

    juce::int64 position = 0;

    while (position < totalFrames)
    {
        // The last block may be short: 240000 frames in blocks of 512 make 468 full blocks and one
        // of 384.
        const int n = (int) std::min<juce::int64> (blockSize, totalFrames - position);
        // Borrows the memory of block under the shorter length; no samples are copied.
        juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), block.getNumChannels(), n);

        // The memory still holds the previous block's output, which would otherwise be fed back in
        // on any channel the source does not fill.
        view.clear();

        if (! source->read (view, n, position))
        {
            readFailed = true;
            break;
        }

        // Measured before processBlock, which overwrites the input in place.
        inputLevels.add (view, channels, n);

        instance.processBlock (view, midi);
        // Drops events the module may have added, or they would return as input with the next
        // block.
        midi.clear();

        outputLevels.add (view, channels, n);

        if (! output.write (view, n))
        {
            writeFailed = true;
            break;
        }

        // Advances only after a successful write, so after a read error position is still the
        // first frame of the failed block.
        position += n;
        progress.update (position);
    }

    // Failures leave the loop through flags rather than a throw, so the progress line is wiped and
    // the module released before the message is raised.
    progress.clear();
    instance.releaseResources();

    if (readFailed)
        failRuntime ("--in: reading " + source->getDescription() + " failed at frame " + juce::String (position)
                     + " (did it change while rendering?)");

    if (writeFailed)
        failRuntime ("--out: writing " + out.file.getFullPathName() + " failed (disk full?)");

    output.close();

    // Both files complete before either replaces what was there.
    std::optional<ReplacingFile> stateFile;
    juce::MemoryBlock state;

    if (stateOut.has_value())
    {
        // Taken after the render, so the file holds the state the module ended with. If writing it
        // throws, neither target has been touched yet.
        state = plugin.getState();
        stateFile.emplace (*stateOut);
        stateFile->write (state.getData(), state.getSize());
    }

    // These are two separate renames, the WAV first: should the second one fail, the new WAV is
    // already in place.
    output.commit();

    if (stateFile.has_value())
    {
        stateFile->commit();
        print << "state      saved to " << stateOut->file.getFullPathName() << " (" << (juce::int64) state.getSize() << " bytes)\n";
    }

    // Printed after the commits, so the closing lines appear only when the files are under their
    // final names.
    print << "rendered   " << totalFrames << " frames in blocks of " << blockSize << "\n"
          << "input      " << inputLevels.describe() << "\n"
          << "output     " << outputLevels.describe() << "\n"
          << "non-finite output samples: " << outputLevels.nonFiniteCount << "\n";

    if (inputLevels.nonFiniteCount > 0)
        print << "non-finite input samples: " << inputLevels.nonFiniteCount << " (left out of the input levels)\n";

    print << "wrote      " << out.file.getFullPathName() << " (" << WavOutput::bitsPerSample << "-bit float WAV, " << channels
          << " ch, " << PlainParameters::formatPlain (rate) << " Hz)\n";

    return exitOk;
}
} // namespace BrisvaneHost
