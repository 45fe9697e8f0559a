// The user preset folder when things go wrong: a save killed at a random moment, a folder that
// is a file or cannot be read, thousands of presets, names that are not UTF-8 and entries that
// are not files. Each gives a clear, safe outcome: the old file or the new one whole, an empty or
// partial list, "ERROR" on save, and no crash or hang.
#include "EditorControls.h"
#include "SavedDataChecks.h"
#include "TestEnvironment.h"
#include "editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
constexpr uid_t nobody = 65534;

juce::File vendorFolder()
{
    return TestEnvironment::presetFolder().getParentDirectory().getParentDirectory();
}

void setPlain (BrisvaneProcessor& p, const char* id, float value)
{
    auto* parameter = p.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

struct Setting
{
    float bypass, input, drive, output;
};

void apply (BrisvaneProcessor& p, const Setting& s)
{
    setPlain (p, "bypass", s.bypass);
    setPlain (p, "input", s.input);
    setPlain (p, "drive", s.drive);
    setPlain (p, "output", s.output);
}

Setting current (BrisvaneProcessor& p)
{
    auto raw = [&] (const char* id)
    { return p.apvts.getRawParameterValue (id)->load(); };
    return { raw ("bypass"), raw ("input"), raw ("drive"), raw ("output") };
}

bool operator== (const Setting& a, const Setting& b)
{
    return a.bypass == b.bypass && a.input == b.input && a.drive == b.drive && a.output == b.output;
}

/** A preset file as the system writes it, for folders filled by hand. */
juce::String presetText (float input)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PARAMS>\r\n"
           "  <PARAM id=\"bypass\" value=\"0.0\"/>\r\n  <PARAM id=\"input\" value=\""
           + juce::String (input, 1) + "\"/>\r\n  <PARAM id=\"drive\" value=\"0.5\"/>\r\n"
                                       "  <PARAM id=\"output\" value=\"-3.0\"/>\r\n</PARAMS>\r\n";
}

/** Writes a file under a name given as raw bytes, which need not be UTF-8. */
bool writeRawName (const juce::File& folder, const std::string& rawName, const juce::String& content)
{
    const auto path = std::string (folder.getFullPathName().toRawUTF8()) + "/" + rawName;
    const int fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    if (fd < 0)
        return false;

    const auto* text = content.toRawUTF8();
    const auto size = content.getNumBytesAsUTF8();
    const bool ok = ::write (fd, text, size) == (ssize_t) size;
    return ::close (fd) == 0 && ok;
}

/** True when the test runs in the child that runAsUnprivilegedUser started. */
bool isUnprivilegedChild()
{
    return std::getenv ("BRISVANE_UNPRIVILEGED_CHILD") != nullptr;
}

/** Runs this one test again in a new process of this program as the user nobody (uid 65534), for
    checks that mean nothing to root, who reads and writes any folder whatever its mode. The child
    has a temporary HOME of its own. Returns the child's exit status (0: the test passed). */
int runAsUnprivilegedUser (const std::string& testName)
{
    // nobody may not reach this program where it was built (a checkout inside a folder of mode
    // 700, as mktemp makes them), so the child runs a copy in a folder everyone can enter.
    char folderTemplate[] = "/tmp/brisvane-unprivileged-XXXXXX";

    if (::mkdtemp (folderTemplate) == nullptr || ::chmod (folderTemplate, 0755) != 0)
        return -1;

    const juce::File folder (folderTemplate);
    const auto copy = folder.getChildFile ("program");
    const auto original = juce::File::getSpecialLocation (juce::File::currentExecutableFile);

    if (! original.copyFileTo (copy) || ::chmod (copy.getFullPathName().toRawUTF8(), 0755) != 0)
    {
        folder.deleteRecursively();
        return -1;
    }

    const auto program = copy.getFullPathName().toStdString();
    const auto filter = "--gtest_filter=" + testName;
    const pid_t pid = ::fork();

    if (pid == 0)
    {
        if (::setgroups (0, nullptr) != 0 || ::setgid (nobody) != 0 || ::setuid (nobody) != 0)
            ::_exit (90);

        ::setenv ("BRISVANE_UNPRIVILEGED_CHILD", "1", 1);
        ::execl (program.c_str(), program.c_str(), filter.c_str(), (char*) nullptr);
        ::_exit (91);
    }

    int status = 0;
    const bool waited = pid > 0 && ::waitpid (pid, &status, 0) == pid;
    folder.deleteRecursively();

    if (! waited)
        return -1;

    return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
}

