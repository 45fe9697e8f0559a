// The command-line host on input it cannot use: a missing or broken bundle, a damaged WAV or
// state file, an output where none can go. One table of cases, each run in a fresh folder of
// fixtures: each must exit non-zero with one clear error line and leave that folder exactly as it
// was (no new file or folder, none replaced, every input byte for byte). Most cases fail before
// the module is loaded, so a case costs little more than starting the program.
#include "HostCommandLine.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using namespace HostCommandLine;

// Outside the case's folder, where no folder may appear: the root of the file system.
const juce::File missingAtTheRoot{ "/nonexistent-brisvane-host" };

// Makes an input file with exactly these bytes, empty or not, creating its folders on the way. It
// returns void because gtest's ASSERT macros may only be used in a function that returns nothing.
void writeFile (const juce::File& file, const juce::MemoryBlock& bytes)
{
    // Creates missing parents as well, so a caller can name a deep path such as
    // Broken.vst3/Contents/x86_64-linux/Broken.so in a folder that does not exist yet. A folder
    // that is already there counts as success.
    ASSERT_TRUE (file.getParentDirectory().createDirectory());

    // replaceWithData deletes the file for no bytes.
    if (bytes.isEmpty())
        ASSERT_TRUE (file.deleteFile() && file.create()) << file.getFullPathName();
    else
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize())) << file.getFullPathName();
}

/** The file every WAV case renders. */
void writeIn (const juce::File& dir, const juce::MemoryBlock& bytes)
{
    // The name has to stay the same as the one in RENDER_IN, or the cases that use both would fail
    // on a missing file instead of on the damage they describe.
    writeFile (dir.getChildFile ("in.wav"), bytes);
}

// The length comes from strlen, so the terminating zero is left out and text stops at its first
// zero byte. Bytes that contain zeros need an explicit length instead, as the extensible fmt case
// passes to append.
juce::MemoryBlock bytesOf (const char* text)
{
    return { text, std::strlen (text) };
}

// Bytes that look like no format but are the same in each run, because the seed is fixed. A case
// that fails can therefore be repeated with identical input.
juce::MemoryBlock randomBytes (int n, int seed)
{
    juce::MemoryBlock bytes ((size_t) n);
    juce::Random random (seed);
    random.fillBitsRandomly (bytes.getData(), bytes.getSize());
    return bytes;
}

/** Stereo 16-bit frames, the body of a data chunk. */
juce::MemoryBlock frames16 (int n)
{
    // One frame is two samples of two bytes, so n frames take 4 * n bytes: frames16 (100) is the
    // 400 in the sizes below, and frames16 (1000) the 4000 bytes that an expected message quotes.
    return pcmBody (pcmSamples (2 * n, 16), 16);
}

// A sound fmt chunk for the cases whose damage lies elsewhere: PCM, 2 channels, 48 kHz, 16 bits.
// That makes 4-byte frames and 192000 bytes a second, from which the expected messages get their
// durations.
RiffChunk stereo16Fmt()
{
    return { "fmt ", fmtBody (1, 2, 48000, 16) };
}

/** A WAV with this fmt chunk and 100 frames of data whose size fits it. */
juce::MemoryBlock wavWithFmt (const juce::MemoryBlock& fmt, int bytesPerFrame)
{
    // The data is a whole number of frames, so that the fmt chunk is the only thing to complain
    // about. For a frame size of 0 (the case without channels) the lower bound of 1 still gives
    // 100 bytes rather than an empty data chunk.
    return riffFile ({ { "fmt ", fmt }, { "data", randomBytes (100 * std::max (1, bytesPerFrame), 5) } });
}

/** The module's state as its getStateInformation writes it: JUCE's binary XML. */
juce::MemoryBlock binaryXml (const char* xml)
{
    // The text must be well-formed XML: parseXML returns a null pointer otherwise, and it is
    // dereferenced here. The case with XML that does not parse therefore writes its bytes by hand.
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (juce::String (xml)), block);
    return block;
}

// A small valid state that cases damage after encoding it. Its encoded XML is the 111 bytes that
// the StateCutShort message quotes, so a change to this text changes that number too.
const char* const moduleStateXml = "<PARAMS presetName=\"Console Warm\"><PARAM id=\"input\" value=\"4\"/></PARAMS>";

//==============================================================================
/** Every path under a folder and what is there, without following links: a folder (by its
    inode), a link (by its target) or a file (by its inode, size and bytes). */
