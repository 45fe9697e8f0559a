// The preset bar of a real editor in a real window, driven by mouse clicks, key presses and
// timer ticks as a user and the editor's timer drive it. Items are chosen in the box through its
// popup and the popup's own keys; preset files are written by the tests as the product writes them.
#include "PresetBrowserFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace PresetBrowserTesting;

namespace
{
// The box numbers factory items 1 to 47 in row order, and user items start at 1001. The count is
// written out instead of taken from the table, so a factory row added or removed fails the list
// test until this number and the 47s in the step table follow.
constexpr int factoryRows = 47;

// Settings that no factory row has, so that whatever a step or a choice applies shows.
const Setting hostSetting{ 5.5f, 0.42f, -7.5f, 1.0f };
// Both user presets store bypass 0 while hostSetting has 1. A factory choice is expected to leave
// bypass alone and a user preset to set it, and these values tell the two apart.
const Setting alphaSetting{ 9.5f, 0.61f, -4.5f, 0.0f };
const Setting betaSetting{ 1.5f, 0.07f, 3.5f, 0.0f };

// Finds the row by exact, case-sensitive name. A factory row carries no bypass value, so the
// caller passes the one it expects to survive, normally the value the host set just before.
Setting factorySetting (const char* name, float bypass)
{
    for (const auto& row : PresetManager::factory())
        if (juce::String (row.name) == name)
            return { row.inputDb, row.drive, row.outputDb, bypass };

    // ADD_FAILURE records the failure without returning, which a function with a return value
    // needs; an ASSERT_ macro would only compile in a void function. The caller then goes on with
    // a default Setting.
    ADD_FAILURE() << "no factory row " << name;
    return {};
}

// Parameter values pass through a normalised 0 to 1 float, so input, drive and output get a
// tolerance against rounding. Bypass is a switch, 0 or 1, and has to match exactly.
void expectSetting (const Setting& actual, const Setting& expected)
{
    EXPECT_NEAR (actual.input, expected.input, 1.0e-4f);
    EXPECT_NEAR (actual.drive, expected.drive, 1.0e-5f);
    EXPECT_NEAR (actual.output, expected.output, 1.0e-4f);
    EXPECT_EQ (actual.bypass, expected.bypass);
}

// Reports nothing itself and compares exactly. It serves as a guard that a knob drag really
// changed something, where a tolerance could hide a small change.
bool sameSetting (const Setting& a, const Setting& b)
{
    return a.input == b.input && a.drive == b.drive && a.output == b.output && a.bypass == b.bypass;
}

/** The parameters set as host automation sets them. */
void setFromHost (BrisvaneProcessor& processor, const Setting& s)
{
    // The first entry spells out std::pair because the type of the braced list is deduced from it;
    // the bare braces after it are converted to that same pair type.
    for (const auto& [id, value] : { std::pair{ "bypass", s.bypass }, { "input", s.input }, { "drive", s.drive }, { "output", s.output } })
    {
        // setValueNotifyingHost() takes a normalised value, so the plain value in dB or drive
        // units is converted through the parameter's own range first.
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
}

/** A state blob restored by the host whose preset name is the one given. */
void restoreHostStateNamed (BrisvaneProcessor& processor, const juce::String& presetName)
{
    // Starts from the processor's own current state and changes nothing but the name, so the
    // parameter values come back as they were. A failed ASSERT_ leaves just this helper; the
    // calling test carries on.
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    ASSERT_NE (xml, nullptr);
    xml->setAttribute ("presetName", presetName);
    // The block is written anew and may change its length with the new name, so getSize() is read
    // again for the restore below.
    juce::AudioProcessor::copyXmlToBinary (*xml, blob);
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    ASSERT_EQ (processor.presetManager.getActivePresetName(), presetName);
}

/** The setting stored in a preset file, read with the product's own rules left aside. */
Setting settingInFile (const juce::File& file)
{
    // Fields whose PARAM is absent keep the defaults of Setting. The count of children at the end
    // is what exposes such a gap.
    Setting s;
    auto xml = juce::parseXML (file);

    if (xml == nullptr)
    {
        ADD_FAILURE() << "not XML: " << file.getFullPathName();
        return s;
    }

    EXPECT_EQ (xml->getTagName(), "PARAMS");
    // The name is an attribute of the state the host saves. In a preset file it must not appear,
    // as the file name carries it.
    EXPECT_FALSE (xml->hasAttribute ("presetName"));

    for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
    {
        const auto id = child->getStringAttribute ("id");
        const auto value = (float) child->getDoubleAttribute ("value");

        if (id == "input")
            s.input = value;
        else if (id == "drive")
            s.drive = value;
        else if (id == "output")
            s.output = value;
        else if (id == "bypass")
            s.bypass = value;
        else
            ADD_FAILURE() << "unexpected PARAM " << id;
    }

    // Counts children of whatever tag, so an additional element that the PARAM loop skips fails
    // here as well.
    EXPECT_EQ (xml->getNumChildElements(), 4);
    return s;
}

// Builds the text form that menuEntries() is compared with: headings in square brackets, a
// separator as "---", and an item as its name, " #" and its ID. The first item reads "Init
// (Bypass) #1" and the last "FX Destroy #47".
juce::StringArray factoryMenu()
{
    juce::StringArray entries{ "[FACTORY]" };
    int id = 1;

    for (const auto& row : PresetManager::factory())
        entries.add (juce::String (row.name) + " #" + juce::String (id++));

    return entries;
}

// The separator and the USER heading exist only together with user items, so a test that expects
// no user presets compares with factoryMenu() alone. The entries come in by value and the caller's
// list stays untouched.
juce::StringArray withUser (juce::StringArray entries, const juce::StringArray& userItems)
{
    entries.add ("---");
    entries.add ("[USER]");
    entries.addArray (userItems);
    return entries;
}

/** Every test starts with no user presets; a test writes the files it needs before it opens. */
class PresetBrowser : public ::testing::Test
{
protected:
    // Clearing before the test as well as after it matters when an earlier run was aborted: its
    // destructor never ran, and its files would show up in this test's list.
    PresetBrowser() { resetPresetFolder(); }

    ~PresetBrowser() override
    {
        // Members are destroyed after this body has run, so without the explicit reset the editor
        // would still be open while its preset folder is cleared.
        window.reset();
        resetPresetFolder();
    }

    // The returned reference belongs to the window member and ends with the fixture or with
    // another call. The preset list is built while the window opens, so files a test wants listed
    // have to exist by now.
    EditorWindow& open()
    {
        window = std::make_unique<EditorWindow>();
        return *window;
    }

    void writeAlphaAndBeta()
    {
        // Written in the order a directory listing would not sort them.
        writePresetFile ("Beta", betaSetting);
        // The lower-case "a" is deliberate data: a case-sensitive sort would put "Beta" first. The
        // tests rely on alpha getting ID 1001 and Beta ID 1002.
        writePresetFile ("alpha", alphaSetting);
    }

    // Null until open() is called, so a test must open before it uses the window.
    std::unique_ptr<EditorWindow> window;
};
} // namespace

//==============================================================================
// The list
//==============================================================================
TEST_F (PresetBrowser, ANewInstanceListsTheFactoryRowsOnlyWithInitBypassSelected)
{
    auto& w = open();

    EXPECT_EQ (w.menuEntries(), factoryMenu());
    // JUCE's getNumItems() counts neither headings nor separators, so it equals the number of
    // factory rows here. ASSERT, because the loop below indexes that many items.
    ASSERT_EQ (w.box().getNumItems(), factoryRows);

    for (int i = 0; i < factoryRows; ++i)
        EXPECT_EQ (w.box().getItemId (i), i + 1);

    EXPECT_EQ (w.box().getSelectedId(), 1);
    EXPECT_EQ (w.shownText(), "Init (Bypass)");
    EXPECT_EQ (w.activeName(), "Init (Bypass)");

    EXPECT_FALSE (w.nameEditor().isVisible());
    EXPECT_EQ (w.save().getButtonText(), "SAVE");
    EXPECT_EQ (w.del().getButtonText(), "DELETE");
}

TEST_F (PresetBrowser, UserPresetsFollowASeparatorAndTheUserHeadingInNaturalOrder)
{
    writeAlphaAndBeta();
    writePresetFile ("Take 10", {});
    // Plain text order would put "Take 10" before "take 2", since "1" sorts before "2". Natural
    // order compares the numbers 2 and 10 and ignores case. The settings are left at their
    // defaults because only the names matter.
    writePresetFile ("take 2", {});

    // Not presets: another extension, and a folder with the extension.
    presetFile ("notes").withFileExtension ("txt").replaceWithText ("x");
    // presetFile() adds the preset extension, so this folder looks like a preset by name; a scan
    // that matched names without asking for files would list it.
    presetFile ("Old").createDirectory();

    auto& w = open();

    // IDs are given after sorting, so the four files take 1001 to 1004 without a gap; the text
    // file and the folder use up no number.
    EXPECT_EQ (w.menuEntries(), withUser (factoryMenu(), { "alpha #1001", "Beta #1002", "take 2 #1003", "Take 10 #1004" }));
    EXPECT_EQ (w.shownText(), "Init (Bypass)");
}

//==============================================================================
// Choosing
//==============================================================================
TEST_F (PresetBrowser, ChoosingAnItemInThePopupAppliesIt)
{
    writeAlphaAndBeta();
    auto& w = open();

    // Moves the parameters away from every factory row first. Without this, a choice that applied
    // nothing could pass for a row whose values were already set.
    setFromHost (w.processor(), hostSetting);
    w.chooseInBox ("Console Warm");

    EXPECT_EQ (w.box().getSelectedId(), 4);
    EXPECT_EQ (w.activeName(), "Console Warm");
    // The row replaces input, drive and output; bypass must still be the 1 that the host set.
    expectSetting (w.setting(), factorySetting ("Console Warm", hostSetting.bypass));

    w.chooseInBox ("Beta");

    EXPECT_EQ (w.box().getSelectedId(), 1002);
    EXPECT_EQ (w.activeName(), "Beta");
    // A user preset stores bypass too, so here the host's 1 has to give way to the 0 in the file.
    expectSetting (w.setting(), betaSetting);
}

TEST_F (PresetBrowser, ArrowKeysOnTheFocusedBoxApplyTheNeighbouringItem)
{
    auto& w = open();

    // The keyboard focus as Tab gives it. (A click would open the popup, and JUCE's popup takes the
    // X focus with it when it closes.)
    w.box().grabKeyboardFocus();
    // Key presses go to the component with the focus. If the box did not have it, the arrow keys
    // would land elsewhere and the failures below would mislead.
    ASSERT_TRUE (w.box().hasKeyboardFocus (false));

    setFromHost (w.processor(), hostSetting);
    w.press (juce::KeyPress (juce::KeyPress::downKey));

    EXPECT_EQ (w.shownText(), "Init (Unity)");
    EXPECT_EQ (w.activeName(), "Init (Unity)");
    expectSetting (w.setting(), factorySetting ("Init (Unity)", hostSetting.bypass));

    // Down and then up goes from ID 1 to 2 and back. The second setting check shows that returning
    // to an item applies it again, with the host's bypass kept.
    w.press (juce::KeyPress (juce::KeyPress::upKey));

    EXPECT_EQ (w.shownText(), "Init (Bypass)");
    expectSetting (w.setting(), factorySetting ("Init (Bypass)", hostSetting.bypass));
}

struct RechooseCase
{
    // Also becomes the last part of the test name, so it has to be unique in the table and made of
    // letters, digits or underscores, as GoogleTest demands.
    const char* label;
    const char* item;
};

// GoogleTest finds this overload by the argument's type and uses it when it prints the parameter;
// otherwise it would print the raw bytes of the struct.
void PrintTo (const RechooseCase& c, std::ostream* os) { *os << c.label; }

// The fixture base brings the clean preset folder and open(), the interface base brings
// GetParam(). Both are needed for TEST_P.
class PresetBrowserRechoose : public PresetBrowser, public ::testing::WithParamInterface<RechooseCase>
{
};

TEST_P (PresetBrowserRechoose, ChoosingTheShownItemAgainKeepsSettingsMadeByHand)
{
    writeAlphaAndBeta();
    auto& w = open();
    w.chooseInBox (GetParam().item);
    ASSERT_EQ (w.shownText(), GetParam().item);

    const auto loaded = w.setting();
    // A negative vertical offset drags upwards, which turns the knob up; the guard below depends
    // on that direction.
    w.drag (w.driveKnob(), 0, -40);
    const auto byHand = w.setting();
    // Guards the checks that follow. If the drag had done nothing, the hand-made setting would
    // equal the preset, and applying the preset again would go unnoticed.
    ASSERT_GT (byHand.drive, loaded.drive) << "the drag did not turn the knob";

    // Through the popup, and as JUCE reports a popup choice of the same ID.
    w.rechooseShownItem();
    expectSetting (w.setting(), byHand);

    w.box().setSelectedId (w.box().getSelectedId(), juce::sendNotificationSync);
    expectSetting (w.setting(), byHand);
    EXPECT_EQ (w.shownText(), GetParam().item);
    EXPECT_EQ (w.activeName(), GetParam().item);

    // Another item is applied again.
    w.chooseInBox ("Init (Unity)");
    // Shows that the protection is tied to the item already shown: a different item must still
    // overwrite the hand-made drive, here with the row's 0.15.
    EXPECT_FLOAT_EQ (w.setting().drive, 0.15f);
}

// One item from each ID range, 4 for the factory row and 1001 for the user preset. The label
// closes the test name, as in
// Items/PresetBrowserRechoose.ChoosingTheShownItemAgainKeepsSettingsMadeByHand/FactoryPreset.
INSTANTIATE_TEST_SUITE_P (Items,
                          PresetBrowserRechoose,
                          ::testing::Values (RechooseCase{ "FactoryPreset", "Console Warm" }, RechooseCase{ "UserPreset", "alpha" }),
                          [] (const auto& testCase)
                          { return std::string (testCase.param.label); });

//==============================================================================
// Stepping
//==============================================================================
struct StepCase
{
    const char* label;
    // When true, alpha and Beta exist before the editor opens, so the list ends at ID 1002 instead
    // of 47 and the wrap moves with it.
    bool userPresets;
    const char* start; // nullptr: nothing selected, "Custom" shown
    // Only the sign is used: positive clicks the next button, anything else the back button. One
    // click is made whatever the size.
    int delta;
    const char* expected;
    // Above 1000 it also tells the test to compare with a user preset's values, bypass included,
    // instead of a factory row's.
    int expectedId;
};

void PrintTo (const StepCase& c, std::ostream* os) { *os << c.label; }

class PresetBrowserStep : public PresetBrowser, public ::testing::WithParamInterface<StepCase>
{
};

TEST_P (PresetBrowserStep, SelectsAndAppliesTheNeighbourWrappingThroughTheWholeList)
{
    const auto& c = GetParam();

    // Has to come before open(), which is when the list is read.
    if (c.userPresets)
        writeAlphaAndBeta();

    auto& w = open();

    if (c.start == nullptr)
    {
        // The host restores a state whose preset is gone; the next editor shows "Custom".
        restoreHostStateNamed (w.processor(), "Custom");
        // The open editor was built before the restore, so the editor is opened anew to start from
        // the restored name. ID 0 is JUCE's value for nothing selected.
        w.reopenEditor();
        ASSERT_EQ (w.box().getSelectedId(), 0);
        ASSERT_EQ (w.shownText(), "Custom");
    }
    else if (w.shownText() != c.start)
    {
        // A new instance already shows "Init (Bypass)", so cases that start there skip this and
        // step from the untouched initial selection.
        w.chooseInBox (c.start);
        ASSERT_EQ (w.shownText(), c.start);
    }

    // Comes after the start item has been applied, because choosing it would overwrite these
    // values. What the final checks find can then only come from the step.
    setFromHost (w.processor(), hostSetting);
    w.click (c.delta > 0 ? w.next() : w.back());

    EXPECT_EQ (w.shownText(), c.expected);
    EXPECT_EQ (w.box().getSelectedId(), c.expectedId);
    EXPECT_EQ (w.activeName(), c.expected);

    // The table's user cases end on either alpha or Beta, so one comparison is enough to pick the
    // expected values. A further user preset in the table would need its own branch.
    if (c.expectedId > 1000)
        expectSetting (w.setting(), juce::String (c.expected) == "alpha" ? alphaSetting : betaSetting);
    else
        expectSetting (w.setting(), factorySetting (c.expected, hostSetting.bypass)); // bypass is not a factory value
}

// Without user presets the ring is 1 to 47 and back to 1. With them it runs 47, 1001, 1002, 1,
// jumping the gap between the ID ranges. From "Custom", which has no place in the list, next gives
// the first item and back gives the last.
INSTANTIATE_TEST_SUITE_P (
    Steps,
    PresetBrowserStep,
    ::testing::Values (
        StepCase{ "NextFromTheLastFactoryRowGivesInitBypass", false, "FX Destroy", +1, "Init (Bypass)", 1 },
        StepCase{ "BackFromInitBypassGivesTheLastRow", false, "Init (Bypass)", -1, "FX Destroy", 47 },
        StepCase{ "NextFromCustomGivesInitBypass", false, nullptr, +1, "Init (Bypass)", 1 },
        StepCase{ "BackFromCustomGivesTheLastItem", false, nullptr, -1, "FX Destroy", 47 },
        StepCase{ "NextInsideTheFactoryRows", false, "Console Warm", +1, "Console Body", 5 },
        StepCase{ "NextFromTheLastFactoryRowGivesTheFirstUserPreset", true, "FX Destroy", +1, "alpha", 1001 },
        StepCase{ "BackFromTheFirstUserPresetGivesTheLastFactoryRow", true, "alpha", -1, "FX Destroy", 47 },
        StepCase{ "NextFromTheLastUserPresetGivesInitBypass", true, "Beta", +1, "Init (Bypass)", 1 },
        StepCase{ "BackFromInitBypassGivesTheLastUserPreset", true, "Init (Bypass)", -1, "Beta", 1002 },
        StepCase{ "BackFromCustomGivesTheLastUserPreset", true, nullptr, -1, "Beta", 1002 },
        StepCase{ "NextFromCustomWithUserPresetsGivesInitBypass", true, nullptr, +1, "Init (Bypass)", 1 }),
    [] (const auto& testCase)
    { return std::string (testCase.param.label); });

//==============================================================================
// Saving
//==============================================================================
TEST_F (PresetBrowser, SaveWithAFactoryPresetProposesMyPreampAndTypingReplacesIt)
{
    auto& w = open();
    w.chooseInBox ("Console Warm");
    // Moves input off the row's value, so a save that wrote the factory values instead of the
    // current parameters would be caught when the file is read.
    w.drag (w.inputKnob(), 0, -30);
    const auto toSave = w.setting();

    w.click (w.save());

    ASSERT_TRUE (w.nameEditor().isVisible());
    EXPECT_EQ (w.nameEditor().getBounds(), w.box().getBounds());
    EXPECT_TRUE (w.nameEditor().hasKeyboardFocus (false));
    EXPECT_EQ (w.nameEditor().getText(), "My Preamp");
    // Positions 0 to 9 cover the nine characters of "My Preamp", so the whole proposal is selected
    // and the first typed character replaces it.
    EXPECT_EQ (w.nameEditor().getHighlightedRegion(), juce::Range<int> (0, 9));
    EXPECT_EQ (w.save().getButtonText(), "OK");

    w.type ("Console Warm");
    EXPECT_EQ (w.nameEditor().getText(), "Console Warm");

    w.press (juce::KeyPress (juce::KeyPress::returnKey));

    EXPECT_FALSE (w.nameEditor().isVisible());
    // The typed name equals a factory name, so " (User)" is added before the extension. Comparing
    // the whole folder listing also shows that no second file was written.
    EXPECT_EQ (presetFileNames(), juce::StringArray ("Console Warm (User).tvpre"));
    expectSetting (settingInFile (presetFile ("Console Warm (User)")), toSave);

    EXPECT_EQ (w.menuEntries(), withUser (factoryMenu(), { "Console Warm (User) #1001" }));
    EXPECT_EQ (w.box().getSelectedId(), 1001);
    EXPECT_EQ (w.shownText(), "Console Warm (User)");
    EXPECT_EQ (w.activeName(), "Console Warm (User)");
    EXPECT_EQ (w.save().getButtonText(), "SAVED!");
    // Saving rebuilds the list and selects the new item; neither step may move the parameters.
    expectSetting (w.setting(), toSave);
}

TEST_F (PresetBrowser, TypedNamesAreTrimmedCleanedAndKeptOffFactoryNames)
{
    struct Case
    {
        const char* typed;
        const char* saved;
    };

    // The blanks must go before the factory name check, or "  Bass Drive  " would not get its
    // suffix. Characters that a file name cannot hold are dropped, not replaced. "console warm"
    // differs from the factory name in case and stays as typed. The dot in "Mix.v2" must not be
    // taken for the start of an extension.
    const Case cases[]{ { "  Bass Drive  ", "Bass Drive (User)" },
                        { "a/b:c", "abc" },
                        { "console warm", "console warm" },
                        { "Mix.v2", "Mix.v2" } };

    auto& w = open();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        w.click (w.save());
        w.type (c.typed);
        w.press (juce::KeyPress (juce::KeyPress::returnKey));

        EXPECT_TRUE (presetFile (c.saved).existsAsFile());
        EXPECT_EQ (w.shownText(), c.saved);
        EXPECT_GT (w.box().getSelectedId(), 1000);
        EXPECT_EQ (w.activeName(), c.saved);
        EXPECT_EQ (w.save().getButtonText(), "SAVED!");
        // Runs this case's countdown out, so that it does not reach into the next case.
        w.tick (BrisvaneEditor::savedCaptionTicks);
    }