std::string currentTestName()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string (info->test_suite_name()) + "." + info->name();
}

/** Each test starts with no vendor folder at all and leaves none behind. */
class PresetFolder : public ::testing::Test
{
protected:
    void SetUp() override { removeVendorFolder(); }
    void TearDown() override { removeVendorFolder(); }

    static void removeVendorFolder()
    {
        // Give back any permission a test took away, so the folder can go.
        for (const auto& f : vendorFolder().findChildFiles (juce::File::findFilesAndDirectories, true, "*"))
            ::chmod (f.getFullPathName().toRawUTF8(), 0755);

        ::chmod (TestEnvironment::presetFolder().getFullPathName().toRawUTF8(), 0755);
        vendorFolder().deleteRecursively();
    }
};

//==============================================================================
TEST_F (PresetFolder, ASaveKilledAtAnyMomentLeavesTheOldFileOrTheNewOneWhole)
{
    const Setting a{ 0.0f, 6.0f, 0.35f, -5.0f };
    const Setting b{ 1.0f, 18.0f, 0.9f, 7.5f };

    // The two versions of the file, as a complete save writes them.
    auto processor = std::make_unique<BrisvaneProcessor>();
    auto& presets = processor->presetManager;
    const auto file = presets.getUserPresetFile ("Torn");
    apply (*processor, b);
    ASSERT_TRUE (presets.saveUserPreset ("Torn"));
    const auto contentB = file.loadFileAsString();
    apply (*processor, a);
    ASSERT_TRUE (presets.saveUserPreset ("Torn"));
    const auto contentA = file.loadFileAsString();
    ASSERT_NE (contentA, contentB);

    juce::Random random (4711);
    constexpr int rounds = 150;
    int sawA = 0, sawB = 0;

    for (int round = 0; round < rounds; ++round)
    {
        const pid_t child = ::fork();
        ASSERT_GE (child, 0);

        if (child == 0)
        {
            // Saves with alternating contents until it is killed; it never gets to exit.
            for (bool useB = true;; useB = ! useB)
            {
                apply (*processor, useB ? b : a);
                processor->presetManager.saveUserPreset ("Torn");
            }
        }

        ::usleep ((useconds_t) random.nextInt (20000));
        ::kill (child, SIGKILL);
        int status = 0;
        ASSERT_EQ (::waitpid (child, &status, 0), child);
        ASSERT_TRUE (WIFSIGNALED (status));

        const auto now = file.loadFileAsString();
        ASSERT_TRUE (now == contentA || now == contentB) << "round " << round << ": " << file.getSize() << " bytes:\n"
                                                         << now;
        ASSERT_EQ (SavedData::presetFileProblem (file), juce::String());
        (now == contentA ? sawA : sawB)++;
    }

    // Only the one preset is listed, whatever a killed save left behind beside it.
    EXPECT_EQ (presets.getUserPresetNames(), juce::StringArray ("Torn"));

    int leftovers = 0;

    for (const auto& f : TestEnvironment::presetFolder().findChildFiles (juce::File::findFiles, false, "*"))
        if (f.getFileName() != "Torn.tvpre")
            ++leftovers;

    std::cout << "[ kills    ] " << rounds << " rounds: old file " << sawA << " times, new file " << sawB << " times, "
              << leftovers << " hidden temporary files left by killed saves\n";
}

