// BrisvaneEditor's controls: what the knobs' text boxes show and accept, double-click to the
// defaults, the attachments in both directions, and the preset name editor's limits.
#include "EditorTestSupport.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

using EditorTest::parameterValue;
using EditorTest::setFromHost;
using EditorTest::shownText;

namespace
{
// Drives the editor's controls without a window on screen and compares two sides: what a control
// shows and what value the processor's parameter holds. Values go in as the host sends them,
// through setFromHost, or as the user gives them, through typeInto, doubleClick, a slider value
// set with a notification or a triggered click. The results are then read back with shownText and
// parameterValue. Googletest builds a new fixture for each test, so a test starts from a new
// instance and not from the values an earlier one left.
struct EditorControls : public ::testing::Test
{
    // Must stay the first member: members are initialised in the order they are declared, and the
    // two references below are taken from it.
    EditorTest::OpenEditor open;
    // Bound once, while the fixture is built, and not rebound later. The test that closes and
    // reopens the editor therefore goes through *open.editor again.
    BrisvaneEditor& editor = *open.editor;
    BrisvaneProcessor& processor = open.processor;

    // An id other than "input" and "drive" ends at the output knob, so a table row has to spell
    // its id exactly.
    juce::Slider& knobFor (const juce::String& id)
    {
        if (id == "input")
            return EditorParts::inputKnob (editor);

        if (id == "drive")
            return EditorParts::driveKnob (editor);

        return EditorParts::outputKnob (editor);
    }

    /** Types into the knob's text box: what the box's text editor hands over when return is
        pressed (the label takes the text and tells the slider). Opening the editor itself
        needs a window on screen. */
    void typeInto (juce::Slider& knob, const juce::String& typed)
    {
        auto* box = EditorTest::textBoxOf (knob);
        // A failed ASSERT leaves only this helper. The calling test goes on, and its own
        // expectations then report the unchanged value.
        ASSERT_NE (box, nullptr);
        ASSERT_TRUE (box->isEditableOnSingleClick() || box->isEditableOnDoubleClick());
        // The synchronous notification reaches the slider before setText returns, so callers can
        // check the parameter at once without pumping messages.
        box->setText (typed, juce::sendNotificationSync);
    }

    // Calls the slider's handler directly with a hand-made event, so no real mouse, click timing
    // or message loop is involved. The event sits at the knob's centre, with a click count of 2
    // and no drag.
    void doubleClick (juce::Slider& knob)
    {
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(),
                                      knob.getLocalBounds().getCentre().toFloat(),
                                      juce::ModifierKeys(),
                                      juce::MouseInputSource::defaultPressure,
                                      juce::MouseInputSource::defaultOrientation,
                                      juce::MouseInputSource::defaultRotation,
                                      juce::MouseInputSource::defaultTiltX,
                                      juce::MouseInputSource::defaultTiltY,
                                      &knob,
                                      &knob,
                                      now,
                                      knob.getLocalBounds().getCentre().toFloat(),
                                      now,
                                      2,
                                      false);
        knob.mouseDoubleClick (event);
    }
};
} // namespace

// The rows take both ends of each range and, for the output, the values next to zero. The output
// shows a plus above zero but none at 0.0, the input shows no plus at all, and drive, held as 0 to
// 1, is shown as a whole percentage: 0.15 gives "15 %".
TEST_F (EditorControls, KnobsShowTheirValuesInTheirOwnFormat)
{
    const struct
    {
        const char* id;
        float value;
        const char* shown;
    } cases[] = {
        { "input", 0.0f, "0.0 dB" },
        { "input", 12.5f, "12.5 dB" },
        { "input", 24.0f, "24.0 dB" },
        { "drive", 0.0f, "0 %" },
        { "drive", 0.15f, "15 %" },
        { "drive", 1.0f, "100 %" },
        { "output", 0.0f, "0.0 dB" },
        { "output", 0.1f, "+0.1 dB" },
        { "output", 3.0f, "+3.0 dB" },
        { "output", -0.1f, "-0.1 dB" },
        { "output", -20.0f, "-20.0 dB" },
        { "output", 12.0f, "+12.0 dB" },
    };

    for (const auto& c : cases)
    {
        // The value is in the parameter's own units, so 12.5 for the input means decibels and not
        // a normalised position.
        setFromHost (processor, c.id, c.value);
        EXPECT_EQ (shownText (knobFor (c.id)), c.shown) << c.id << " = " << c.value;
    }
}

