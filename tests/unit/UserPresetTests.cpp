// User preset files: the folder, names, listing, saving, loading and deleting, with files built
// by hand in the preset folder of this process's temporary HOME.
#include "ParameterValues.h"
#include "TestEnvironment.h"
#include "plugin/PluginProcessor.h"
#include "state/UntrustedXml.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace
{
using namespace ParameterValues;

// Two levels above the preset folder: from .../Brisvane/Presets past Brisvane to the folder that
// holds it. The fixture deletes this one recursively, so presetFolder() has to lie inside the
// temporary home.
juce::File vendorFolder()
{
    return TestEnvironment::presetFolder().getParentDirectory().getParentDirectory();
}

/** Names of everything in the preset folder, hidden entries included. */
juce::StringArray folderEntries()
{
    // Unlike getUserPresetNames this leaves nothing out, so a temporary file left behind by a save
    // would show up in the comparison.
    juce::StringArray names;

    for (const auto& f : TestEnvironment::presetFolder().findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        names.add (f.getFileName());

    // The file system returns entries in no fixed order, and the tests compare whole lists.
    names.sort (false);
    return names;
}

/** Each test starts from an empty preset folder, made by the processor it builds. */
class UserPresets : public ::testing::Test
{
protected:
    UserPresets()
    {
        // Must come before the processor is built, since its construction creates the folder.
        // Leftovers of a run that was broken off go here too.
        vendorFolder().deleteRecursively();
        processor = std::make_unique<BrisvaneProcessor>();
        set (*processor, before);
        manager().setActivePresetName ("Before");
    }

    // The processor goes first, so that none is alive while its folder is being removed.
    ~UserPresets() override
    {
        processor.reset();
        vendorFolder().deleteRecursively();
    }

    // Looks the manager up on each call, because a test may replace the processor; a stored
    // reference would then dangle.
    PresetManager& manager() { return processor->presetManager; }

    // Joined by hand: File::getChildFile would take "~Mix.tvpre" for a home folder.
    static juce::File fileIn (const juce::String& fileName)
    {
        // fileName may contain a slash, as in "Old.tvpre/Inner.tvpre", which puts the file into a
        // subfolder.
        return juce::File (TestEnvironment::presetFolder().getFullPathName() + "/" + fileName);
    }

    static void write (const juce::String& fileName, const std::string& content)
    {
        // Pointer and size are passed, so zero bytes inside the content, as in UTF-16 text, are
        // written too. A failure is recorded, but the calling test goes on.
        ASSERT_TRUE (fileIn (fileName).replaceWithData (content.data(), content.size()));
    }

    void expectUnchanged()
    {
        expectValues (*processor, before);
        EXPECT_EQ (manager().getActivePresetName(), "Before");
    }

    // The constructor applies these. Tables below repeat them for the parameters a file does not
    // mention: a file with only input 12 is expected to give 1, 12, 0.5, -5.
    static constexpr Values before{ 1.0f, 6.0f, 0.5f, -5.0f };

    // A pointer, so that a test can destroy the processor, change the folder and build a new one.
    std::unique_ptr<BrisvaneProcessor> processor;
};

// Builds a file of several lines that end in CR LF, the form a save produces. root is used for
// both the opening and the closing tag, so another name still gives well-formed XML.
std::string presetXml (const std::string& children, const std::string& root = "PARAMS")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<" + root + ">\r\n" + children + "\r\n</" + root + ">\r\n";
}

// Differs from the fixture's values in all four parameters, so a file that was loaded cannot be
// confused with one that was ignored.
const std::string allFour = R"(<PARAM id="bypass" value="0"/><PARAM id="input" value="3"/>)"
                            R"(<PARAM id="drive" value="0.25"/><PARAM id="output" value="-2"/>)";

/** ASCII text as UTF-16 little-endian with a byte-order mark, as some editors save it. */
std::string utf16WithByteOrderMark (const std::string& ascii)
{
    // FF FE is the mark for low byte first. Each character then becomes its own byte and a zero:
    // "<" turns into 3C 00. That holds for ASCII only, where the high byte is zero.
    std::string bytes ("\xff\xfe");

    for (const auto c : ascii)
    {
        bytes += c;
        bytes += '\0';
    }

    return bytes;
}
} // namespace

