#include "AudioFiles.h"

namespace BrisvaneHost
{
namespace
{
    class WavSource final : public SignalSource
    {
    public:
        WavSource (std::unique_ptr<juce::AudioFormatReader> r, const juce::File& file)
            : reader (std::move (r))
        {
            numChannels = (int) reader->numChannels;
            sampleRate = reader->sampleRate;
            lengthInFrames = reader->lengthInSamples;
            description = file.getFullPathName() + " (" + juce::String ((int) reader->bitsPerSample) + "-bit"
                          + (reader->usesFloatingPointData ? " float" : "") + " WAV)";
        }

        void read (juce::AudioBuffer<float>& buffer, int numFrames, juce::int64 start) override
        {
            // A short or damaged file reads as silence past what is there.
            if (! reader->read (&buffer, 0, numFrames, start, true, numChannels > 1))
                buffer.clear (0, numFrames);
        }

    private:
        std::unique_ptr<juce::AudioFormatReader> reader;
    };

    class DemoSource final : public SignalSource
    {
    public:
        DemoSource (double rate, double seconds)
            : demo (rate)
        {
            numChannels = 2;
            sampleRate = rate;
            lengthInFrames = (juce::int64) std::llround (seconds * rate);
            description = "demo signal (bass, chords, hi-hat)";
        }

        void read (juce::AudioBuffer<float>& buffer, int numFrames, juce::int64 start) override
        {
            demo.render (buffer, numFrames, start);
        }

    private:
        DemoSignal demo;
    };
} // namespace

std::unique_ptr<SignalSource> openWavSource (const juce::File& file)
{
    const auto path = file.getFullPathName();

    if (! file.exists())
        failRuntime ("--in: no such file: " + path);

    if (file.isDirectory())
        failRuntime ("--in: " + path + " is a folder, not a WAV file");

    auto stream = std::make_unique<juce::FileInputStream> (file);

    if (! stream->openedOk())
        failRuntime ("--in: cannot read " + path + " (" + stream->getStatus().getErrorMessage() + ")");

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.release(), true));

    if (reader == nullptr)
        failRuntime ("--in: " + path + " is not a WAV file this host can read (PCM 8/16/24/32-bit or 32-bit float)");

    if (reader->numChannels != 1 && reader->numChannels != 2)
        failRuntime ("--in: " + path + " has " + juce::String ((int) reader->numChannels)
                     + " channels; the plug-in takes mono or stereo");

    if (! (reader->sampleRate >= 1000.0 && reader->sampleRate <= 768000.0))
        failRuntime ("--in: " + path + " has an unusable sample rate (" + juce::String (reader->sampleRate) + " Hz)");

    return std::make_unique<WavSource> (std::move (reader), file);
}

std::unique_ptr<SignalSource> makeDemoSource (double sampleRate, double seconds)
{
    return std::make_unique<DemoSource> (sampleRate, seconds);
}

//==============================================================================
WavOutput::WavOutput (const juce::File& targetFile, double sampleRate, int numChannels)
    : target (targetFile)
{
    const auto path = target.getFullPathName();

    if (target.isDirectory())
        failRuntime ("--out: " + path + " is a folder");

    if (! target.getParentDirectory().createDirectory())
        failRuntime ("--out: cannot create the folder " + target.getParentDirectory().getFullPathName());

    temporary = std::make_unique<juce::TemporaryFile> (target);
    auto stream = std::make_unique<juce::FileOutputStream> (temporary->getFile());

    if (! stream->openedOk())
        failRuntime ("--out: cannot write beside " + path + " (" + stream->getStatus().getErrorMessage() + ")");

    juce::WavAudioFormat wav;
    writer.reset (wav.createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, bitsPerSample, {}, 0));

    if (writer == nullptr)
        failRuntime ("--out: cannot make a " + juce::String (numChannels) + "-channel WAV writer");

    stream.release(); // the writer owns it now
}

WavOutput::~WavOutput() = default; // an unfinished temporary file is deleted with it

bool WavOutput::write (const juce::AudioBuffer<float>& buffer, int numFrames)
{
    return writer->writeFromAudioSampleBuffer (buffer, 0, numFrames);
}

void WavOutput::finish()
{
    writer.reset(); // writes the final header and closes the stream

    if (! temporary->overwriteTargetFileWithTemporary())
        failRuntime ("--out: cannot move the finished file to " + target.getFullPathName());
}
} // namespace BrisvaneHost
