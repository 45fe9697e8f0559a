/*
 * Walks the chunks of a RIFF or RF64 stream and either returns a complete layout or the reason
 * there is none. checkWav drives the walk and passes the fmt chunk to readFormat, which checks the
 * fields against each other; the data chunk is only noted on the way and matched with the format
 * after the walk, so the two may come in either order. Failures travel as a WavCheck without a
 * layout, built by a few small helpers that fix the wording. Sizes are compared with the stream's
 * length before they are used as positions.
 */
#include "WavLayout.h"

#include <cstring>
#include <limits>

namespace BrisvaneHost
{
namespace
{
    // Packs the name with its first character in the lowest byte, as a little-endian read of the
    // file gives it: "RIFF" becomes 0x46464952. The array of 5 is four characters and the
    // terminator, so a name of another length does not compile.
    constexpr juce::uint32 chunkId (const char (&name)[5]) noexcept
    {
        return (juce::uint32) (juce::uint8) name[0] | (juce::uint32) (juce::uint8) name[1] << 8
               | (juce::uint32) (juce::uint8) name[2] << 16 | (juce::uint32) (juce::uint8) name[3] << 24;
    }

    constexpr juce::uint16 formatPcm = 1, formatFloat = 3, formatExtensible = 0xfffe;

    // The GUID of a WAVE_FORMAT_EXTENSIBLE sub-format: the plain format tag in its first four
    // bytes, then these twelve for PCM and IEEE float alike.
    constexpr juce::uint8 subFormatTail[12] = { 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };

    constexpr juce::uint32 unknownRf64Size = 0xffffffff; // "see the ds64 chunk"

    const char* const readable = "PCM 8/16/24/32-bit or 32-bit float";

    juce::uint16 u16 (const juce::uint8* p) noexcept { return (juce::uint16) (p[0] | p[1] << 8); }
    juce::uint32 u32 (const juce::uint8* p) noexcept { return juce::ByteOrder::littleEndianInt (p); }
    juce::uint64 u64 (const juce::uint8* p) noexcept { return juce::ByteOrder::littleEndianInt64 (p); }

    /** A chunk's four characters for a message, with anything unprintable as '?'. */
    juce::String nameOf (juce::uint32 id)
    {
        // Unpacks in chunkId's order, lowest byte first. Trailing spaces go, so "fmt " is shown as
        // "fmt".
        juce::String name;

        for (int i = 0; i < 4; ++i)
        {
            const auto c = (char) ((id >> (8 * i)) & 0xff);
            name << (c >= 0x20 && c < 0x7f ? c : '?');
        }

        return name.trimEnd();
    }

    // The empty layout is what marks a failure; callers test that, not the text.
    WavCheck refused (const juce::String& problem) { return { std::nullopt, problem }; }

    WavCheck notAWav() { return refused ("is not a WAV file this host can read (" + juce::String (readable) + ")"); }

    // Used for well-formed files in an encoding that is not supported, as opposed to damaged, for
    // contradictory contents, and cutShort, for missing bytes.
    WavCheck unreadable (const juce::String& what)
    {
        return refused ("is not a WAV file this host can read: " + what + " (" + readable + ")");
    }

    WavCheck damaged (const juce::String& what) { return refused ("is damaged: " + what); }
    WavCheck cutShort (const juce::String& what) { return refused ("is cut short: " + what); }