//==============================================================================
TEST_F (PresetFolder, ThatIsARegularFileGivesAnEmptyListAndErrorOnSave)
{
    ASSERT_TRUE (TestEnvironment::presetFolder().getParentDirectory().createDirectory());
    ASSERT_TRUE (TestEnvironment::presetFolder().replaceWithText ("not a folder"));

    BrisvaneProcessor processor;
    auto& presets = processor.presetManager;
    const auto before = current (processor);

    EXPECT_TRUE (presets.getUserPresetNames().isEmpty());
    EXPECT_FALSE (presets.saveUserPreset ("Anything"));
    presets.loadUserPreset ("Anything");
    EXPECT_TRUE (current (processor) == before);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    const auto controls = EditorTest::findControls (*editor);
    ASSERT_TRUE (controls.isComplete());
    EXPECT_EQ (controls.presetBox->getNumItems(), (int) PresetManager::factory().size());
    EXPECT_EQ (EditorTest::saveThroughEditor (controls, "Anything"), "ERROR");

    controls.remove->triggerClick();
    TestEnvironment::pumpUntil ([&]
                                { return controls.remove->getButtonText() != "DELETE"; },
                                2000);
    EXPECT_EQ (controls.remove->getButtonText(), "USER ONLY");

    EXPECT_EQ (TestEnvironment::presetFolder().loadFileAsString(), "not a folder");
}

TEST_F (PresetFolder, ThatCannotBeReadGivesAnEmptyListAndErrorOnSave)
{
    if (::geteuid() == 0 && ! isUnprivilegedChild())
    {
        // Root reads and writes a folder of mode 000 all the same; the check runs as nobody.
        EXPECT_EQ (runAsUnprivilegedUser (currentTestName()), 0) << "the run as uid " << nobody << " failed (its output is above)";
        return;
    }

    BrisvaneProcessor processor;
    auto& presets = processor.presetManager;
    apply (processor, { 0.0f, 3.0f, 0.2f, -1.0f });
    ASSERT_TRUE (presets.saveUserPreset ("Inside"));
    apply (processor, { 0.0f, 9.0f, 0.6f, -4.0f });
    const auto before = current (processor);

    ASSERT_EQ (::chmod (TestEnvironment::presetFolder().getFullPathName().toRawUTF8(), 0), 0);

    EXPECT_TRUE (presets.getUserPresetNames().isEmpty());
    presets.loadUserPreset ("Inside");
    EXPECT_TRUE (current (processor) == before);
    EXPECT_FALSE (presets.saveUserPreset ("Another"));

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    const auto controls = EditorTest::findControls (*editor);
    ASSERT_TRUE (controls.isComplete());
    EXPECT_EQ (controls.presetBox->getNumItems(), (int) PresetManager::factory().size());
    EXPECT_EQ (EditorTest::saveThroughEditor (controls, "Another"), "ERROR");
    editor.reset();

    // Readable again, the folder holds just what was saved before.
    ::chmod (TestEnvironment::presetFolder().getFullPathName().toRawUTF8(), 0755);
    EXPECT_EQ (presets.getUserPresetNames(), juce::StringArray ("Inside"));
}

TEST_F (PresetFolder, WithOneUnreadableFileListsItButLoadingItChangesNothing)
{
    if (::geteuid() == 0 && ! isUnprivilegedChild())
    {
        EXPECT_EQ (runAsUnprivilegedUser (currentTestName()), 0) << "the run as uid " << nobody << " failed (its output is above)";
        return;
    }

    BrisvaneProcessor processor;
    auto& presets = processor.presetManager;
    apply (processor, { 0.0f, 3.0f, 0.2f, -1.0f });
    ASSERT_TRUE (presets.saveUserPreset ("Locked"));
    apply (processor, { 0.0f, 12.0f, 0.4f, 2.0f });
    ASSERT_TRUE (presets.saveUserPreset ("Open"));
    apply (processor, { 0.0f, 9.0f, 0.6f, -4.0f });
    const auto before = current (processor);

    ASSERT_EQ (::chmod (presets.getUserPresetFile ("Locked").getFullPathName().toRawUTF8(), 0), 0);

    EXPECT_EQ (presets.getUserPresetNames(), juce::StringArray ("Locked", "Open"));
    presets.loadUserPreset ("Locked");
    EXPECT_TRUE (current (processor) == before);

    presets.loadUserPreset ("Open");
    EXPECT_EQ (current (processor).input, 12.0f);
}