namespace juce
{
// Readable failure messages for lists of names.
inline void PrintTo (const StringArray& names, std::ostream* out)
{
    *out << "{ \"" << names.joinIntoString ("\", \"") << "\" }";
}

// Has to be in namespace juce, because Google Test finds PrintTo through the namespace of the
// argument's type.
inline void PrintTo (const File& file, std::ostream* out)
{
    *out << file.getFullPathName();
}
} // namespace juce

//==============================================================================
TEST_F (UserPresets, ConstructorCreatesTheFolderUnderTheApplicationDataFolder)
{
    // Built from JUCE's own special location and not from TestEnvironment, so the folder is
    // checked against a second source.
    const auto expected = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                              .getChildFile ("Tovarin/Brisvane/Presets");

    EXPECT_TRUE (expected.isDirectory());
    EXPECT_EQ (manager().getPresetFolder(), expected);
    // Shows that the application data folder lies in the temporary home, on which the recursive
    // deletes of the fixture depend.
    EXPECT_TRUE (expected.isAChildOf (TestEnvironment::home()));
}

TEST_F (UserPresets, FolderThatCannotBeCreatedGivesNoListAndFailingSaves)
{
    processor.reset();
    vendorFolder().deleteRecursively();
    ASSERT_TRUE (vendorFolder().createDirectory());
    // A plain file where a folder is needed: nothing can be created below it, whoever runs the
    // test.
    ASSERT_TRUE (vendorFolder().getChildFile ("Brisvane").replaceWithText ("in the way"));

    processor = std::make_unique<BrisvaneProcessor>();
    // The processor is new, so the name the fixture set is gone and has to be set again for the
    // check after the failed save.
    manager().setActivePresetName ("Before");

    EXPECT_FALSE (TestEnvironment::presetFolder().exists());
    EXPECT_TRUE (manager().getUserPresetNames().isEmpty());
    EXPECT_FALSE (manager().saveUserPreset ("Anything"));
    EXPECT_EQ (manager().getActivePresetName(), "Before");
    // The save must not clear its own way by replacing the file that blocks the folder.
    EXPECT_EQ (vendorFolder().getChildFile ("Brisvane").loadFileAsString(), "in the way");
}

//==============================================================================
TEST (UserPresetNames, TypedNamesBecomeLegalAndNeverAFactoryName)
{
    // Illegal characters and outer spaces go first, then the result is compared with the factory
    // names: "  Bass Drive  " becomes "Bass Drive" and gets " (User)". The comparison heeds case,
    // so "console warm" stays, and "Bass/Drive" turns into "BassDrive", which is no factory name.
    // A name that already ends in " (User)" gets no second one, and 200 characters are cut to 128.
    struct Case
    {
        juce::String typed, saved;
    };

    // clang-format off
    const Case cases[] = {
        { "My Preamp", "My Preamp" },
        { "a/b:c", "abc" },
        { "\"q#u@o,t;e<s>*^|?\\\"", "quotes" },
        { " ? ", "" },
        { "   ", "" },
        { "", "" },
        { "  Bass Drive  ", "Bass Drive (User)" },
        { "Console Warm", "Console Warm (User)" },
        { "console warm", "console warm" },
        { "Init (Bypass)", "Init (Bypass) (User)" },
        { "Init (Bypass) (User)", "Init (Bypass) (User)" },
        { "FX Destroy", "FX Destroy (User)" },
        { "Bass/Drive", "BassDrive" },
        { juce::String::repeatedString ("x", 200), juce::String::repeatedString ("x", 128) },
    };
    // clang-format on

    for (const auto& c : cases)
        EXPECT_EQ (PresetManager::makeUserPresetName (c.typed), c.saved) << "typed: \"" << c.typed << "\"";
}