    /** The fmt chunk's fields, checked against each other; the problem when they do not fit. */
    WavCheck readFormat (const juce::uint8* fmt, juce::uint64 size)
    {
        // size is what the chunk claims, while fmt points to at most 40 bytes of it. Each group of
        // fields is read only after size has been shown to cover it.
        if (size < 16)
            return damaged ("its fmt chunk holds " + juce::String ((juce::int64) size) + " bytes, fewer than the 16 of every WAV");

        WavLayout layout;
        auto format = u16 (fmt);
        layout.numChannels = u16 (fmt + 2);
        layout.sampleRate = u32 (fmt + 4);
        layout.bytesPerFrame = u16 (fmt + 12);
        layout.bitsPerSample = u16 (fmt + 14);

        // The extensible form keeps the real format tag in its sub-format, so it is resolved here
        // and the checks below treat both forms alike.
        if (format == formatExtensible)
        {
            if (size < 40)
                return damaged ("its fmt chunk says WAVE_FORMAT_EXTENSIBLE but holds only " + juce::String ((juce::int64) size)
                                + " of its 40 bytes");

            // Valid bits may be fewer than the container's: 20 in 24-bit samples passes, and the
            // layout still says 24. 20 in 16-bit samples is refused.
            const auto validBits = (int) u16 (fmt + 18);

            if (validBits > layout.bitsPerSample)
                return damaged ("its fmt chunk gives " + juce::String (validBits) + " valid bits in "
                                + juce::String (layout.bitsPerSample) + "-bit samples");

            const auto subFormat = u32 (fmt + 24);

            // The upper half of the first four bytes must be zero, or the cast below would drop it
            // and 0x00010001 would pass as PCM.
            if (std::memcmp (fmt + 28, subFormatTail, sizeof (subFormatTail)) != 0 || subFormat > 0xffff)
                return unreadable ("an extensible sub-format other than PCM or float");

            format = (juce::uint16) subFormat;
        }

        if (format != formatPcm && format != formatFloat)
            return unreadable ("format tag 0x" + juce::String::toHexString ((int) format).paddedLeft ('0', 4));

        layout.isFloat = format == formatFloat;
        const auto bits = layout.bitsPerSample;

        if (layout.isFloat ? bits != 32 : (bits != 8 && bits != 16 && bits != 24 && bits != 32))
            return unreadable (layout.describeEncoding() + (layout.isFloat ? "" : " PCM"));

        // Has to be caught by itself: 0 channels with 0-byte frames would agree in the next check
        // and lead to a division by zero later.
        if (layout.numChannels == 0)
            return damaged ("its fmt chunk gives 0 channels");

        // Stereo 24-bit must give 2 * 24 / 8 = 6 bytes; samples padded to 8-byte frames are
        // refused. After this check bytesPerFrame is at least 1, which the divisions further down
        // depend on.
        if (layout.bytesPerFrame != layout.numChannels * bits / 8)
            return damaged ("its fmt chunk gives " + juce::String (layout.bytesPerFrame) + "-byte frames, but "
                            + juce::String (layout.numChannels) + " channels of " + juce::String (bits) + " bits take "
                            + juce::String (layout.numChannels * bits / 8));

        // dataStart and numFrames are still 0 here; checkWav fills them in at the end.
        return { layout, {} };
    }