TEST_F (EditorControls, ShowsTheCurrentValuesAsSoonAsItOpens)
{
    open.close();
    // Set while no editor is open, so there is no attachment to pass the changes on: the new
    // editor has to read the values itself when it is made.
    setFromHost (processor, "input", 4.0f);
    setFromHost (processor, "drive", 0.25f);
    setFromHost (processor, "output", -3.0f);
    open.reopen();

    EXPECT_EQ (shownText (EditorParts::inputKnob (*open.editor)), "4.0 dB");
    EXPECT_EQ (shownText (EditorParts::driveKnob (*open.editor)), "25 %");
    EXPECT_EQ (shownText (EditorParts::outputKnob (*open.editor)), "-3.0 dB");
}

// Typed numbers are percentages and the parameter holds a fraction: "50" becomes 0.5. "150" would
// be 1.5 and is limited to 1.0, and "-20" is limited to 0.
TEST_F (EditorControls, DriveTakesAPercentageTypedWithOrWithoutItsSign)
{
    const struct
    {
        const char* typed;
        float drive;
        const char* shown;
    } cases[] = {
        { "50", 0.5f, "50 %" },
        { "50 %", 0.5f, "50 %" },
        { "50%", 0.5f, "50 %" },
        { " 25 %", 0.25f, "25 %" },
        { "150", 1.0f, "100 %" }, // beyond the range: the knob limits it
        { "-20", 0.0f, "0 %" },
    };

    for (const auto& c : cases)
    {
        // Starts each row from 30 %, a value no row expects. Otherwise "50 %" would pass on the
        // 0.5 left by "50", even if its own text had been ignored.
        setFromHost (processor, "drive", 0.3f);
        typeInto (EditorParts::driveKnob (editor), c.typed);

        EXPECT_FLOAT_EQ (parameterValue (processor, "drive"), c.drive) << "typed " << juce::String (c.typed).quoted();
        EXPECT_EQ (shownText (EditorParts::driveKnob (editor)), c.shown) << "typed " << juce::String (c.typed).quoted();
    }
}

TEST_F (EditorControls, InputAndOutputTakeTypedDecibels)
{
    // 6.5 lies on the input's 0.1 dB step, so the value comes back as typed and not rounded to a
    // neighbour.
    typeInto (EditorParts::inputKnob (editor), "6.5");
    EXPECT_FLOAT_EQ (parameterValue (processor, "input"), 6.5f);
    EXPECT_EQ (shownText (EditorParts::inputKnob (editor)), "6.5 dB");

    typeInto (EditorParts::outputKnob (editor), "-7.3");
    EXPECT_FLOAT_EQ (parameterValue (processor, "output"), -7.3f);
    EXPECT_EQ (shownText (EditorParts::outputKnob (editor)), "-7.3 dB");

    // Above the top of the output's range: 40 is limited to 12, and the text box shows the limited
    // value, not the typed one.
    typeInto (EditorParts::outputKnob (editor), "40");
    EXPECT_FLOAT_EQ (parameterValue (processor, "output"), 12.0f);
    EXPECT_EQ (shownText (EditorParts::outputKnob (editor)), "+12.0 dB");
}