TEST_F (UserPresets, ListsPresetFilesInNaturalOrderIgnoringCase)
{
    write ("Take 10.tvpre", presetXml (allFour));
    write ("take 2.tvpre", presetXml (allFour));
    write ("Alpha.tvpre", presetXml (allFour));
    write ("notes.txt", "not a preset");
    // A folder with the right extension is no preset, and the preset inside it shows that
    // subfolders are not searched.
    ASSERT_TRUE (fileIn ("Old.tvpre").createDirectory());
    write ("Old.tvpre/Inner.tvpre", presetXml (allFour));

    // Digits compare as numbers, so 2 comes before 10, where plain text order would put "Take 10"
    // first. The lower-case "take 2" is sorted as if it were "Take 2".
    EXPECT_EQ (manager().getUserPresetNames(), juce::StringArray ({ "Alpha", "take 2", "Take 10" }));
}

TEST_F (UserPresets, ListDropsOnlyTheLastExtensionAndIncludesHiddenFiles)
{
    write ("My.Mix.tvpre", presetXml (allFour));
    write (".Hidden.tvpre", presetXml (allFour));
    write ("Console Warm.tvpre", presetXml (allFour)); // a factory name is listed like any other
    // Here .tvpre is not the last extension, so the file is not listed.
    write ("Almost.tvpre.bak", presetXml (allFour));

    const auto names = manager().getUserPresetNames();
    EXPECT_EQ (names.size(), 3);
    EXPECT_TRUE (names.contains ("My.Mix"));
    EXPECT_TRUE (names.contains (".Hidden"));
    EXPECT_TRUE (names.contains ("Console Warm"));
}

TEST_F (UserPresets, MissingFolderGivesAnEmptyList)
{
    // The folder vanishes while the processor is alive, as when a user deletes it; listing must
    // cope with that.
    ASSERT_TRUE (TestEnvironment::presetFolder().deleteRecursively());
    EXPECT_TRUE (manager().getUserPresetNames().isEmpty());
}

//==============================================================================
TEST_F (UserPresets, SaveWritesMultiLineXmlOfAllFourParametersWithoutTheName)
{
    ASSERT_TRUE (manager().saveUserPreset ("My Preamp"));

    EXPECT_EQ (manager().getActivePresetName(), "My Preamp");
    // Exactly one entry, so the save left no temporary file beside the preset.
    EXPECT_EQ (folderEntries(), juce::StringArray ({ "My Preamp.tvpre" }));

    const auto text = fileIn ("My Preamp.tvpre").loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;
    // The declaration, the opening root and the four parameters alone take six lines.
    EXPECT_GE (juce::StringArray::fromLines (text).size(), 6) << text;
    // Once every CR LF pair is removed, a CR or LF that is left must have stood alone.
    EXPECT_EQ (text.replace ("\r\n", "").indexOfAnyOf ("\r\n"), -1) << "every line ends in CR LF";

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMS");
    // The preset's name is the file's name and is not repeated inside, so a renamed file loads
    // under its new name.
    EXPECT_EQ (xml->getNumAttributes(), 0);
    EXPECT_EQ (xml->getNumChildElements(), 4);

    const auto values = valuesOf (*processor);
    const std::pair<const char*, float> expected[] = { { "bypass", values.bypass }, { "input", values.input }, { "drive", values.drive }, { "output", values.output } };

    for (const auto& [id, value] : expected)
    {
        // Looks the child up by id, so the order in the file is left open.
        const auto* child = xml->getChildByAttribute ("id", id);
        ASSERT_NE (child, nullptr) << id;
        EXPECT_EQ (child->getTagName(), "PARAM");
        EXPECT_FLOAT_EQ ((float) child->getDoubleAttribute ("value"), value) << id;
    }
}

TEST_F (UserPresets, SavedPresetLoadsBackEveryParameterIncludingBypass)
{
    const Values saved{ 1.0f, 6.0f, 0.35f, -5.0f };
    set (*processor, saved);
    ASSERT_TRUE (manager().saveUserPreset ("Round Trip"));

    // Every value differs from the saved one, bypass included, so each has to come from the file.
    set (*processor, { 0.0f, 20.0f, 0.9f, 3.0f });
    manager().setActivePresetName ("Elsewhere");

    manager().loadUserPreset ("Round Trip");
    expectValues (*processor, saved);
    EXPECT_EQ (manager().getActivePresetName(), "Round Trip");

    // A second instance sees the same preset in the shared folder.
    BrisvaneProcessor other;
    other.presetManager.loadUserPreset ("Round Trip");
    expectValues (other, saved);
}