std::map<std::string, std::string> snapshot (const juce::File& folder)
{
    namespace fs = std::filesystem;
    // Paths are recorded relative to this root. The root folder itself gets no entry, only what
    // lies below it.
    const fs::path root = folder.getFullPathName().toStdString();
    // Sorted by path, so two snapshots compare equal whatever order the file system lists its
    // entries in.
    std::map<std::string, std::string> entries;

    // By default this iterator does not enter linked folders. The case that links "here" to "."
    // depends on it, since following that link would lead back into the same folder again and
    // again.
    for (const auto& entry : fs::recursive_directory_iterator (root))
    {
        struct stat info;
        const auto& path = entry.path();

        // lstat describes a link itself where stat would describe its target. Without it alias.wav
        // would be recorded as a second copy of good.wav, and its replacement by a real file could
        // go unnoticed.
        if (::lstat (path.c_str(), &info) != 0)
            continue;

        std::string what;

        // The inode in the folder and file entries is what reveals a replacement: a new file
        // renamed over the old one has another inode even when its bytes are the same.
        if (S_ISLNK (info.st_mode))
            what = "link to " + fs::read_symlink (path).string();
        else if (S_ISDIR (info.st_mode))
            what = "folder, inode " + std::to_string (info.st_ino);
        else
        {
            juce::MemoryBlock bytes;
            juce::File (juce::String (path.string())).loadFileAsData (bytes);
            // The hash stands for the content, which keeps a reported change to one readable line.
            // std::hash only promises equal results within one run of a program, which is enough
            // because both snapshots are taken by the same process.
            what = "file, inode " + std::to_string (info.st_ino) + ", " + std::to_string (bytes.getSize()) + " bytes, hash "
                   + std::to_string (std::hash<std::string_view>() ({ static_cast<const char*> (bytes.getData()), bytes.getSize() }));
        }

        // The relative path is the key, for example Empty.vst3/Contents, and also what a failure
        // prints.
        entries[fs::relative (path, root).string()] = what;
    }

    // Two of these are compared by changesBetween, one taken before the program runs and one
    // after.
    return entries;
}

/** brisvane-host run by a shell that first limits the size of any file it writes (to that
    many of the shell's ulimit blocks) and ignores the signal the limit sends, so that a write
    past it fails as on a full disk. */
RunResult runWithFileSizeLimit (int blocks, const juce::StringArray& arguments)
{
    // The program becomes $0 and its arguments "$@", so paths with spaces or quotes reach it
    // untouched by the shell. The limit and the ignored signal both survive exec, and exec makes
    // the exit code the program's own. The && chain means the program does not run at all if the
    // limit cannot be set.
    juce::StringArray command{ "/bin/sh", "-c", "ulimit -f " + juce::String (blocks) + " && trap '' XFSZ && exec \"$0\" \"$@\"", program().getFullPathName() };
    command.addArray (arguments);
    return runCommand (command);
}

/** The one line of result that reports an error, or the whole output when there is not one. */
juce::String theErrorLine (const RunResult& result)
{
    // All matching lines are collected instead of stopping at the first, because a second error
    // line for the same fault is a failure too.
    juce::StringArray errors;

    for (const auto& line : juce::StringArray::fromLines (result.output))
        if (line.contains ("error:"))
            errors.add (line);

    // The fallback does not begin with "brisvane-host: error: ", so a caller's check of the start
    // of the line fails and prints the whole output with it.
    return errors.size() == 1 ? errors[0] : "not one error line in:\n" + result.output;
}

/** What differs between two snapshots, a line each; empty when nothing does. */
std::string changesBetween (const std::map<std::string, std::string>& before, const std::map<std::string, std::string>& after)
{
    // Stays empty when the snapshots agree, which is what the tests compare it with.
    std::string changes;

    // This pass finds what was removed or changed, looking up each old path among the new ones. It
    // cannot see new paths, which is why a second pass follows.
    for (const auto& [path, what] : before)
    {
        const auto it = after.find (path);

        if (it == after.end())
            changes += "removed " + path + " (" + what + ")\n";
        else if (it->second != what)
            changes += "changed " + path + ": " + what + " -> " + it->second + "\n";
    }

    // Only paths that are new are reported here, as changed ones were handled above. A renamed
    // file therefore shows up as one removed line and one added line.
    for (const auto& [path, what] : after)
        if (before.find (path) == before.end())
            changes += "added " + path + " (" + what + ")\n";

    return changes;
}

//==============================================================================
struct ErrorCase
{
    // Also names the case's own folder under host-errors, so two rows must not share a name.
    const char* name;
    // The placeholders are needed because the table is built before any test runs, when the case's
    // folder does not exist yet. The test body replaces them.
    std::vector<const char*> arguments; // {bundle}, {broken}, {dir} are filled in
    // In this table 2 goes with a command, option or value the program rejects, and 1 with a
    // bundle, input file or output path it cannot use.
    int exitCode;
    // A fragment is enough, since the test looks for it anywhere in the error line.
    const char* message;                               // in the error line, with {dir} filled in
    // A plain function pointer, so the lambdas in the table cannot capture anything and get the
    // folder as their argument. Rows that leave it out make do with the fixtures SetUp writes for
    // every case.
    void (*prepare) (const juce::File& dir) = nullptr; // fixtures of this case alone
};

// gtest calls this to print a parameter. Without it, a failure would show the raw bytes of the
// struct instead of the case's name.
void PrintTo (const ErrorCase& c, std::ostream* os) { *os << c.name; }

// Expands to six list items, the whole command line of a case that writes its own in.wav. It is
// undefined again after the table.
#define RENDER_IN "render", "{bundle}", "--in", "{dir}/in.wav", "--out", "{dir}/out.wav"