TEST_F (EditorControls, DoubleClickReturnsEachKnobToItsParametersDefault)
{
    // A fresh instance sits on "Init (Bypass)", drive 0, but the drive parameter's default
    // is 0.15: a double-click goes to the default, not back to the preset.
    EXPECT_EQ (shownText (EditorParts::driveKnob (editor)), "0 %");

    const struct
    {
        const char* id;
        float moved;
        float defaultValue;
        const char* shown;
    } cases[] = {
        { "input", 18.0f, 0.0f, "0.0 dB" },
        { "drive", 0.8f, 0.15f, "15 %" },
        { "output", -12.0f, 0.0f, "0.0 dB" },
    };

    for (const auto& c : cases)
    {
        auto& knob = knobFor (c.id);
        // Moves the knob off its default first; a double-click that did nothing would otherwise
        // pass for the input and the output, which expect 0.
        setFromHost (processor, c.id, c.moved);
        // A slider ignores double-clicks while this is off, so checking it first tells a missing
        // setting from a wrong default.
        ASSERT_TRUE (knob.isDoubleClickReturnEnabled()) << c.id;

        doubleClick (knob);

        EXPECT_FLOAT_EQ (parameterValue (processor, c.id), c.defaultValue) << c.id;
        EXPECT_EQ (shownText (knob), c.shown) << c.id;
    }
}