    // One file for each case: no name overwrote another, and no temporary file stayed behind.
    EXPECT_EQ (presetFileNames().size(), (int) std::size (cases));
}

TEST_F (PresetBrowser, ResavingAUserPresetProposesItsNameOverwritesItsFileAndShowsSavedForThirtyTicks)
{
    writeAlphaAndBeta();
    auto& w = open();
    w.chooseInBox ("alpha");
    w.drag (w.inputKnob(), 0, -30);
    w.drag (w.driveKnob(), 0, 25);
    const auto changed = w.setting();
    // Without a real change, an untouched old file would pass the comparison below as a successful
    // overwrite.
    ASSERT_FALSE (sameSetting (changed, alphaSetting));

    w.click (w.save());
    EXPECT_EQ (w.nameEditor().getText(), "alpha");
    EXPECT_EQ (w.nameEditor().getHighlightedRegion(), juce::Range<int> (0, 5));

    w.press (juce::KeyPress (juce::KeyPress::returnKey));

    EXPECT_EQ (presetFileNames(), juce::StringArray ("alpha.tvpre", "Beta.tvpre")) << "one file, replaced; nothing left beside it";
    expectSetting (settingInFile (presetFile ("alpha")), changed);
    EXPECT_EQ (w.shownText(), "alpha");
    EXPECT_EQ (w.box().getSelectedId(), 1001);

    EXPECT_EQ (w.save().getButtonText(), "SAVED!");
    // With a count of 30, the caption must survive 29 ticks and change on the 30th. Testing both
    // sides of the limit catches a count that is off by one either way.
    w.tick (BrisvaneEditor::savedCaptionTicks - 1);
    EXPECT_EQ (w.save().getButtonText(), "SAVED!");
    w.tick();
    EXPECT_EQ (w.save().getButtonText(), "SAVE");
}