// The second save must replace the first file, not add another under a changed name.
TEST_F (UserPresets, SavingTwiceLeavesOneFileWithTheSecondSetting)
{
    set (*processor, { 0.0f, 2.0f, 0.1f, -1.0f });
    ASSERT_TRUE (manager().saveUserPreset ("Twice"));

    const Values second{ 1.0f, 9.0f, 0.5f, -6.0f };
    set (*processor, second);
    ASSERT_TRUE (manager().saveUserPreset ("Twice"));

    EXPECT_EQ (folderEntries(), juce::StringArray ({ "Twice.tvpre" }));
    EXPECT_EQ (manager().getUserPresetNames(), juce::StringArray ({ "Twice" }));

    BrisvaneProcessor other;
    other.presetManager.loadUserPreset ("Twice");
    expectValues (other, second);
}

TEST_F (UserPresets, FailedSaveLeavesTheOldFileWholeAndNoTemporaryBehind)
{
    set (*processor, { 0.0f, 2.0f, 0.1f, -1.0f });
    ASSERT_TRUE (manager().saveUserPreset ("Keep"));
    // The whole text is kept, so the comparison at the end notices a file that was cut or partly
    // overwritten.
    const auto original = fileIn ("Keep.tvpre").loadFileAsString();
    // The successful save has just made "Keep" the active name. Resetting it lets the check below
    // tell whether the failed save changes it.
    manager().setActivePresetName ("Before");

    // A file size limit below a preset's size makes every write fail part way, for root too.
    rlimit old{};
    ASSERT_EQ (::getrlimit (RLIMIT_FSIZE, &old), 0);
    // Writing past the limit also raises SIGXFSZ, which by default ends the process. With the
    // signal ignored, the write merely fails and the save can report it.
    const auto oldHandler = std::signal (SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard limit keeps its old value, so the process may raise
    // the soft one again without special rights.
    rlimit tiny = old;
    tiny.rlim_cur = 64;
    ASSERT_EQ (::setrlimit (RLIMIT_FSIZE, &tiny), 0);

    set (*processor, { 1.0f, 20.0f, 0.9f, 3.0f });
    // The result is stored and checked later, because the limit holds for the whole process. It
    // has to be lifted before an assertion can leave the test or write a report to a file.
    const auto saved = manager().saveUserPreset ("Keep");

    ::setrlimit (RLIMIT_FSIZE, &old);
    std::signal (SIGXFSZ, oldHandler);

    EXPECT_FALSE (saved);
    EXPECT_EQ (manager().getActivePresetName(), "Before");
    EXPECT_EQ (fileIn ("Keep.tvpre").loadFileAsString(), original);
    EXPECT_EQ (folderEntries(), juce::StringArray ({ "Keep.tvpre" }));
}

TEST_F (UserPresets, SaveRefusesANameWithoutAnyLegalCharacter)
{
    // makeUserPresetName turns "?" into an empty name, which would otherwise lead to a file called
    // just ".tvpre".
    EXPECT_FALSE (manager().saveUserPreset ("?"));
    EXPECT_TRUE (folderEntries().isEmpty());
    EXPECT_EQ (manager().getActivePresetName(), "Before");
}

TEST_F (UserPresets, NameStartingWithTildeStaysInThePresetFolder)
{
    EXPECT_EQ (manager().getUserPresetFile ("~Mix"), fileIn ("~Mix.tvpre"));
    EXPECT_EQ (manager().getUserPresetFile ("~"), fileIn ("~.tvpre"));

    ASSERT_TRUE (manager().saveUserPreset ("~Mix"));
    EXPECT_EQ (manager().getUserPresetNames(), juce::StringArray ({ "~Mix" }));

    // Moves every parameter away from what was saved, so the load has to bring back the fixture's
    // values from the file.
    set (*processor, { 0.0f, 0.0f, 0.0f, 0.0f });
    manager().loadUserPreset ("~Mix");
    expectValues (*processor, before);
}

TEST_F (UserPresets, DeleteRemovesTheFileKeepsTheParametersAndSaysCustom)
{
    ASSERT_TRUE (manager().saveUserPreset ("Gone"));
    // Set after the save, so the values differ from the deleted preset's and it shows if deleting
    // were to load or reset anything.
    set (*processor, { 0.0f, 11.0f, 0.6f, -8.0f });

    manager().deleteUserPreset ("Gone");

    EXPECT_FALSE (fileIn ("Gone.tvpre").exists());
    EXPECT_TRUE (manager().getUserPresetNames().isEmpty());
    expectValues (*processor, { 0.0f, 11.0f, 0.6f, -8.0f });
    EXPECT_EQ (manager().getActivePresetName(), "Custom");
}

TEST_F (UserPresets, DeleteOfAMissingPresetOrAFolderStillSaysCustom)
{
    ASSERT_TRUE (fileIn ("Old.tvpre").createDirectory());

    manager().deleteUserPreset ("Nothing Here");
    EXPECT_EQ (manager().getActivePresetName(), "Custom");

    // The first call has already set "Custom"; without going back to "Before" the second check
    // would prove nothing.
    manager().setActivePresetName ("Before");
    manager().deleteUserPreset ("Old");
    // Deleting "Old" must not take a folder of that name for a preset and remove it.
    EXPECT_TRUE (fileIn ("Old.tvpre").isDirectory());
    EXPECT_EQ (manager().getActivePresetName(), "Custom");
    expectValues (*processor, before);
}

//==============================================================================
/** A preset file written by hand, and what loading it does to the four parameters. */
struct PresetFile
{
    const char* name;
    // Plain text and not a function, as these files are small. The table is filled at program
    // start and calls presetXml and allFour, so both must stay defined above it.
    std::string content;
    Values expected;
};

void PrintTo (const PresetFile& c, std::ostream* out) { *out << c.name; }

class LoadedPresetFiles : public UserPresets, public ::testing::WithParamInterface<PresetFile>
{
};

TEST_P (LoadedPresetFiles, SetWhatTheyHoldAndTheName)
{
    // A fixed file name for all cases, so the expected name comes from the file, even where the
    // root carries a presetName of "Inner".
    write ("Hand Made.tvpre", GetParam().content);

    manager().loadUserPreset ("Hand Made");

    // Parameters a file does not name keep the fixture's values. A child without a value is
    // skipped here and drive stays 0.5, while in a host blob the same child sets it to 0.15. In
    // EscapesAndCharacterReferences, 48, hexadecimal 2E and 51 are "0", "." and "3", which makes
    // 0.3.
    expectValues (*processor, GetParam().expected);
    EXPECT_EQ (manager().getActivePresetName(), "Hand Made");
}

// clang-format off
static const PresetFile loadedPresetFiles[] = {
    { "AllFour", presetXml (allFour), { 0.0f, 3.0f, 0.25f, -2.0f } },
    { "SingleLine", R"(<PARAMS><PARAM id="input" value="12"/></PARAMS>)", { 1.0f, 12.0f, 0.5f, -5.0f } },
    { "LowerCaseRoot", presetXml (allFour, "params"), { 0.0f, 3.0f, 0.25f, -2.0f } },
    { "AnyChildTag", presetXml (R"(<Knob id="drive" value="0.8"/><x id="output" value="1"/>)"), { 1.0f, 6.0f, 0.8f, 1.0f } },
    { "NameInsideIsIgnored", "<PARAMS presetName=\"Inner\">" + allFour + "</PARAMS>", { 0.0f, 3.0f, 0.25f, -2.0f } },
    { "SameIdTwiceLaterWins", presetXml (R"(<PARAM id="drive" value="0.9"/><PARAM id="drive" value="0.2"/>)"), { 1.0f, 6.0f, 0.2f, -5.0f } },
    { "NoChildNamesAParameter", presetXml (R"(<PARAM id="future" value="3"/><Note text="hi"/>)"), { 1.0f, 6.0f, 0.5f, -5.0f } },
    { "Empty", presetXml (""), { 1.0f, 6.0f, 0.5f, -5.0f } },
    { "ChildWithoutValueIsSkipped", presetXml (R"(<PARAM id="drive"/><PARAM value="0.9"/><PARAM id="input" value="1"/>)"), { 1.0f, 1.0f, 0.5f, -5.0f } },
    { "InputAboveTheRange", presetXml (R"(<PARAM id="input" value="40"/>)"), { 1.0f, 24.0f, 0.5f, -5.0f } },
    { "OutputFarBelowTheRange", presetXml (R"(<PARAM id="output" value="-1e300"/>)"), { 1.0f, 6.0f, 0.5f, -20.0f } },
    { "DriveBeyondDouble", presetXml (R"(<PARAM id="drive" value="1e999"/>)"), { 1.0f, 6.0f, 1.0f, -5.0f } },
    { "BypassOffThroughAFraction", presetXml (R"(<PARAM id="bypass" value="0.2"/>)"), { 0.0f, 6.0f, 0.5f, -5.0f } },
    { "OffTheIntervalIsSnapped", presetXml (R"(<PARAM id="input" value="3.04"/>)"), { 1.0f, 3.0f, 0.5f, -5.0f } },
    { "WhiteSpaceAroundANumber", presetXml (R"(<PARAM id="input" value="  3 "/>)"), { 1.0f, 3.0f, 0.5f, -5.0f } },
    { "ExponentForm", presetXml (R"(<PARAM id="drive" value="2.5E-1"/>)"), { 1.0f, 6.0f, 0.25f, -5.0f } },
    { "Utf8WithByteOrderMark", "\xef\xbb\xbf" + presetXml (allFour), { 0.0f, 3.0f, 0.25f, -2.0f } },
    { "Windows1252Comment", presetXml ("<!-- caf\xe9 -->" + allFour), { 0.0f, 3.0f, 0.25f, -2.0f } },
    { "EscapesAndCharacterReferences", presetXml (R"(<!-- &amp; --><PARAM id="drive" value="&#48;&#x2E;&#51;"/><Note t="&lt;&gt;&quot;&apos;&amp;"/>)"), { 1.0f, 6.0f, 0.3f, -5.0f } },
    { "Utf16WithByteOrderMark", utf16WithByteOrderMark (R"(<PARAMS><P id="input" value="9"/></PARAMS>)"), { 1.0f, 9.0f, 0.5f, -5.0f } },
    // Values that are not numbers are skipped; the other children still apply.
    { "TextValueSkipped", presetXml (R"(<PARAM id="drive" value="abc"/><PARAM id="input" value="2"/>)"), { 1.0f, 2.0f, 0.5f, -5.0f } },
    { "NaNSkipped", presetXml (R"(<PARAM id="drive" value="nan"/><PARAM id="output" value="NaN"/><PARAM id="input" value="2"/>)"), { 1.0f, 2.0f, 0.5f, -5.0f } },
    { "InfinitiesSkipped", presetXml (R"(<PARAM id="input" value="inf"/><PARAM id="output" value="-inf"/><PARAM id="drive" value="0.3"/>)"), { 1.0f, 6.0f, 0.3f, -5.0f } },
    { "EmptyValueSkipped", presetXml (R"(<PARAM id="drive" value=""/>)"), { 1.0f, 6.0f, 0.5f, -5.0f } },
    { "TrailingTextSkipped", presetXml (R"(<PARAM id="drive" value="0.3x"/>)"), { 1.0f, 6.0f, 0.5f, -5.0f } },
    { "HexadecimalSkipped", presetXml (R"(<PARAM id="input" value="0x10"/>)"), { 1.0f, 6.0f, 0.5f, -5.0f } },
    { "DecimalCommaSkipped", presetXml (R"(<PARAM id="drive" value="0,3"/>)"), { 1.0f, 6.0f, 0.5f, -5.0f } },
};
// clang-format on

INSTANTIATE_TEST_SUITE_P (Files, LoadedPresetFiles, ::testing::ValuesIn (loadedPresetFiles), [] (const auto& testInfo)
                          { return std::string (testInfo.param.name); });

//==============================================================================
/** Files that are no preset: loading them changes neither the parameters nor the name. */
struct BrokenFile
{
    const char* name;
    // Gets the path and not a text, because some cases are no ordinary file: nothing at all, a
    // folder, a FIFO or a link to a device.
    std::function<void (const juce::File&)> make;
};

void PrintTo (const BrokenFile& c, std::ostream* out) { *out << c.name; }

class BrokenPresetFiles : public UserPresets, public ::testing::WithParamInterface<BrokenFile>
{
};

TEST_P (BrokenPresetFiles, ChangeNothing)
{
    GetParam().make (fileIn ("Broken.tvpre"));

    // Besides changing nothing, the call has to return. Opening a FIFO for reading waits until
    // someone writes to it, and /dev/zero has no end, so the kind of file has to be checked before
    // reading.
    manager().loadUserPreset ("Broken");

    // Several files set drive to 0.9 and others carry allFour. Since the fixture holds 0.5, a file
    // applied in part before being rejected would be noticed.
    expectUnchanged();
}

// The counterpart of write() for the table's functions, which get a File and are not members of
// the fixture. Pointer and size keep the zero byte in BinaryGarbage.
static void writeText (const juce::File& f, const std::string& text)
{
    f.replaceWithData (text.data(), text.size());
}

// clang-format off
static const BrokenFile brokenPresetFiles[] = {
    { "Missing", [] (const juce::File&) {} },
    { "EmptyFile", [] (const juce::File& f) { writeText (f, ""); } },
    { "NotXml", [] (const juce::File& f) { writeText (f, "input=3 drive=0.25\n"); } },
    { "BinaryGarbage", [] (const juce::File& f) { writeText (f, std::string ("\x00\x01\xfe\xff<\x80\xc3", 7)); } },
    { "UnclosedRoot", [] (const juce::File& f) { writeText (f, R"(<PARAMS><PARAM id="drive" value="0.9"/>)"); } },
    { "OtherRoot", [] (const juce::File& f) { writeText (f, presetXml (allFour, "STATE")); } },
    { "RootParamAlone", [] (const juce::File& f) { writeText (f, R"(<PARAM id="drive" value="0.9"/>)"); } },
    { "Folder", [] (const juce::File& f) { f.createDirectory(); } },
    { "Fifo", [] (const juce::File& f) { ::mkfifo (f.getFullPathName().toRawUTF8(), 0644); } },
    { "LinkToDevZero", [] (const juce::File& f) { juce::File ("/dev/zero").createSymbolicLink (f, true); } },
    { "LargerThanAnyPreset", [] (const juce::File& f) { writeText (f, presetXml (allFour + "<!--" + std::string (UntrustedXml::maxTextBytes, ' ') + "-->")); } },
    { "DeeplyNested", [] (const juce::File& f) { std::string s; for (int i = 0; i < 20000; ++i) s += "<a>"; writeText (f, presetXml (allFour + s)); } },
    // juce::parseXML (File) would read the file beside it and parse the entity into a PARAM.
    { "ExternalEntity", [] (const juce::File& f)
      {
          // Lies in the preset folder itself, where the relative name in the DOCTYPE would be
          // looked up, and is removed together with that folder.
          writeText (f.getSiblingFile ("entities.dtd"), R"(<!ENTITY inject "<PARAM id='drive' value='0.9'/>">)");
          writeText (f, "<!DOCTYPE PARAMS SYSTEM \"entities.dtd\">\r\n<PARAMS>&inject;</PARAMS>");
      } },
    { "EntityExpansion", [] (const juce::File& f)
      { writeText (f, R"(<!DOCTYPE PARAMS [<!ENTITY a "0.9"><!ENTITY b "&a;&a;&a;">]><PARAMS><PARAM id="drive" value="&a;"/></PARAMS>)"); } },
    // JUCE reads one byte past this one.
    { "OnlyAByteOrderMark", [] (const juce::File& f) { writeText (f, "\xef\xbb\xbf"); } },
    // And never returns from this one.
    { "ProcessingInstructionInsideTheRoot", [] (const juce::File& f) { writeText (f, presetXml ("<?p?>x" + allFour)); } },
    { "UnknownEntityBuildingAnElement", [] (const juce::File& f) { writeText (f, presetXml (R"(&<PARAM id="drive" value="0.9"/>;)")); } },
    { "CharacterReferenceWithoutSemicolon", [] (const juce::File& f) { writeText (f, presetXml (allFour + "&#x41")); } },
};
// clang-format on

INSTANTIATE_TEST_SUITE_P (Files, BrokenPresetFiles, ::testing::ValuesIn (brokenPresetFiles), [] (const auto& testInfo)
                          { return std::string (testInfo.param.name); });