const ErrorCase errorCases[] = {
    // Bundles and command lines.
    { "MissingBundle", { "info", "{dir}/Nowhere.vst3" }, 1, "no such bundle" },
    { "BundleWithGarbageModule", { "info", "{broken}" }, 1, "is not a shared library" },
    { "BundleWithoutModule", { "info", "{dir}/Empty.vst3" }, 1, "has no module for this machine" },
    { "FileThatIsNoBundle", { "info", "{dir}/notes.txt" }, 1, "not a VST3 bundle" },
    { "RateOtherThanTheWavs", { "render", "{bundle}", "--in", "{dir}/mono.wav", "--rate", "48000", "--out", "{dir}/out.wav" }, 2, "does not resample" },
    { "UnknownParameter", { "render", "{bundle}", "--set", "mix=0.5", "--out", "{dir}/out.wav" }, 2, "unknown parameter \"mix\"" },
    { "UnknownPreset", { "render", "{bundle}", "--preset", "Console Lukewarm", "--out", "{dir}/out.wav" }, 2, "unknown factory preset" },
    { "ValueAboveRange", { "render", "{bundle}", "--set", "input=24.5", "--out", "{dir}/out.wav" }, 2, "value 24.5 for Input is out of range (0 to 24 dB)" },
    { "ValueBelowRange", { "render", "{bundle}", "--set", "output=-20.5", "--out", "{dir}/out.wav" }, 2, "out of range (-20 to 12 dB)" },
    { "SwitchBetweenSteps", { "render", "{bundle}", "--set", "bypass=0.5", "--out", "{dir}/out.wav" }, 2, "takes a whole step" },
    { "OnOffForANumber", { "render", "{bundle}", "--set", "drive=on", "--out", "{dir}/out.wav" }, 2, "takes a number" },
    { "SetWithoutValue", { "render", "{bundle}", "--set", "input", "--out", "{dir}/out.wav" }, 2, "malformed --set \"input\"" },
    { "SetWithWords", { "render", "{bundle}", "--set", "drive=lots", "--out", "{dir}/out.wav" }, 2, "malformed --set" },
    { "SetNotFinite", { "render", "{bundle}", "--set", "drive=nan", "--out", "{dir}/out.wav" }, 2, "malformed --set" },
    { "MissingOut", { "render", "{bundle}" }, 2, "render needs --out" },
    { "UnknownOption", { "render", "{bundle}", "--gain", "3", "--out", "{dir}/out.wav" }, 2, "unknown option --gain" },
    { "BlockSizeZero", { "render", "{bundle}", "--block", "0", "--out", "{dir}/out.wav" }, 2, "--block 0 is out of range" },
    { "PresetFileThatIsNoXml", { "render", "{bundle}", "--preset-file", "{dir}/notes.txt", "--out", "{dir}/out.wav" }, 1, "is not an XML preset file" },
    { "UnknownCommand", { "frobnicate" }, 2, "unknown command" },
    { "HelpWithAnArgument", { "help", "render" }, 2, "got an unexpected argument" },

    // WAV files: what they are, and whether their header agrees with the file.
    { "MissingWav", { "render", "{bundle}", "--in", "{dir}/missing.wav", "--out", "{dir}/out.wav" }, 1, "no such file" },
    { "WavThatIsNoWav", { "render", "{bundle}", "--in", "{dir}/garbage.wav", "--out", "{dir}/out.wav" }, 1, "is not a WAV file" },
    { "WavWithThreeChannels", { "render", "{bundle}", "--in", "{dir}/three.wav", "--out", "{dir}/out.wav" }, 1, "has 3 channels" },
    { "WavClaimingFourGigabytesInFourKilobytes", { RENDER_IN }, 1, "is cut short: its data chunk claims 4294967040 bytes (22369.62 s) but the file holds 4000 bytes (0.02 s)", [] (const juce::File& d)
      { writeIn (d, riffFile ({ stereo16Fmt(), { "data", frames16 (1000), 0xffffff00u } }, 0xfffffff0u)); } },
    { "WavCutShortAtAQuarterOfItsLength", { RENDER_IN }, 1, "is cut short: its data chunk claims 192000 bytes (1.00 s) but the file holds 49920 bytes (0.26 s)", [] (const juce::File& d)
      { writeIn (d, riffFile ({ stereo16Fmt(), { "data", frames16 (12480), 192000u } }, 36 + 192000u)); } },
    { "WavWhoseRiffHeaderClaimsMore", { RENDER_IN }, 1, "is cut short: its RIFF header claims", [] (const juce::File& d)
      { writeIn (d, riffFile ({ stereo16Fmt(), { "data", frames16 (100) } }, 36 + 400 + 1000)); } },
    { "WavEndingInsideAChunkHeader", { RENDER_IN }, 1, "is cut short: it ends inside the header of a chunk", [] (const juce::File& d)
      {
          // The RIFF size allows for one more chunk of 8 header bytes and 16 bytes of body, so
          // what follows the data counts as a chunk that was begun and not as stray bytes after
          // the end.
          auto bytes = riffFile ({ stereo16Fmt(), { "data", frames16 (100) } }, 36 + 400 + 8 + 16);
          // Three of the eight bytes of a chunk header, so neither its name nor its size can be
          // read in full. The expected message is the one about the chunk header, although the
          // RIFF size claims too much as well.
          bytes.append ("LIS", 3);
          writeIn (d, bytes);
      } },
    { "WavWithAMetadataChunkClaimingMore", { RENDER_IN }, 1, "is cut short: its 'LIST' chunk claims 2147483632 bytes", [] (const juce::File& d)
      { writeIn (d, riffFile ({ { "LIST", randomBytes (20, 2), 0x7ffffff0u }, stereo16Fmt(), { "data", frames16 (100) } })); } },
    { "WavWithDataPastItsRiffChunk", { RENDER_IN }, 1, "is damaged: its 'data' chunk runs past the end of the RIFF chunk", [] (const juce::File& d)
      { writeIn (d, riffFile ({ stereo16Fmt(), { "data", frames16 (100) } }, 36 + 100)); } },
    { "Rf64WhoseDs64ClaimsMore", { RENDER_IN }, 1, "is cut short: its data chunk claims 1000000000000 bytes", [] (const juce::File& d)
      {
          // The first number is the true RIFF size: "WAVE" 4, the ds64 chunk 36, fmt 24, the data
          // header 8 and 400 bytes of data. Only the data size is false, and it agrees with the
          // frame count (1000000000000 / 4 = 250000000000), so the comparison with the file's real
          // length has to catch it.
          const auto ds64 = ds64Body (4 + 36 + 24 + 8 + 400, 1000000000000, 250000000000);
          // In an RF64 file a 32-bit size of 0xffffffff means that the real size is in the ds64
          // chunk, which comes first for that reason.
          writeIn (d, riffFile ({ { "ds64", ds64 }, stereo16Fmt(), { "data", frames16 (100), 0xffffffffu } }, 0xffffffffu, "RF64"));
      } },
    { "Rf64WithoutItsDs64Chunk", { RENDER_IN }, 1, "is damaged: it is an RF64 file without its ds64 chunk", [] (const juce::File& d)
      { writeIn (d, riffFile ({ stereo16Fmt(), { "data", frames16 (100) } }, {}, "RF64")); } },
    { "WavWithoutFmtChunk", { RENDER_IN }, 1, "is damaged: it has no fmt chunk", [] (const juce::File& d)
      { writeIn (d, riffFile ({ { "data", frames16 (100) } })); } },
    { "WavWithoutDataChunk", { RENDER_IN }, 1, "is damaged: it has no data chunk", [] (const juce::File& d)
      { writeIn (d, riffFile ({ stereo16Fmt() })); } },
    { "WavWithTwoDataChunks", { RENDER_IN }, 1, "is damaged: it has two data chunks", [] (const juce::File& d)
      { writeIn (d, riffFile ({ stereo16Fmt(), { "data", frames16 (100) }, { "data", frames16 (50) } })); } },
    { "WavWithTwoFmtChunks", { RENDER_IN }, 1, "is damaged: it has two fmt chunks", [] (const juce::File& d)
      { writeIn (d, riffFile ({ stereo16Fmt(), stereo16Fmt(), { "data", frames16 (100) } })); } },
    { "WavWithAShortFmtChunk", { RENDER_IN }, 1, "its fmt chunk holds 14 bytes", [] (const juce::File& d)
      { writeIn (d, riffFile ({ { "fmt ", randomBytes (14, 3) }, { "data", frames16 (100) } })); } },
    { "ExtensibleWavWithoutItsExtension", { RENDER_IN }, 1, "says WAVE_FORMAT_EXTENSIBLE but holds only 18 of its 40 bytes", [] (const juce::File& d)
      {
          // The tag 0xfffe announces the extensible layout of 40 bytes, but fmtBody writes only
          // the basic 16.
          auto fmt = fmtBody (0xfffe, 2, 48000, 16);
          // With the two bytes of the extension's size field the chunk reaches the 18 bytes the
          // message quotes. The length is explicit because the bytes are zeros.
          fmt.append ("\0\0", 2);
          writeIn (d, wavWithFmt (fmt, 4));
      } },
    { "ExtensibleWavOfAnotherSubFormat", { RENDER_IN }, 1, "an extensible sub-format other than PCM or float", [] (const juce::File& d)
      {
          auto fmt = extensibleFmtBody (1, 2, 48000, 16, 16);
          // The sub-format GUID fills bytes 24 to 39 of the chunk. One flipped bit at its end
          // leaves the format code at its start reading PCM, so the case passes only if the whole
          // GUID is compared.
          static_cast<char*> (fmt.getData())[39] ^= 0x40; // the GUID's last byte
          writeIn (d, wavWithFmt (fmt, 4));
      } },
    { "ExtensibleWavWithMoreValidBitsThanItsSamples", { RENDER_IN }, 1, "gives 24 valid bits in 16-bit samples", [] (const juce::File& d)
      { writeIn (d, wavWithFmt (extensibleFmtBody (1, 2, 48000, 16, 24), 4)); } },
    { "CompressedWav", { RENDER_IN }, 1, "format tag 0x0055", [] (const juce::File& d)
      { writeIn (d, wavWithFmt (fmtBody (0x55, 2, 48000, 16), 4)); } },
    { "TwelveBitWav", { RENDER_IN }, 1, "12-bit PCM", [] (const juce::File& d)
      { writeIn (d, wavWithFmt (fmtBody (1, 1, 48000, 12, 2), 2)); } },
    { "SixtyFourBitFloatWav", { RENDER_IN }, 1, "64-bit float", [] (const juce::File& d)
      { writeIn (d, wavWithFmt (fmtBody (3, 1, 48000, 64), 8)); } },
    { "WavWithNoChannels", { RENDER_IN }, 1, "its fmt chunk gives 0 channels", [] (const juce::File& d)
      { writeIn (d, wavWithFmt (fmtBody (1, 0, 48000, 16), 0)); } },
    { "WavWhoseFramesDisagreeWithItsChannels", { RENDER_IN }, 1, "gives 3-byte frames, but 2 channels of 16 bits take 4", [] (const juce::File& d)
      { writeIn (d, wavWithFmt (fmtBody (1, 2, 48000, 16, 3), 3)); } },
    { "WavWithAPartFrame", { RENDER_IN }, 1, "holds 402 bytes, not a whole number of 4-byte frames", [] (const juce::File& d)
      { writeIn (d, riffFile ({ stereo16Fmt(), { "data", randomBytes (402, 4) } })); } },
    { "WavWithNoSampleRate", { RENDER_IN }, 1, "has an unusable sample rate (0 Hz)", [] (const juce::File& d)
      { writeIn (d, wavWithFmt (fmtBody (1, 2, 0, 16), 4)); } },

    // State files: only the module's own state or this host's state file.
    { "MissingStateFile", { "render", "{bundle}", "--state-in", "{dir}/none.bin", "--out", "{dir}/out.wav" }, 1, "--state-in: no such file" },
    { "RandomBytesAsTheStateOfARender", { "render", "{bundle}", "--state-in", "{dir}/random.bin", "--out", "{dir}/out.wav" }, 1, "random.bin is not a state of this module or of this host: it does not start with JUCE's binary XML header" },
    { "RandomBytesAsTheStateToSave", { "state", "{bundle}", "--state-in", "{dir}/random.bin", "--out", "{dir}/saved.bin" }, 1, "is not a state of this module or of this host" },
    { "RandomBytesAsTheStateToAnalyze", { "analyze", "{bundle}", "--state-in", "{dir}/random.bin", "--out", "{dir}/analysis" }, 1, "is not a state of this module or of this host" },
    { "RandomBytesAsTheStateToShow", { "screenshot", "{bundle}", "{dir}/shot.png", "--state-in", "{dir}/random.bin" }, 1, "is not a state of this module or of this host" },
    { "EmptyStateFile", { "state", "{bundle}", "--state-in", "{dir}/state.bin", "--out", "{dir}/saved.bin" }, 1, "state.bin is empty", [] (const juce::File& d)
      { writeFile (d.getChildFile ("state.bin"), {}); } },
    { "StateCutShort", { "state", "{bundle}", "--state-in", "{dir}/state.bin", "--out", "{dir}/saved.bin" }, 1, "its header claims 111 bytes of XML, but 97 follow", [] (const juce::File& d)
      {
          auto state = binaryXml (moduleStateXml);
          // Cuts the end off while the header keeps its claim: 111 bytes less 14 are the 97 in the
          // message.
          state.setSize (state.getSize() - 14);
          writeFile (d.getChildFile ("state.bin"), state);
      } },
    { "StateOfAnotherPlugIn", { "state", "{bundle}", "--state-in", "{dir}/state.bin", "--out", "{dir}/saved.bin" }, 1, "its root element is <STATE>, not <PARAMS> or <VST3PluginState>", [] (const juce::File& d)
      { writeFile (d.getChildFile ("state.bin"), binaryXml ("<STATE gain=\"1\"/>")); } },
    { "StateWhoseXmlDoesNotParse", { "state", "{bundle}", "--state-in", "{dir}/state.bin", "--out", "{dir}/saved.bin" }, 1, "its XML does not parse", [] (const juce::File& d)
      {
          juce::MemoryBlock state;
          // The false makes the stream start with an empty block instead of appending to what is
          // there.
          juce::MemoryOutputStream out (state, false);
          out.writeInt (0x21324356);
          // The length of the text alone: 8 characters for <PARAMS> and 3 for <P>, without the
          // zero byte written after it. The length has to be right, or the case would be refused
          // as cut short before its XML is parsed.
          out.writeInt (11);
          out.write ("<PARAMS><P>", 11);
          out.writeByte (0);
          // The stream may reserve more room in the block than it has used. Flushing trims the
          // block to the 20 bytes written (4 + 4 + 11 + 1), which matters because the next line
          // reads it while the stream is still alive.
          out.flush();
          writeFile (d.getChildFile ("state.bin"), state);
      } },
    { "StateWithBytesAfterIt", { "state", "{bundle}", "--state-in", "{dir}/state.bin", "--out", "{dir}/saved.bin" }, 1, "20 bytes follow the state that are not the trailer of JUCE's VST3 client", [] (const juce::File& d)
      {
          auto state = binaryXml (moduleStateXml);
          // The state in front stays whole, so only the surplus can be the reason for refusing it.
          // The 20 here is the 20 in the message.
          state.append (randomBytes (20, 6).getData(), 20);
          writeFile (d.getChildFile ("state.bin"), state);
      } },
    { "HostStateHoldingADamagedState", { "state", "{bundle}", "--state-in", "{dir}/state.bin", "--out", "{dir}/saved.bin" }, 1, "the module's state in its <IComponent> is damaged", [] (const juce::File& d)
      {
          juce::XmlElement wrapper ("VST3PluginState");
          // The wrapper and its base64 text are both well formed, so the reader has to decode the
          // inner state and check that as well. The new child element belongs to the wrapper,
          // which deletes it.
          wrapper.createNewChildElement ("IComponent")->addTextElement (randomBytes (200, 7).toBase64Encoding());
          juce::MemoryBlock state;
          juce::AudioProcessor::copyXmlToBinary (wrapper, state);
          writeFile (d.getChildFile ("state.bin"), state);
      } },
    { "StateLargerThanAnyState", { "state", "{bundle}", "--state-in", "{dir}/state.bin", "--out", "{dir}/saved.bin" }, 1, "it is larger than 1024 KiB", [] (const juce::File& d)
      {
          // Two MiB of zeros, with no blocks on the disk.
          const auto file = d.getChildFile ("state.bin");
          // truncate needs a file that exists, so an empty one is made first.
          writeFile (file, {});
          // 2 << 20 is 2097152 bytes, twice the 1024 KiB that the message gives as the limit.
          ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), 2 << 20), 0);
      } },

    // Outputs: in a folder that exists, never a folder, never an input.
    { "OutInAFolderThatDoesNotExist", { "render", "{bundle}", "--out", "{dir}/missing/deeper/out.wav" }, 1, "--out: the folder {dir}/missing/deeper does not exist" },
    { "OutAtTheRootOfAMissingTree", { "render", "{bundle}", "--out", "/nonexistent-brisvane-host/dir/out.wav" }, 1, "the folder /nonexistent-brisvane-host/dir does not exist" },
    { "StateOutInAFolderThatDoesNotExist", { "render", "{bundle}", "--out", "{dir}/out.wav", "--state-out", "{dir}/missing/s.bin" }, 1, "--state-out: the folder {dir}/missing does not exist" },
    { "StateInAFolderThatDoesNotExist", { "state", "{bundle}", "--out", "{dir}/missing/s.bin" }, 1, "--out: the folder {dir}/missing does not exist" },
    { "ScreenshotInAFolderThatDoesNotExist", { "screenshot", "{bundle}", "{dir}/missing/shot.png" }, 1, "OUT.png: the folder {dir}/missing does not exist" },
    { "AnalysisInAFolderWhoseParentDoesNotExist", { "analyze", "{bundle}", "--out", "{dir}/missing/analysis" }, 1, "--out: the folder {dir}/missing does not exist" },
    { "OutIsAnEmptyFolder", { "render", "{bundle}", "--out", "{dir}/empty" }, 1, "--out: {dir}/empty is a folder" },
    { "OutIsAFolderWithFiles", { "render", "{bundle}", "--out", "{dir}/Empty.vst3" }, 1, "is a folder" },
    { "StateOutIsAnEmptyFolder", { "render", "{bundle}", "--out", "{dir}/out.wav", "--state-out", "{dir}/empty" }, 1, "--state-out: {dir}/empty is a folder" },
    { "StateIsAnEmptyFolder", { "state", "{bundle}", "--out", "{dir}/empty" }, 1, "--out: {dir}/empty is a folder" },
    { "ScreenshotIsAnEmptyFolder", { "screenshot", "{bundle}", "{dir}/empty.png" }, 1, "OUT.png: {dir}/empty.png is a folder", [] (const juce::File& d)
      { ASSERT_TRUE (d.getChildFile ("empty.png").createDirectory()); } },
    { "AnalysisFileInTheWayIsAFolder", { "analyze", "{bundle}", "--out", "{dir}" }, 1, "--out: {dir}/summary.json is a folder", [] (const juce::File& d)
      { ASSERT_TRUE (d.getChildFile ("summary.json").createDirectory()); } },
    { "OutIsTheInput", { "render", "{bundle}", "--in", "{dir}/good.wav", "--out", "{dir}/good.wav" }, 1, "--out: {dir}/good.wav is the same file as --in; it would be overwritten" },
    { "OutIsTheInputThroughDotDot", { "render", "{bundle}", "--in", "{dir}/good.wav", "--out", "{dir}/empty/../good.wav" }, 1, "is the same file as --in" },
    { "OutIsALinkToTheInput", { "render", "{bundle}", "--in", "{dir}/good.wav", "--out", "{dir}/alias.wav" }, 1, "--out: {dir}/alias.wav is the same file as --in ({dir}/good.wav)", [] (const juce::File& d)
      { ASSERT_EQ (::symlink ("good.wav", d.getChildFile ("alias.wav").getFullPathName().toRawUTF8()), 0); } },
    { "OutIsAHardLinkToTheInput", { "render", "{bundle}", "--in", "{dir}/good.wav", "--out", "{dir}/hard.wav" }, 1, "is the same file as --in", [] (const juce::File& d)
      { ASSERT_EQ (::link (d.getChildFile ("good.wav").getFullPathName().toRawUTF8(), d.getChildFile ("hard.wav").getFullPathName().toRawUTF8()), 0); } },
    { "OutIsTheInputThroughALinkedFolder", { "render", "{bundle}", "--in", "{dir}/good.wav", "--out", "{dir}/here/good.wav" }, 1, "is the same file as --in", [] (const juce::File& d)
      { ASSERT_EQ (::symlink (".", d.getChildFile ("here").getFullPathName().toRawUTF8()), 0); } },
    { "OutIsTheStateIn", { "state", "{bundle}", "--state-in", "{dir}/random.bin", "--out", "{dir}/random.bin" }, 1, "is the same file as --state-in" },
    { "OutIsThePresetFile", { "render", "{bundle}", "--preset-file", "{dir}/notes.txt", "--out", "{dir}/notes.txt" }, 1, "is the same file as --preset-file" },
    { "OutIsTheBundlesModule", { "state", "{broken}", "--out", "{dir}/Broken.vst3/Contents/x86_64-linux/Broken.so" }, 1, "is the same file as the bundle's module" },
    { "StateOutIsTheOut", { "render", "{bundle}", "--out", "{dir}/both", "--state-out", "{dir}/both" }, 1, "--state-out: {dir}/both is the same file as --out" },
    { "AnalysisOverwritingItsInput", { "analyze", "{bundle}", "--out", "{dir}", "--preset-file", "{dir}/summary.json" }, 1, "--out: {dir}/summary.json is the same file as --preset-file", [] (const juce::File& d)
      { writeFile (d.getChildFile ("summary.json"), bytesOf ("<PARAMS/>")); } },
};