TEST_F (PresetBrowser, EscapeClosesTheNameEditorAndSavesNothing)
{
    auto& w = open();
    w.click (w.save());
    w.type ("Not This One");

    w.press (juce::KeyPress (juce::KeyPress::escapeKey));
    // Hiding the focused name editor queues a focus-loss message. It is handled here, so that
    // anything it might still do happens before the checks.
    EditorWindow::settle();

    EXPECT_FALSE (w.nameEditor().isVisible());
    EXPECT_EQ (w.save().getButtonText(), "SAVE");
    EXPECT_TRUE (presetFileNames().isEmpty());
    EXPECT_EQ (w.activeName(), "Init (Bypass)");
    EXPECT_EQ (w.menuEntries(), factoryMenu());

    // The next SAVE starts afresh, with no caption counting down to overwrite its "OK".
    w.click (w.save());
    EXPECT_TRUE (w.nameEditor().isVisible());
    EXPECT_EQ (w.nameEditor().getText(), "My Preamp");
    // The error caption has the longest count of the save button's captions, 60 ticks against 30
    // for "SAVED!", so a countdown left over from either would have ended within this time.
    w.tick (BrisvaneEditor::errorCaptionTicks);
    EXPECT_EQ (w.save().getButtonText(), "OK");
}

TEST_F (PresetBrowser, ANameWithNothingLeftToSaveSavesNothingAndShowsNothing)
{
    auto& w = open();

    // The four ways to end with no name: nothing typed, blanks that are trimmed away, and two
    // strings made up entirely of characters that are removed.
    for (const char* typed : { "", "   ", "???", "\"*/:<>|" })
    {
        SCOPED_TRACE (typed);
        w.click (w.save());
        ASSERT_TRUE (w.nameEditor().isVisible());

        // Backspace removes the selected proposal; typing replaces it.
        w.press (juce::KeyPress (juce::KeyPress::backspaceKey));
        // For the empty string this types nothing. Only the backspace before it keeps the selected
        // proposal "My Preamp" from being saved under Return.
        w.type (typed);
        w.press (juce::KeyPress (juce::KeyPress::returnKey));

        EXPECT_FALSE (w.nameEditor().isVisible());
        EXPECT_EQ (w.save().getButtonText(), "SAVE");
        EXPECT_EQ (presetFileNames(), juce::StringArray());
        EXPECT_EQ (w.activeName(), "Init (Bypass)");
        EXPECT_EQ (w.shownText(), "Init (Bypass)");
        EXPECT_EQ (w.menuEntries(), factoryMenu());

        // No caption counts down: the next SAVE's "OK" stays while its name editor is open.
        w.click (w.save());
        w.tick (BrisvaneEditor::errorCaptionTicks);
        EXPECT_EQ (w.save().getButtonText(), "OK");
        // Closes the name editor, because with it open the next round's click on the button would
        // commit instead of opening it.
        w.press (juce::KeyPress (juce::KeyPress::escapeKey));
    }
}

