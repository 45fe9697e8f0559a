/*
 * Opens a render's input, a WAV file or the demo signal, and writes its output. openWavSource
 * checks the file once with checkWav, then gives JUCE's reader a CheckedWavStream, which puts a
 * header of its own in front of the file's frames. The reader owns that stream and WavSource keeps
 * a reference to it, so bytes that go missing after the check make a read fail. WavOutput goes
 * through write, close and commit in that order: frames go to a temporary file, which is read back
 * before it replaces the target.
 */
#include "AudioFiles.h"

#include "WavLayout.h"

#include <cstring>

namespace BrisvaneHost
{
namespace
{
    /** What JUCE's WAV reader is given: a header written here from the checked layout, then the
        file's frames and nothing else. JUCE's reader believes every size in the header it reads,
        and allocates for metadata chunks (bext, cue, LIST...) by the sizes they claim; through
        this stream it only sees sizes the file was checked to back up. The header is RF64's
        whatever the file's form, so that one form carries any length. */
    class CheckedWavStream final : public juce::InputStream
    {
    public:
        CheckedWavStream (std::unique_ptr<juce::FileInputStream> source, const WavLayout& layout)
            : file (std::move (source))
            , dataStart (layout.dataStart)
            , dataBytes (layout.numFrames * layout.bytesPerFrame)
        {
            // The RF64 and WAVE tags with a size, the ds64 chunk, the fmt chunk and the data
            // chunk's own tag and size: 12 + 36 + 24 + 8 = 80 bytes. The first frame is therefore
            // at stream position 80.
            constexpr int headerSize = 12 + (8 + 28) + (8 + 16) + 8;
            juce::MemoryOutputStream out (header, false);

            out.write ("RF64", 4);
            out.writeInt (-1); // the sizes are in ds64
            out.write ("WAVE", 4);

            out.write ("ds64", 4);
            out.writeInt (28);
            // The RIFF size leaves out the tag and size field it follows, hence the 8. For 100
            // frames of 16-bit stereo, dataBytes is 400 and this is 80 + 400 - 8 = 472.
            out.writeInt64 (headerSize + dataBytes - 8);
            out.writeInt64 (dataBytes);
            out.writeInt64 (layout.numFrames);
            out.writeInt (0); // no table of other chunk sizes

            out.write ("fmt ", 4);
            out.writeInt (16);
            // The format tag is 3 for IEEE float and 1 for integer PCM.
            out.writeShort (layout.isFloat ? 3 : 1);
            out.writeShort ((short) layout.numChannels);
            out.writeInt ((int) layout.sampleRate);
            // Bytes per second. openWavSource has limited the rate and the channels by now, so the
            // product fits an int: 32-bit stereo at 768000 Hz gives 6144000.
            out.writeInt ((int) layout.sampleRate * layout.bytesPerFrame);
            out.writeShort ((short) layout.bytesPerFrame);
            out.writeShort ((short) layout.bitsPerSample);

            out.write ("data", 4);
            out.writeInt (-1);

            // The memory stream grows its block ahead of need, and flushing trims it to the bytes
            // written. Every offset below uses header.getSize() as the start of the frames, so
            // spare bytes would shift the audio.
            out.flush();
            jassert ((int) header.getSize() == headerSize);
        }

        /** Whether the file gave fewer bytes than it held when it was checked. */
        bool hasFailed() const noexcept { return failed; }

        juce::int64 getTotalLength() override { return (juce::int64) header.getSize() + dataBytes; }
        bool isExhausted() override { return position >= getTotalLength(); }
        juce::int64 getPosition() override { return position; }

        bool setPosition (juce::int64 newPosition) override
        {
            // A position outside the stream is moved to the nearer end and still counts as
            // success; a read at the end then gives 0 bytes.
            position = juce::jlimit ((juce::int64) 0, getTotalLength(), newPosition);
            return true;
        }

        int read (void* destination, int bytes) override
        {
            auto* out = static_cast<char*> (destination);
            const auto headerSize = (juce::int64) header.getSize();
            int done = 0;

            // One read may cover the end of the header and the first frames. With an 80-byte
            // header, 30 bytes asked at position 70 take 10 from here and leave 20 for the file,
            // starting at dataStart.
            if (position < headerSize)
            {
                done = (int) std::min<juce::int64> (bytes, headerSize - position);
                std::memcpy (out, static_cast<const char*> (header.getData()) + position, (size_t) done);
                position += done;
            }

            // Clipped to the frames the check found, so reading at the end of the stream asks the
            // file for nothing and does not count as a failure.
            const auto wanted = (int) std::min<juce::int64> (bytes - done, getTotalLength() - position);

            if (wanted > 0)
            {
                int got = 0;

                if (file->setPosition (dataStart + position - headerSize))
                    got = std::max (0, file->read (out + done, wanted));

                // The flag stays set once raised. It is needed because JUCE's WAV reader fills the
                // gap after a short read with silence and reports success.
                failed = failed || got < wanted;
                position += got;
                done += got;
            }

            return done;
        }

    private:
        std::unique_ptr<juce::FileInputStream> file;
        // Where the frames start in the file, and their length in whole frames; bytes after them
        // are not passed on.
        juce::int64 dataStart, dataBytes;
        juce::MemoryBlock header;
        // Counts from the start of the made-up header, not of the file.
        juce::int64 position = 0;
        bool failed = false;
    };