#undef RENDER_IN

// Gives each case a folder of its own with the same basic fixtures, and guards the one path
// outside it that a case names. gtest makes a new object per case and runs SetUp, the test body
// and TearDown in that order. A skip or fatal failure in SetUp leaves out the body but not
// TearDown.
class HostProgramErrors : public ::testing::TestWithParam<ErrorCase>
{
protected:
    void SetUp() override
    {
        if (! program().existsAsFile())
            GTEST_SKIP() << "brisvane-host was not built";

        folder = TestEnvironment::home().getChildFile ("host-errors").getChildFile (GetParam().name);
        // Clears what an earlier run left, since TearDown keeps the folder. Leftovers would enter
        // the first snapshot and could hide a file the program writes again.
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory());

        // A bundle folder whose module is random bytes, and one with no module at all.
        writeFile (folder.getChildFile ("Broken.vst3/Contents/x86_64-linux/Broken.so"), randomBytes (4096, 3));
        // Contents exists but holds no folder for any architecture, so the path looks like a
        // bundle until its module is sought. The same folder serves as an output path that is a
        // folder with something in it.
        ASSERT_TRUE (folder.getChildFile ("Empty.vst3/Contents").createDirectory());
        ASSERT_TRUE (folder.getChildFile ("empty").createDirectory());