TEST_F (EditorControls, KnobsFollowHostAutomationAndDragsReachTheParameters)
{
    setFromHost (processor, "input", 9.0f);
    EXPECT_DOUBLE_EQ (EditorParts::inputKnob (editor).getValue(), 9.0);

    setFromHost (processor, "output", -5.5f);
    // Compared with a tolerance because the value travels as a normalised float and is mapped back
    // to the range, which can leave a small rounding error.
    EXPECT_NEAR (EditorParts::outputKnob (editor).getValue(), -5.5, 1.0e-6);

    // What a drag ends in: the knob's value set with a notification.
    EditorParts::driveKnob (editor).setValue (0.42, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (parameterValue (processor, "drive"), 0.42f);

    // The knobs carry the parameters' ranges and steps.
    EXPECT_EQ (EditorParts::inputKnob (editor).getRange(), juce::Range<double> (0.0, 24.0));
    EXPECT_EQ (EditorParts::outputKnob (editor).getRange(), juce::Range<double> (-20.0, 12.0));
    // The parameter's step is a float: 0.1f widened to double is about 0.1000000015, so an exact
    // comparison with 0.1 would fail.
    EXPECT_NEAR (EditorParts::inputKnob (editor).getInterval(), 0.1, 1.0e-7);
    EXPECT_NEAR (EditorParts::driveKnob (editor).getInterval(), 0.001, 1.0e-9);
}

TEST_F (EditorControls, BypassButtonFollowsTheHostAndAClickSwitchesTheBypass)
{
    auto& button = EditorParts::bypassButton (editor);
    // The click further down toggles, so its expected result depends on the button being off at
    // the start.
    ASSERT_FALSE (button.getToggleState());

    setFromHost (processor, "bypass", 1.0f);
    EXPECT_TRUE (button.getToggleState());

    setFromHost (processor, "bypass", 0.0f);
    EXPECT_FALSE (button.getToggleState());

    // triggerClick only posts a message. The click happens once the message loop runs, hence the
    // wait of up to two seconds for the parameter to change.
    button.triggerClick();
    ASSERT_TRUE (TestEnvironment::pumpUntil ([&]
                                             { return parameterValue (processor, "bypass") >= 0.5f; },
                                             2000));
    EXPECT_TRUE (button.getToggleState());
}

TEST_F (EditorControls, NameEditorStartsHiddenAndTakesAtMostFortyCharactersOfAnyKind)
{
    auto& field = EditorParts::nameEditor (editor);
    EXPECT_FALSE (field.isVisible());
    EXPECT_TRUE (field.isEmpty());

    // Goes in by the path typed text takes, where the editor's input restrictions apply. 60
    // characters are offered and the first 40 stay, four of the six repeats.
    field.insertTextAtCaret (juce::String::repeatedString ("abcdefghij", 6));
    EXPECT_EQ (field.getText(), juce::String::repeatedString ("abcdefghij", 4));

    // No character is refused here; what a file name cannot hold is the preset store's business.
    field.clear();
    // The literal is split after \xb1 because a hex escape takes in every hex digit that follows,
    // and the "a" of "al" is one.
    const auto anything = juce::String (juce::CharPointer_UTF8 ("Se\xc3\xb1"
                                                                "al: <a/b> *?\" | \xc3\xbc 100%"));
    // At 25 characters this is well below the limit of 40, so a difference here could only come
    // from a character being refused.
    field.insertTextAtCaret (anything);
    EXPECT_EQ (field.getText(), anything);
}

TEST_F (EditorControls, EmptyNameEditorShowsItsHintInTheDarkerGreyAtSixtyPercent)
{
    auto& field = EditorParts::nameEditor (editor);
    ASSERT_TRUE (field.isEmpty());
    EXPECT_EQ (field.getTextToShowWhenEmpty(), "Preset name...");

    // Created cleared, at the field's own size, so that image coordinates are the field's
    // coordinates.
    juce::Image image (juce::Image::ARGB, field.getWidth(), field.getHeight(), true);
    {
        // The inner scope ends the Graphics object before pixels are read, so that its drawing is
        // complete by then.
        juce::Graphics g (image);
        field.paintEntireComponent (g, false);
    }

    // The brightest ink inside the outline is the hint at full coverage: metalDark at alpha
    // 0.6 over the bg fill, a neutral grey of about 115.
    const auto background = TVJ::Col::bg;
    const auto expected = background.overlaidWith (TVJ::Col::metalDark.withAlpha (0.6f));
    // Starts at the background, so if no hint is drawn the colour checks compare plain background
    // with the blend.
    juce::Colour brightest = background;
    int inkPixels = 0;

    // The margin of 4 pixels on each side keeps the field's outline out of the search.
    for (int y = 4; y < image.getHeight() - 4; ++y)
    {
        for (int x = 4; x < image.getWidth() - 4; ++x)
        {
            const auto c = image.getPixelAt (x, y);

            // The edges of the letters are blends with the background, so only the brightest pixel
            // can stand for the hint's full colour.
            if (c.getPerceivedBrightness() > brightest.getPerceivedBrightness())
                brightest = c;

            // Red alone is enough to count ink because the hint is a neutral grey; the margin of
            // 30 leaves out the faintest edge pixels.
            if (c.getRed() > background.getRed() + 30)
                ++inkPixels;
        }
    }

    EXPECT_GT (inkPixels, 60) << "no hint text drawn";
    // A tolerance of 3 levels per channel allows for rounding in the blend.
    EXPECT_NEAR (brightest.getRed(), expected.getRed(), 3);
    EXPECT_NEAR (brightest.getGreen(), expected.getGreen(), 3);
    EXPECT_NEAR (brightest.getBlue(), expected.getBlue(), 3);
}

TEST_F (EditorControls, TextBoxesAndThePresetBoxTakeTheLookAndFeelsColours)
{
    // A slider's text box and a combo box's label copy their colours when they are made,
    // which was before the editor gave them its look-and-feel.
    for (auto* knob : { &EditorParts::inputKnob (editor), &EditorParts::driveKnob (editor), &EditorParts::outputKnob (editor) })
    {
        auto* box = EditorTest::textBoxOf (*knob);
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->findColour (juce::Label::textColourId), TVJ::Col::text);
        EXPECT_EQ (box->findColour (juce::Label::outlineColourId), juce::Colours::transparentBlack);
        EXPECT_EQ (box->findColour (juce::Label::backgroundColourId), juce::Colours::transparentBlack);
    }

    auto& presetBox = EditorParts::presetBox (editor);
    ASSERT_NE (dynamic_cast<TVJ::LookAndFeel*> (&editor.getLookAndFeel()), nullptr) << "the editor's own look-and-feel";
    // Compares addresses: the box has to use the very same object as the editor, not another one
    // of the same type.
    EXPECT_EQ (&presetBox.getLookAndFeel(), &editor.getLookAndFeel());

    // ComboBox has no accessor for its label, so it is looked for by type among the children.
    for (auto* child : presetBox.getChildren())
    {
        if (auto* label = dynamic_cast<juce::Label*> (child))
        {
            EXPECT_EQ (label->findColour (juce::Label::textColourId), TVJ::Col::text);
        }
    }
}