    /** "N bytes (T s)" when the format is known, else "N bytes". */
    juce::String bytesAndSeconds (juce::uint64 bytes, const std::optional<WavLayout>& format)
    {
        juce::String text = juce::String ((juce::int64) bytes) + " bytes";

        // Only whole frames count towards the time: 176400 bytes in 4-byte frames at 44100 Hz are
        // 44100 frames, or 1.00 s. A rate of 0 gets no time, as it cannot be divided by.
        if (format.has_value() && format->sampleRate > 0)
            text << " (" << juce::String ((double) (bytes / (juce::uint64) format->bytesPerFrame) / format->sampleRate, 2) << " s)";

        return text;
    }
} // namespace

juce::String WavLayout::describeEncoding() const
{
    return juce::String (bitsPerSample) + "-bit" + (isFloat ? " float" : "");
}

WavCheck checkWav (juce::InputStream& file)
{
    const auto fileSize = file.getTotalLength();
    // One buffer for all reads, big enough for an extensible fmt chunk. Each readAt overwrites it,
    // so values needed later are copied out first, and no read may ask for more than 40 bytes.
    juce::uint8 header[40];

    const auto readAt = [&file, &header] (juce::int64 position, int bytes)
    {
        return file.setPosition (position) && file.read (header, bytes) == bytes;
    };

    // A stream that cannot tell its length reports a negative one and is refused here too.
    if (fileSize < 12 || ! readAt (0, 12) || u32 (header + 8) != chunkId ("WAVE"))
        return notAWav();

    const bool isRf64 = u32 (header) == chunkId ("RF64");

    if (! isRf64 && u32 (header) != chunkId ("RIFF"))
        return notAWav();

    // Where the RIFF chunk says it ends; it may claim more than the file holds.
    juce::uint64 riffEnd = 8 + (juce::uint64) u32 (header + 4);
    juce::uint64 rf64DataSize = 0;
    juce::int64 position = 12;

    if (isRf64)
    {
        // RF64 keeps the sizes that do not fit 32 bits in a ds64 chunk, which comes first.
        if (fileSize < 12 + 8 + 28 || ! readAt (12, 8 + 24) || u32 (header) != chunkId ("ds64") || u32 (header + 4) < 28)
            return damaged ("it is an RF64 file without its ds64 chunk");

        const auto riffSize = u64 (header + 8);
        // Leaves out the 8 header bytes for huge sizes, where adding them could wrap round to a
        // small number. Such a value still exceeds the file's length and ends as cut short.
        riffEnd = riffSize < (juce::uint64) std::numeric_limits<juce::int64>::max() ? 8 + riffSize : riffSize;
        rf64DataSize = u64 (header + 16);
        const auto ds64Size = (juce::int64) u32 (header + 4);
        // Chunks start at even offsets, so an odd size is followed by a pad byte. The smallest
        // ds64, 28 bytes, puts the next chunk at 48.
        position = 12 + 8 + ds64Size + (ds64Size & 1);
    }

    std::optional<WavLayout> format;
    int formatChunks = 0, dataChunks = 0;
    juce::int64 dataStart = 0;
    juce::uint64 dataBytes = 0;
    bool lastPadMissing = false;

    // Stops at whichever end comes first, the claimed one or the real one; the difference between
    // them is judged after the loop.
    while ((juce::uint64) position < riffEnd && position < fileSize)
    {
        // A few bytes too few for another chunk: padding some writers leave; nothing reads them.
        if ((juce::uint64) position + 8 > riffEnd && riffEnd <= (juce::uint64) fileSize)
            break;

        if (position + 8 > fileSize || ! readAt (position, 8))
            return cutShort ("it ends inside the header of a chunk, at byte " + juce::String (position));

        const auto id = u32 (header);
        auto size = (juce::uint64) u32 (header + 4);

        // Only the marker value is replaced; an RF64 data chunk with an ordinary 32-bit size keeps
        // it.
        if (isRf64 && id == chunkId ("data") && size == unknownRf64Size)
            size = rf64DataSize;

        const auto bodyStart = position + 8;
        const auto held = (juce::uint64) (fileSize - bodyStart);

        // Comes before size is added to a position or cast to a signed type: once it is within the
        // file, neither can overflow. It also makes a truncated file read as cut short rather than
        // damaged.
        if (size > held)
        {
            const auto what = id == chunkId ("data") ? juce::String ("data") : "'" + nameOf (id) + "'";
            return cutShort ("its " + what + " chunk claims " + bytesAndSeconds (size, format) + " but the file holds "
                             + bytesAndSeconds (held, format));
        }

        if ((juce::uint64) bodyStart + size > riffEnd)
            return damaged ("its '" + nameOf (id) + "' chunk runs past the end of the RIFF chunk");

        if (id == chunkId ("fmt "))
        {
            if (++formatChunks > 1)
                return damaged ("it has two fmt chunks");

            // Longer fmt chunks are legal, so only the part that fits the buffer is read, while
            // readFormat still gets the full size.
            const auto bytes = (int) std::min<juce::uint64> (size, sizeof (header));

            if (! readAt (bodyStart, bytes))
                return cutShort ("its fmt chunk cannot be read");

            auto check = readFormat (header, size);

            if (! check.layout.has_value())
                return check;

            format = check.layout;
        }
        else if (id == chunkId ("data"))
        {
            if (++dataChunks > 1)
                return damaged ("it has two data chunks");

            // The walk goes on after the data, so a broken or second chunk behind it is still
            // found.
            dataStart = bodyStart;
            dataBytes = size;
        }

        const auto bodyEnd = bodyStart + (juce::int64) size;

        // The pad byte after an odd-sized last chunk is often left out.
        if ((size & 1) != 0 && bodyEnd == fileSize)
        {
            lastPadMissing = true;
            position = bodyEnd;
            break;
        }

        // A 5-byte body at 100 ends at 105, and the next chunk is looked for at 106.
        position = bodyEnd + (juce::int64) (size & 1);
    }

    // Tested before the missing-chunk checks, since a truncated file may lack a chunk for that
    // very reason. The exception covers the omitted pad byte: a 3-byte body at 44 ends the file at
    // 47, while the RIFF size may count the pad and say 48.
    if (riffEnd > (juce::uint64) fileSize && ! (lastPadMissing && riffEnd == (juce::uint64) fileSize + 1))
        return cutShort ("its RIFF header claims " + juce::String ((juce::int64) (riffEnd - 8)) + " bytes but the file holds "
                         + juce::String (fileSize - 8));

    if (! format.has_value())
        return damaged ("it has no fmt chunk");

    if (dataChunks == 0)
        return damaged ("it has no data chunk");

    // 10 bytes in 4-byte frames are refused rather than rounded down to 2 frames. An empty data
    // chunk passes and gives 0 frames.
    if (dataBytes % (juce::uint64) format->bytesPerFrame != 0)
        return damaged ("its data chunk holds " + juce::String ((juce::int64) dataBytes) + " bytes, not a whole number of "
                        + juce::String (format->bytesPerFrame) + "-byte frames");

    auto layout = *format;
    layout.dataStart = dataStart;
    layout.numFrames = (juce::int64) (dataBytes / (juce::uint64) layout.bytesPerFrame);
    return { layout, {} };
}
} // namespace BrisvaneHost