        // Serves as a bundle, as a preset file, and as both preset file and output at once. That
        // last case expects the message about the same file, so the paths must be compared before
        // the preset is parsed.
        writeFile (folder.getChildFile ("notes.txt"), bytesOf ("not a plug-in, not a preset"));
        writeFile (folder.getChildFile ("garbage.wav"), bytesOf ("RIFF? no, just text pretending to be audio"));
        // In OutIsTheStateIn this is input and output together, and there too the clash of paths
        // must be reported rather than the unreadable state.
        writeFile (folder.getChildFile ("random.bin"), randomBytes (500, 8));

        juce::AudioBuffer<float> three (3, 1000), mono (1, 1000), good (2, 4800);
        // A new AudioBuffer holds undefined samples, so each is cleared to make the files silent
        // and the same in every run.
        three.clear();
        mono.clear();
        good.clear();
        writeWav (folder.getChildFile ("three.wav"), three, 48000.0, 16);
        // 44.1 kHz on purpose: the case that asks for --rate 48000 with this file must be refused,
        // as the rates differ.
        writeWav (folder.getChildFile ("mono.wav"), mono, 44100.0, 16);
        writeWav (folder.getChildFile ("good.wav"), good, 48000.0, 16);

        // Runs last, so a case can build on the files above: a hard link to good.wav needs
        // good.wav to exist. It still comes before the first snapshot, so what it makes counts as
        // part of the starting state.
        if (GetParam().prepare != nullptr)
            GetParam().prepare (folder);
    }

    // The snapshots cover only the case's folder, so the path at the root needs this check of its
    // own.
    void TearDown() override
    {
        // A case that failed to refuse must not leave its folder at the root behind.
        if (missingAtTheRoot.exists())
        {
            // Records the failure without returning, so that the removal below still runs and the
            // next case does not fail for this one's folder.
            ADD_FAILURE() << missingAtTheRoot.getFullPathName() << " was made";
            missingAtTheRoot.deleteRecursively();
        }
    }

    // Set in SetUp and left on disk afterwards, so the fixtures of a failed case can be looked at
    // until the next run.
    juce::File folder;
};
} // namespace