    class WavSource final : public SignalSource
    {
    public:
        WavSource (std::unique_ptr<juce::AudioFormatReader> r, const CheckedWavStream& s, const juce::String& name)
            : reader (std::move (r))
            , stream (s)
        {
            numChannels = (int) reader->numChannels;
            sampleRate = reader->sampleRate;
            lengthInFrames = reader->lengthInSamples;
            description = name;
        }

        bool read (juce::AudioBuffer<float>& buffer, int numFrames, juce::int64 start) override
        {
            // The flag must be looked at after the read, since that read may be the one that
            // raises it; && keeps this order. Once it is up, later reads fail too.
            return reader->read (&buffer, 0, numFrames, start, true, numChannels > 1) && ! stream.hasFailed();
        }

    private:
        std::unique_ptr<juce::AudioFormatReader> reader;
        const CheckedWavStream& stream; // owned by the reader
    };

    class DemoSource final : public SignalSource
    {
    public:
        DemoSource (double rate, double seconds)
            : demo (rate)
        {
            numChannels = 2;
            sampleRate = rate;
            // Rounded to the nearest frame, halves upwards: 0.1 s at 11025 Hz is 1102.5 frames and
            // gives 1103.
            lengthInFrames = (juce::int64) std::llround (seconds * rate);
            description = "demo signal (bass, chords, hi-hat)";
        }

        bool read (juce::AudioBuffer<float>& buffer, int numFrames, juce::int64 start) override
        {
            demo.render (buffer, numFrames, start);
            return true;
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

    // exists() is also true for a folder, so a folder needs its own test to get a fitting message.
    if (file.isDirectory())
        failRuntime ("--in: " + path + " is a folder, not a WAV file");

    auto stream = std::make_unique<juce::FileInputStream> (file);

    if (! stream->openedOk())
        failRuntime ("--in: cannot read " + path + " (" + stream->getStatus().getErrorMessage() + ")");

    // The stream checked here is the one the frames are read from later, so another file renamed
    // onto the path in between does not change what is read.
    const auto check = checkWav (*stream);

    if (! check.layout.has_value())
        failRuntime ("--in: " + path + " " + check.problem);

    const auto& layout = *check.layout;

    if (layout.numChannels != 1 && layout.numChannels != 2)
        failRuntime ("--in: " + path + " has " + juce::String (layout.numChannels) + " channels; the plug-in takes mono or stereo");

    if (! (layout.sampleRate >= 1000 && layout.sampleRate <= 768000))
        failRuntime ("--in: " + path + " has an unusable sample rate (" + juce::String (layout.sampleRate) + " Hz)");

    // The reader takes the stream over, and the true argument deletes it if no reader can be made.
    // The bare pointer may therefore be used only after the null check below, and for as long as
    // the reader lives.
    auto* checked = new CheckedWavStream (std::move (stream), layout);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (checked, true));

    // The header is this host's own, so JUCE reads exactly the layout that was checked.
    if (reader == nullptr || reader->lengthInSamples != layout.numFrames || (int) reader->numChannels != layout.numChannels)
        failRuntime ("--in: " + path + " is not a WAV file this host can read");

    const auto description = path + " (" + layout.describeEncoding() + " WAV)";
    return std::make_unique<WavSource> (std::move (reader), *checked, description);
}

std::unique_ptr<SignalSource> makeDemoSource (double sampleRate, double seconds)
{
    return std::make_unique<DemoSource> (sampleRate, seconds);
}

//==============================================================================
WavOutput::WavOutput (const NamedPath& target, double sampleRate, int channels)
    : file (target)
    , numChannels (channels)
{
    auto stream = std::make_unique<juce::FileOutputStream> (file.getTemporaryFile());

    if (! stream->openedOk())
        failRuntime (target.name + ": cannot write beside " + target.file.getFullPathName() + " ("
                     + stream->getStatus().getErrorMessage() + ")");

    juce::WavAudioFormat wav;
    // The unique_ptr holds the stream until a writer exists, because createWriterFor takes no
    // ownership when it returns null.
    writer.reset (wav.createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, bitsPerSample, {}, 0));

    if (writer == nullptr)
        failRuntime (target.name + ": cannot make a " + juce::String (numChannels) + "-channel WAV writer");

    stream.release(); // the writer owns it now
}

WavOutput::~WavOutput() = default; // an uncommitted temporary file goes with it

bool WavOutput::write (const juce::AudioBuffer<float>& buffer, int numFrames)
{
    if (! writer->writeFromAudioSampleBuffer (buffer, 0, numFrames))
        return false;

    // Counted only after a successful write, as close compares this total with the header it reads
    // back.
    framesWritten += numFrames;
    return true;
}

// Ends the writing: the writer is gone afterwards, so write must not be called again.
void WavOutput::close()
{
    writer.reset(); // writes the final header, flushes and closes the stream

    // JUCE's writer reports no failure of its last writes, so the file is read back.
    juce::FileInputStream written (file.getTemporaryFile());
    const auto check = written.openedOk() ? checkWav (written) : WavCheck{};

    if (! check.layout.has_value() || check.layout->numFrames != framesWritten || check.layout->numChannels != numChannels)
        failRuntime (file.getTarget().name + ": writing " + file.getTarget().file.getFullPathName() + " failed (disk full?)");
}

void WavOutput::commit()
{
    // close must have run first. Until then the writer still has the final header to write, and
    // the frame count has not been checked.
    file.commit();
}
} // namespace BrisvaneHost