//==============================================================================
TEST_F (PresetFolder, WithFiveThousandPresetsListsThemAllInNaturalOrderAndOpensTheEditor)
{
    const auto folder = TestEnvironment::presetFolder();
    ASSERT_TRUE (folder.createDirectory());

    for (int i = 1; i <= 5000; ++i)
        ASSERT_TRUE (folder.getChildFile ("Take " + juce::String (i) + ".tvpre").replaceWithText (presetText ((float) (i % 240) / 10.0f)));

    BrisvaneProcessor processor;
    const auto names = processor.presetManager.getUserPresetNames();
    ASSERT_EQ (names.size(), 5000);
    EXPECT_EQ (names[0], "Take 1");
    EXPECT_EQ (names[1], "Take 2");
    EXPECT_EQ (names[9], "Take 10");
    EXPECT_EQ (names[4999], "Take 5000");

    // Opening the editor lists them all (its time is measured in benchmarks/PresetFolderBenchmarks.cpp).
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    const auto controls = EditorTest::findControls (*editor);
    ASSERT_TRUE (controls.isComplete());
    ASSERT_EQ (controls.presetBox->getNumItems(), (int) PresetManager::factory().size() + 5000);

    // The last of them can be chosen and loads.
    controls.presetBox->setSelectedId (1000 + 5000, juce::sendNotificationSync);
    EXPECT_EQ (processor.presetManager.getActivePresetName(), "Take 5000");
    EXPECT_FLOAT_EQ (current (processor).input, (float) (5000 % 240) / 10.0f);
}

TEST_F (PresetFolder, WithNamesThatAreNotUtf8ListsWhatItCanAndCrashesOnNothing)
{
    const auto folder = TestEnvironment::presetFolder();
    ASSERT_TRUE (folder.createDirectory());

    const std::string rawNames[] = {
        "\xff\xfe.tvpre",               // bytes that are never UTF-8
        "Caf\xe9 Latin-1.tvpre",        // ISO 8859-1
        "Cut short \xe2\x82.tvpre",     // a sequence cut in the middle
        "Overlong \xc0\xaf.tvpre",      // an overlong '/'
        "Surrogate \xed\xa0\x80.tvpre", // an encoded UTF-16 surrogate
    };

    for (const auto& name : rawNames)
        ASSERT_TRUE (writeRawName (folder, name, presetText (20.0f)));

    ASSERT_TRUE (folder.getChildFile ("Good.tvpre").replaceWithText (presetText (6.0f)));

    BrisvaneProcessor processor;
    auto& presets = processor.presetManager;
    apply (processor, { 0.0f, 1.0f, 0.1f, 0.0f });

    const auto names = presets.getUserPresetNames();
    EXPECT_TRUE (names.contains ("Good"));
    EXPECT_LE (names.size(), 6);

    // Every listed name is a proper string; choosing one either loads its file (when the name
    // leads back to it) or changes nothing, and deleting one never removes another file.
    for (const auto& name : names)
    {
        EXPECT_EQ (juce::String::fromUTF8 (name.toRawUTF8()), name);

        apply (processor, { 0.0f, 1.0f, 0.1f, 0.0f });
        const auto before = current (processor);
        presets.loadUserPreset (name);

        if (presets.getUserPresetFile (name).existsAsFile())
            EXPECT_EQ (current (processor).input, name == "Good" ? 6.0f : 20.0f) << name;
        else
            EXPECT_TRUE (current (processor) == before) << name;
    }

    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        const auto controls = EditorTest::findControls (*editor);
        ASSERT_TRUE (controls.isComplete());
        EXPECT_GE (controls.presetBox->getNumItems(), (int) PresetManager::factory().size() + 1);
        EXPECT_EQ (EditorTest::saveThroughEditor (controls, "Saved Beside Them"), "SAVED!");
    }

    EXPECT_TRUE (presets.getUserPresetFile ("Saved Beside Them").existsAsFile());

    std::cout << "[ names    ] " << names.size() << " of 6 files listed: " << names.joinIntoString (" | ") << "\n";
}