TEST_P (HostProgramErrors, ExitNonZeroWithAClearMessageAndWriteNothing)
{
    const auto& test = GetParam();
    // Used for the arguments and for the expected message alike, so a row can quote a path the
    // program prints. For example "{dir}/empty is a folder" becomes the full path of this case's
    // empty folder.
    const auto fill = [this] (const juce::String& text)
    {
        return text.replace ("{bundle}", TestEnvironment::builtBundle().getFullPathName())
            .replace ("{broken}", folder.getChildFile ("Broken.vst3").getFullPathName())
            .replace ("{dir}", folder.getFullPathName());
    };

    juce::StringArray arguments;

    for (const char* argument : test.arguments)
        arguments.add (fill (argument));

    // Taken after all fixtures are in place and right before the program runs, so any difference
    // later comes from the run.
    const auto before = snapshot (folder);

    // Limited to 32 MB or more: were a case to render what a header claims, it would fail to
    // write instead of filling the disk.
    const auto result = runWithFileSizeLimit (65536, arguments);
    const auto error = theErrorLine (result);

    // EXPECT rather than ASSERT from here on: a wrong exit code does not hide a wrong message or a
    // file left behind.
    EXPECT_EQ (result.exitCode, test.exitCode) << result.output;
    EXPECT_TRUE (error.startsWith ("brisvane-host: error: ")) << error;
    EXPECT_TRUE (error.contains (fill (test.message))) << "expected \"" << fill (test.message) << "\" in:\n"
                                                       << error;
    // An empty string means nothing was added, removed or replaced. This also catches an input
    // rewritten with identical bytes, through its inode.
    EXPECT_EQ (changesBetween (before, snapshot (folder)), "") << arguments.joinIntoString (" ");
}