TEST_F (PresetBrowser, TheNameEditorTakesAtMostFortyTypedCharacters)
{
    auto& w = open();
    w.click (w.save());

    // Five times ten characters make 50, so the last ten must be refused. The 40 that stay are
    // exactly four repeats, and the saved file name shows the same cut.
    const juce::String typed = juce::String::repeatedString ("abcdefghij", 5);
    w.type (typed);

    EXPECT_EQ (w.nameEditor().getText(), typed.substring (0, 40));

    w.press (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (presetFileNames(), juce::StringArray (typed.substring (0, 40) + ".tvpre"));
    EXPECT_EQ (w.shownText(), typed.substring (0, 40));
}

//==============================================================================
// Deleting
//==============================================================================
TEST_F (PresetBrowser, DeleteOnAFactoryPresetShowsUserOnlyForFortyFiveTicksAndDeletesNothing)
{
    writeAlphaAndBeta();
    auto& w = open();
    w.chooseInBox ("Console Warm");

    w.click (w.del());
    EXPECT_EQ (w.del().getButtonText(), "USER ONLY");

    // A second click is no confirmation.
    w.click (w.del());
    EXPECT_EQ (w.del().getButtonText(), "USER ONLY");
    EXPECT_EQ (presetFileNames(), juce::StringArray ("alpha.tvpre", "Beta.tvpre"));
    EXPECT_EQ (w.activeName(), "Console Warm");

    // No tick ran between the two clicks, so the full count applies whether or not the second
    // click restarted it: 44 ticks keep the caption and the 45th ends it.
    w.tick (BrisvaneEditor::userOnlyCaptionTicks - 1);
    EXPECT_EQ (w.del().getButtonText(), "USER ONLY");
    w.tick();
    EXPECT_EQ (w.del().getButtonText(), "DELETE");

    // "USER ONLY" drops a delete armed before it, at once, not only when its caption goes: back
    // on that user preset, a click only asks.
    w.chooseInBox ("alpha");
    w.click (w.del());
    ASSERT_EQ (w.del().getButtonText(), "SURE?");
    w.chooseInBox ("Console Warm");
    // The click on the factory item has to cancel the delete armed for alpha. If it did not, the
    // click after returning to alpha would count as the confirmation and remove the file.
    w.click (w.del());
    EXPECT_EQ (w.del().getButtonText(), "USER ONLY");
    w.chooseInBox ("alpha");
    w.click (w.del());
    EXPECT_EQ (w.del().getButtonText(), "SURE?");
    EXPECT_TRUE (presetFile ("alpha").existsAsFile());
}

TEST_F (PresetBrowser, AConfirmedDeleteRemovesTheFileKeepsTheSettingAndShowsCustom)
{
    writePresetFile ("alpha", alphaSetting);
    auto& w = open();
    w.chooseInBox ("alpha");
    // Makes the parameters differ from the file, so the later comparison would notice if the
    // delete put the preset's own values back.
    w.drag (w.driveKnob(), 0, -20);
    const auto before = w.setting();

    w.click (w.del());
    EXPECT_EQ (w.del().getButtonText(), "SURE?");
    EXPECT_TRUE (presetFile ("alpha").existsAsFile());

    w.click (w.del());

    EXPECT_FALSE (presetFile ("alpha").exists());
    expectSetting (w.setting(), before);
    EXPECT_EQ (w.menuEntries(), factoryMenu()) << "the USER heading goes with the last user preset";
    // "Custom" is shown as text without an item behind it, so the selected ID is 0.
    EXPECT_EQ (w.box().getSelectedId(), 0);
    EXPECT_EQ (w.shownText(), "Custom");
    EXPECT_EQ (w.activeName(), "Custom");
    EXPECT_EQ (w.del().getButtonText(), "DELETE");

    // The delete is spent: a preset saved again under that name asks before it goes.
    w.click (w.save());
    w.type ("alpha");
    w.press (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (presetFile ("alpha").existsAsFile());
    ASSERT_EQ (w.activeName(), "alpha");
    w.click (w.del());
    EXPECT_EQ (w.del().getButtonText(), "SURE?");
    EXPECT_TRUE (presetFile ("alpha").existsAsFile());
    w.click (w.del());
    EXPECT_FALSE (presetFile ("alpha").exists());
    EXPECT_EQ (w.activeName(), "Custom");

    // "Custom" is no user preset.
    w.click (w.del());
    EXPECT_EQ (w.del().getButtonText(), "USER ONLY");
}

TEST_F (PresetBrowser, AnUnconfirmedDeleteRevertsAfterNinetyTicksAndTheNextClickAsksAgain)
{
    writeAlphaAndBeta();
    auto& w = open();
    w.chooseInBox ("alpha");

    w.click (w.del());
    // On the 89th tick the delete is still armed; the 90th restores the caption and disarms it.
    // The next click therefore counts as a first one.
    w.tick (BrisvaneEditor::sureCaptionTicks - 1);
    EXPECT_EQ (w.del().getButtonText(), "SURE?");

    w.tick();
    EXPECT_EQ (w.del().getButtonText(), "DELETE");

    w.click (w.del());
    EXPECT_EQ (w.del().getButtonText(), "SURE?");
    EXPECT_TRUE (presetFile ("alpha").existsAsFile()) << "the click after the timeout only asks";

    w.click (w.del());
    EXPECT_FALSE (presetFile ("alpha").exists());
    // IDs follow the position in the rebuilt list and do not stay with a preset: Beta was 1002 and
    // becomes 1001 once alpha is gone.
    EXPECT_EQ (w.menuEntries(), withUser (factoryMenu(), { "Beta #1001" }));

    // On the last tick of "SURE?" the delete is still armed: a click then deletes. ("<" from
    // "Custom" steps to the last item, Beta.)
    w.click (w.back());
    ASSERT_EQ (w.activeName(), "Beta");
    w.click (w.del());
    w.tick (BrisvaneEditor::sureCaptionTicks - 1);
    ASSERT_EQ (w.del().getButtonText(), "SURE?");
    w.click (w.del());
    EXPECT_FALSE (presetFile ("Beta").exists());
    EXPECT_EQ (w.menuEntries(), factoryMenu());
}

TEST_F (PresetBrowser, ClosingTheEditorDropsAnArmedDelete)
{
    writeAlphaAndBeta();
    auto& w = open();
    w.chooseInBox ("alpha");
    w.click (w.del());
    ASSERT_EQ (w.del().getButtonText(), "SURE?");

    // The processor lives on, so the active preset is still alpha, but the armed delete belongs to
    // the editor that closed. If it outlived that editor, the next click would delete without
    // asking.
    w.reopenEditor();
    EXPECT_EQ (w.shownText(), "alpha");
    EXPECT_EQ (w.del().getButtonText(), "DELETE");

    w.click (w.del());
    EXPECT_EQ (w.del().getButtonText(), "SURE?");
    EXPECT_TRUE (presetFile ("alpha").existsAsFile()) << "the first click in a new editor only asks";
}

struct SwitchCase
{
    const char* label;
    // alpha and Beta are neighbours at 1001 and 1002, so one step forward or back leads from one
    // to the other without passing a factory row.
    const char* armedFor;
    const char* switchedTo;
    int how; // 0: chosen in the box, +1: ">", -1: "<"
};

void PrintTo (const SwitchCase& c, std::ostream* os) { *os << c.label; }

class PresetBrowserArmedDelete : public PresetBrowser, public ::testing::WithParamInterface<SwitchCase>
{
};

TEST_P (PresetBrowserArmedDelete, AClickAfterSwitchingPresetsAsksAgainAndThenDeletesOnlyTheNewOne)
{
    const auto& c = GetParam();
    writeAlphaAndBeta();
    auto& w = open();
    w.chooseInBox (c.armedFor);

    w.click (w.del());
    ASSERT_EQ (w.del().getButtonText(), "SURE?");

    if (c.how == 0)
        w.chooseInBox (c.switchedTo);
    else
        w.click (c.how > 0 ? w.next() : w.back());

    // Makes sure the switch landed on the preset named in the table; otherwise the checks on both
    // files would be about the wrong preset.
    ASSERT_EQ (w.activeName(), c.switchedTo);

    w.click (w.del());
    EXPECT_EQ (w.del().getButtonText(), "SURE?");
    // Both files are checked because a delete still armed could go wrong in two ways: by removing
    // the preset it was armed for, or the one now active.
    EXPECT_TRUE (presetFile (c.armedFor).existsAsFile());
    EXPECT_TRUE (presetFile (c.switchedTo).existsAsFile());

    // Armed for the new one now: the next click deletes it without asking again.
    w.click (w.del());
    EXPECT_TRUE (presetFile (c.armedFor).existsAsFile());
    EXPECT_FALSE (presetFile (c.switchedTo).exists());
    EXPECT_EQ (w.shownText(), "Custom");
}

INSTANTIATE_TEST_SUITE_P (Switches,
                          PresetBrowserArmedDelete,
                          ::testing::Values (SwitchCase{ "ChosenInTheBox", "alpha", "Beta", 0 },
                                             SwitchCase{ "SteppedWithNext", "alpha", "Beta", +1 },
                                             SwitchCase{ "SteppedWithBack", "Beta", "alpha", -1 }),
                          [] (const auto& testCase)
                          { return std::string (testCase.param.label); });

//==============================================================================
// Names shared with the factory and with "Custom"
//==============================================================================
TEST_F (PresetBrowser, AUserFileNamedLikeAFactoryPresetIsListedUnderUserAndLosesTheSelectionToTheFactoryItem)
{
    const Setting outside{ 11.0f, 0.6f, -8.0f, 0.0f };
    writePresetFile ("Console Warm", outside);

    auto& w = open();
    EXPECT_EQ (w.menuEntries(), withUser (factoryMenu(), { "Console Warm #1001" }));

    // The item is chosen by position because its name occurs twice in the list. Positions start at
    // 0, so index 47 is the item after the 47 factory rows.
    w.chooseItemAt (factoryRows); // the USER item of that name, after the factory rows
    EXPECT_EQ (w.box().getSelectedId(), 1001);
    expectSetting (w.setting(), outside);
    EXPECT_EQ (w.activeName(), "Console Warm");

    // A rebuild (here: the editor opened again) selects the factory item of that name.
    w.reopenEditor();
    // The stored state holds just the name, and the factory item of that name, ID 4, wins the
    // lookup. Reopening applies nothing, which the last check of the setting confirms.
    EXPECT_EQ (w.box().getSelectedId(), 4);

    // That name is a user preset as far as DELETE is concerned: its file goes.
    w.click (w.del());
    // The selected item is a factory one, yet the delete is offered: what decides is whether a
    // user file of the active name exists, not the selected ID.
    EXPECT_EQ (w.del().getButtonText(), "SURE?");
    w.click (w.del());

    EXPECT_FALSE (presetFile ("Console Warm").exists());
    EXPECT_EQ (w.menuEntries(), factoryMenu());
    EXPECT_EQ (w.shownText(), "Custom");
    expectSetting (w.setting(), outside);
}

TEST_F (PresetBrowser, AUserFileNamedCustomIsSelectedAfterADeleteWithoutBeingApplied)
{
    // Has values and a bypass unlike alpha's, so applying this file by mistake after the delete
    // would show in the last check.
    writePresetFile ("Custom", { 3.0f, 0.3f, -3.0f, 1.0f });
    writePresetFile ("alpha", alphaSetting);

    auto& w = open();
    w.chooseInBox ("alpha");
    w.click (w.del());
    w.click (w.del());

    EXPECT_FALSE (presetFile ("alpha").exists());
    EXPECT_EQ (w.menuEntries(), withUser (factoryMenu(), { "Custom #1001" }));
    // After the delete the active name becomes "Custom", and here the rebuilt list has an item of
    // that name to select. Selecting it must not load it.
    EXPECT_EQ (w.box().getSelectedId(), 1001);
    EXPECT_EQ (w.shownText(), "Custom");
    expectSetting (w.setting(), alphaSetting);
}

//==============================================================================
// A folder that cannot be written
//==============================================================================
struct UnwritableCase
{
    const char* label;
    // When true, beforeOpening has to write alpha, since the test chooses it in the box.
    bool userPresetActive;
    std::function<void()> beforeOpening;
    // Either function may be left empty, and the test checks before calling, because calling an
    // empty std::function throws.
    std::function<void()> afterOpening;
};

void PrintTo (const UnwritableCase& c, std::ostream* os) { *os << c.label; }

class PresetBrowserUnwritable : public PresetBrowser, public ::testing::WithParamInterface<UnwritableCase>
{
};

TEST_P (PresetBrowserUnwritable, SavingShowsErrorForSixtyTicksAndChangesNothing)
{
    const auto& c = GetParam();

    // Permission bits do not hold back root, so the write would succeed and the case would prove
    // nothing. The other cases block the path with a plain file, which stops root as well.
    if (juce::String (c.label) == "ReadOnlyFolder" && ::geteuid() == 0)
        GTEST_SKIP() << "running as root: permissions do not stop the write";

    if (c.beforeOpening)
        c.beforeOpening();

    auto& w = open();

    if (c.userPresetActive)
        w.chooseInBox ("alpha");

    // Taken while the folder is still intact. After the failed save the bar has to show exactly
    // this, even though the files behind the list may be gone.
    const auto entries = w.menuEntries();
    const auto name = w.activeName();
    const auto shown = w.shownText();

    if (c.afterOpening)
        c.afterOpening();

    // Read after the folder was altered. Where a file replaced the folder, this is an empty string
    // and stays one; in the read-only case it is alpha's content, which the failed save must not
    // touch.
    const auto alphaBefore = presetFile ("alpha").loadFileAsString();

    w.click (w.save());
    ASSERT_TRUE (w.nameEditor().isVisible());
    w.type ("Fresh");

    // Committed with a mouse click on "OK": its focus loss arrives in between.
    w.mouseDown (w.save());
    EditorWindow::settle();
    w.mouseUp (w.save());
    EditorWindow::settle();

    EXPECT_FALSE (w.nameEditor().isVisible());
    EXPECT_EQ (w.save().getButtonText(), "ERROR");
    EXPECT_EQ (w.menuEntries(), entries);
    EXPECT_EQ (w.activeName(), name);
    EXPECT_EQ (w.shownText(), shown);
    EXPECT_FALSE (presetFile ("Fresh").exists());
    EXPECT_EQ (presetFile ("alpha").loadFileAsString(), alphaBefore);

    // The count for the error is 60: 59 ticks keep the caption and one more brings "SAVE" back.
    w.tick (BrisvaneEditor::errorCaptionTicks - 1);
    EXPECT_EQ (w.save().getButtonText(), "ERROR");
    w.tick();
    EXPECT_EQ (w.save().getButtonText(), "SAVE");
}

INSTANTIATE_TEST_SUITE_P (
    Folders,
    PresetBrowserUnwritable,
    ::testing::Values (
        UnwritableCase{ "FolderReplacedByAFile", true, []
                        { writePresetFile ("alpha", alphaSetting); },
                        []
                        {
                            // The path must be free before a plain file can take its place. No
                            // preset can then be created below it, as a file has no children.
                            TestEnvironment::presetFolder().deleteRecursively();
                            TestEnvironment::presetFolder().replaceWithText ("not a folder");
                        } },
        UnwritableCase{ "ParentPathIsAFile", false, []
                        {
                            auto vendor = TestEnvironment::presetFolder().getParentDirectory().getParentDirectory();
                            // The file can only be written if the directory that holds it exists.
                            // Once it sits two levels above the preset folder, creating that
                            // folder fails, so no user preset can be active in this case.
                            vendor.getParentDirectory().createDirectory();
                            vendor.replaceWithText ("not a folder");
                        },
                        {} },
        UnwritableCase{ "ReadOnlyFolder", true, []
                        { writePresetFile ("alpha", alphaSetting); },
                        []
                        { TestEnvironment::presetFolder().setReadOnly (true, false); } }),
    [] (const auto& testCase)
    { return std::string (testCase.param.label); });

//==============================================================================
// The name editor's focus loss, which JUCE posts as a message
//==============================================================================
TEST_F (PresetBrowser, AMouseClickOnOkSavesAndSavedStaysForItsThirtyTicks)
{
    auto& w = open();
    w.click (w.save());
    w.type ("Mouse Save");

    // The press moves the keyboard focus to the button; its focus-loss message is handled here,
    // before the button is released.
    w.mouseDown (w.save());
    EditorWindow::settle();

    EXPECT_TRUE (w.nameEditor().isVisible()) << "the focus loss closed the editor before the click";
    EXPECT_EQ (w.save().getButtonText(), "OK");
    EXPECT_FALSE (presetFile ("Mouse Save").exists());

    w.mouseUp (w.save());
    EditorWindow::settle();

    EXPECT_TRUE (presetFile ("Mouse Save").existsAsFile());
    EXPECT_FALSE (w.nameEditor().isVisible());
    EXPECT_EQ (w.shownText(), "Mouse Save");

    // The settle between the ticks and the check gives a late focus-loss message the chance to
    // reset the caption too early, which would fail here.
    w.tick (BrisvaneEditor::savedCaptionTicks - 1);
    EditorWindow::settle();
    EXPECT_EQ (w.save().getButtonText(), "SAVED!");
    w.tick();
    EXPECT_EQ (w.save().getButtonText(), "SAVE");
}

TEST_F (PresetBrowser, AFocusLossArrivingAfterTheCommitLeavesSavedInPlace)
{
    struct Case
    {
        const char* label;
        // Receives the window as an argument because the table is built before the window is
        // opened.
        std::function<void (EditorWindow&)> commit;
    };

    const Case cases[]{
        // Press and release in one go: the focus-loss message is still queued at the commit.
        { "QuickClickOnOk", [] (EditorWindow& w)
          { w.mouseDown (w.save()); w.mouseUp (w.save()); } },
        // Return: the commit hides the focused editor, which posts its focus loss.
        { "ReturnKey", [] (EditorWindow& w)
          { w.press (juce::KeyPress (juce::KeyPress::returnKey)); } },
    };

    auto& w = open();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        w.click (w.save());
        // The label also serves as the preset name, so the two rounds write different files.
        w.type (c.label);
        c.commit (w);

        // The second round handles messages that were posted while the first one ran.
        EditorWindow::settle();
        EditorWindow::settle();

        EXPECT_TRUE (presetFile (c.label).existsAsFile());
        EXPECT_FALSE (w.nameEditor().isVisible());
        EXPECT_EQ (w.save().getButtonText(), "SAVED!");

        // "SAVED!" for its whole count of ticks, from the commit.
        w.tick (BrisvaneEditor::savedCaptionTicks - 1);
        EXPECT_EQ (w.save().getButtonText(), "SAVED!");
        w.tick();
        EXPECT_EQ (w.save().getButtonText(), "SAVE");
    }
}

TEST_F (PresetBrowser, PressingOkAndReleasingElsewhereClosesTheNameEditorWithoutSaving)
{
    auto& w = open();
    w.click (w.save());
    w.type ("Changed My Mind");

    // The press on "OK" takes the focus; the mouse is then dragged off and released: no click.
    w.mouseDown (w.save());
    EditorWindow::settle();
    // Releasing over another component means the button sees a press but no click, so neither
    // commit nor cancel comes from the button itself.
    w.mouseUp (w.driveKnob());
    // While the button was held, the focus loss left the name editor open and put off the
    // decision. This wait is long enough for the later look, which finds the button up and closes
    // the editor.
    TestEnvironment::pumpMessages (200);

    EXPECT_FALSE (w.nameEditor().isVisible()) << "the name editor was left open over the box";
    EXPECT_EQ (w.save().getButtonText(), "SAVE");
    EXPECT_TRUE (presetFileNames().isEmpty());

    // The bar works as before: SAVE opens the name editor afresh, Escape closes it.
    w.click (w.save());
    ASSERT_TRUE (w.nameEditor().isVisible());
    EXPECT_EQ (w.nameEditor().getText(), "My Preamp");
    w.press (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (w.nameEditor().isVisible());
}

TEST_F (PresetBrowser, HoldingOkDownLongerThanTheFocusLossStillCommitsOnRelease)
{
    auto& w = open();
    w.click (w.save());
    w.type ("Held Down");

    w.mouseDown (w.save());
    // Longer than the 200 ms that suffice elsewhere for the delayed look at the button, so that
    // look happens while the button is still down and must leave the name editor open.
    TestEnvironment::pumpMessages (300);
    EXPECT_TRUE (w.nameEditor().isVisible());
    EXPECT_EQ (w.save().getButtonText(), "OK");

    w.mouseUp (w.save());
    TestEnvironment::pumpMessages (200);

    EXPECT_TRUE (presetFile ("Held Down").existsAsFile());
    EXPECT_FALSE (w.nameEditor().isVisible());
    EXPECT_EQ (w.save().getButtonText(), "SAVED!");
}

TEST_F (PresetBrowser, ARunningSavedCountdownDoesNotStopTheNextCommit)
{
    auto& w = open();
    w.click (w.save());
    w.type ("First");
    w.press (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_EQ (w.save().getButtonText(), "SAVED!");

    // SAVE again while "SAVED!" counts down: the name editor opens, and the countdown runs on.
    w.tick (10);
    w.click (w.save());
    ASSERT_TRUE (w.nameEditor().isVisible());
    EXPECT_EQ (w.save().getButtonText(), "OK");
    // Together with the 10 ticks before, this makes the full 30, so the first countdown ends while
    // the name editor is open. Its end may change the caption but must not close the editor.
    w.tick (BrisvaneEditor::savedCaptionTicks - 10);
    ASSERT_TRUE (w.nameEditor().isVisible());

    // Whatever the caption says now, a click on the button commits the open name editor.
    w.type ("Second");
    // Whether the click commits has to depend on the open name editor and not on the caption,
    // which the expired countdown may have set back.
    w.click (w.save());

    EXPECT_TRUE (presetFile ("Second").existsAsFile());
    EXPECT_FALSE (w.nameEditor().isVisible());
    EXPECT_EQ (w.save().getButtonText(), "SAVED!");

    // The new "SAVED!" counts from this commit: the first one's countdown is over.
    w.tick (BrisvaneEditor::savedCaptionTicks - 1);
    EXPECT_EQ (w.save().getButtonText(), "SAVED!");
    w.tick();
    EXPECT_EQ (w.save().getButtonText(), "SAVE");
}

TEST_F (PresetBrowser, ClosingTheEditorWhileOkIsHeldIsSafe)
{
    auto& w = open();
    w.click (w.save());
    w.type ("Interrupted");

    // The focus loss arrives while OK is held, so the editor looks again later; by then it is gone.
    w.mouseDown (w.save());
    EditorWindow::settle();
    // Destroys the editor with its delayed look still pending. The wait that follows lets that
    // moment pass, so a callback that still reached for the old editor would show up here.
    w.reopenEditor();
    TestEnvironment::pumpMessages (200);

    // These checks look at the new editor, which must not take over the open name editor or the
    // typed text.
    EXPECT_FALSE (w.nameEditor().isVisible());
    EXPECT_EQ (w.save().getButtonText(), "SAVE");
    EXPECT_TRUE (presetFileNames().isEmpty());
}

struct ElsewhereCase
{
    const char* label;
    // Picks the component when the test runs, because none exists before the window is open.
    std::function<juce::Component&(EditorWindow&)> target;
};

void PrintTo (const ElsewhereCase& c, std::ostream* os) { *os << c.label; }

class PresetBrowserClickElsewhere : public PresetBrowser, public ::testing::WithParamInterface<ElsewhereCase>
{
};

TEST_P (PresetBrowserClickElsewhere, ClosesTheNameEditorWithoutSaving)
{
    auto& w = open();
    w.click (w.save());
    w.type ("Elsewhere");

    // The click does the target's own work too, such as stepping to the next preset. What matters
    // here is that it takes the focus away from the name editor.
    w.click (GetParam().target (w));

    EXPECT_FALSE (w.nameEditor().isVisible());
    EXPECT_EQ (w.save().getButtonText(), "SAVE");
    EXPECT_TRUE (presetFileNames().isEmpty());

    // SAVE opens the editor again rather than committing.
    w.click (w.save());
    EXPECT_TRUE (w.nameEditor().isVisible());
    EXPECT_TRUE (presetFileNames().isEmpty());
}

// The lambdas name their return type because a deduced one would be a value, and a component
// cannot be copied.
INSTANTIATE_TEST_SUITE_P (
    Targets,
    PresetBrowserClickElsewhere,
    ::testing::Values (ElsewhereCase{ "DriveKnob", [] (EditorWindow& w) -> juce::Component&
                                      { return w.driveKnob(); } },
                       ElsewhereCase{ "DeleteButton", [] (EditorWindow& w) -> juce::Component&
                                      { return w.del(); } },
                       ElsewhereCase{ "NextButton", [] (EditorWindow& w) -> juce::Component&
                                      { return w.next(); } },
                       ElsewhereCase{ "BypassButton", [] (EditorWindow& w) -> juce::Component&
                                      { return w.bypass(); } }),
    [] (const auto& testCase)
    { return std::string (testCase.param.label); });

//==============================================================================
// The running timer
//==============================================================================
TEST_F (PresetBrowser, TheRunningTimerEndsSavedAfterAboutOneSecond)
{
    auto& w = open();
    // The other tests advance the captions tick by tick; here JUCE's own timer drives them. It
    // starts before the save, so the first tick may come less than a full interval after the
    // commit.
    w.editor().startTimerHz (BrisvaneEditor::timerHz);

    w.click (w.save());
    w.press (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_EQ (w.save().getButtonText(), "SAVED!");

    const auto start = juce::Time::getMillisecondCounterHiRes();
    // Returns as soon as the caption changes. The 10 seconds are a ceiling for a slow machine, and
    // no upper limit on the measured time is checked.
    const bool reverted = TestEnvironment::pumpUntil ([&w]
                                                      { return w.save().getButtonText() == "SAVE"; },
                                                      10000);
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;

    EXPECT_TRUE (reverted);
    // JUCE rounds 1000 / 30 down to a 33 ms interval. As the first tick may follow the commit
    // almost at once, 29 intervals or about 957 ms can be enough, so the limit is 900 and not
    // 1000.
    EXPECT_GE (elapsed, 900.0) << "30 ticks at 30 Hz cannot end sooner";
}