// A file put into the folder by hand under a name that saving would never make: one with a
// character createLegalFileName removes, bytes that are not UTF-8, or nothing before the
// extension. Listed, it would load nothing and DELETE would say "USER ONLY" (a non-UTF-8 name
// would even be cut in the wrong place, "\xff\xfe.tvpre" as "\xff\xfe.tv", since JUCE keeps the
// bytes and miscounts the characters). Such files are left out of the list and left alone.
TEST_F (PresetFolder, ListsOnlyNamesThatLoadTheirOwnFile)
{
    const auto folder = TestEnvironment::presetFolder();
    ASSERT_TRUE (folder.createDirectory());
    const std::string rawNames[] = { "Mix: Final.tvpre", "Left|Right.tvpre", "Why?.tvpre", "\xff\xfe.tvpre", "Caf\xe9.tvpre", ".tvpre", "Plain.tvpre" };

    for (const auto& name : rawNames)
        ASSERT_TRUE (writeRawName (folder, name, presetText (20.0f)));

    BrisvaneProcessor processor;
    auto& presets = processor.presetManager;
    const auto names = presets.getUserPresetNames();
    EXPECT_EQ (names, juce::StringArray ("Plain"));

    for (const auto& name : names)
    {
        apply (processor, { 0.0f, 1.0f, 0.1f, 0.0f });
        presets.loadUserPreset (name);
        EXPECT_EQ (current (processor).input, 20.0f) << "listed as '" << name << "' but does not load";
    }

    // The unlisted files are not touched.
    for (const auto& name : rawNames)
        EXPECT_EQ (::access ((folder.getFullPathName().toStdString() + "/" + name).c_str(), F_OK), 0) << name;
}

TEST_F (PresetFolder, WithEntriesThatAreNotFilesLoadsNoneOfThemAndNeverBlocks)
{
    const auto folder = TestEnvironment::presetFolder();
    ASSERT_TRUE (folder.createDirectory());
    const auto path = [&] (const char* name)
    { return folder.getChildFile (name).getFullPathName().toStdString(); };

    ASSERT_EQ (::mkfifo (path ("Pipe.tvpre").c_str(), 0644), 0);                        // open() would wait for a writer
    ASSERT_EQ (::symlink ("Loop.tvpre", path ("Loop.tvpre").c_str()), 0);               // a link to itself
    ASSERT_EQ (::symlink ("/nonexistent/x.tvpre", path ("Dangling.tvpre").c_str()), 0); // a link to nothing
    ASSERT_EQ (::symlink ("/dev/zero", path ("Zero.tvpre").c_str()), 0);                // endless
    ASSERT_TRUE (folder.getChildFile ("Folder.tvpre").createDirectory());

    BrisvaneProcessor processor;
    auto& presets = processor.presetManager;
    apply (processor, { 0.0f, 5.0f, 0.3f, -2.0f });
    const auto before = current (processor);

    for (const auto* name : { "Pipe", "Loop", "Dangling", "Zero", "Folder" })
    {
        const auto start = juce::Time::getMillisecondCounter();
        presets.loadUserPreset (name);
        EXPECT_LT (juce::Time::getMillisecondCounter() - start, 2000u) << name;
        EXPECT_TRUE (current (processor) == before) << name;
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    EXPECT_NE (editor, nullptr);
}
} // namespace