// The last argument turns the case's name into the test's name. gtest accepts only letters, digits
// and underscores there, and each name only once.
INSTANTIATE_TEST_SUITE_P (BadInput, HostProgramErrors, ::testing::ValuesIn (errorCases), [] (const auto& testCase)
                          { return std::string (testCase.param.name); });

//==============================================================================
TEST (HostProgramWrites, AFailedWriteLeavesTheOldFileWholeAndNoTemporaryFile)
{
    // This test has no fixture class, so it checks for the program itself.
    if (! program().existsAsFile())
        GTEST_SKIP() << "brisvane-host was not built";

    const auto folder = TestEnvironment::home().getChildFile ("host-failed-writes");
    folder.deleteRecursively();
    // writeFile creates the folder that was just deleted, so no separate step is needed for it.
    writeFile (folder.getChildFile ("old.wav"), bytesOf ("the old render"));
    writeFile (folder.getChildFile ("old.bin"), bytesOf ("the old state"));

    const auto bundle = TestEnvironment::builtBundle().getFullPathName();
    // Captures the folder by reference, which holds as long as the lambda is used inside this
    // test.
    const auto path = [&folder] (const char* name)
    { return folder.getChildFile (name).getFullPathName(); };

    struct Case
    {
        juce::StringArray arguments;
        const char* message;
    };

    // The analysis goes into a folder the command makes, which must go again.
    const Case cases[] = {
        { { "render", bundle, "--seconds", "1", "--out", path ("old.wav"), "--state-out", path ("old.bin") }, "--out: writing" },
        { { "state", bundle, "--out", path ("old.bin") }, "--out: writing" },
        { { "analyze", bundle, "--out", path ("analysis") }, "--out: writing" },
    };

    // The cases share one folder and run in turn, so each also relies on the one before having
    // left old.wav and old.bin alone.
    for (const auto& c : cases)
    {
        // Taken anew for each case, so that a change made by one is not reported again for the
        // next.
        const auto before = snapshot (folder);
        // With 0 blocks a file can still be created, but its first byte cannot be written. The
        // failure thus comes after the paths were accepted, at the point where a half-made output
        // could be left behind.
        const auto result = runWithFileSizeLimit (0, c.arguments); // a disk with no room at all
        const auto error = theErrorLine (result);

        EXPECT_EQ (result.exitCode, 1) << result.output;
        // Both conditions are needed: the start of the line rules out the fallback text of
        // theErrorLine, and the fragment shows that the write itself failed and not an earlier
        // check.
        EXPECT_TRUE (error.startsWith ("brisvane-host: error: ") && error.contains (c.message)) << error;
        // One comparison covers the old files (same inode, same bytes), any temporary file beside
        // them, and the analysis folder, which would appear as an added line.
        EXPECT_EQ (changesBetween (before, snapshot (folder)), "") << c.arguments.joinIntoString (" ");
    }
}
