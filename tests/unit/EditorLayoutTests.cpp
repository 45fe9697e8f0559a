// BrisvaneEditor and EditorLayout: the editor's fixed size, where every control and band goes, how
// the bypass emblem is sized, and the order the editor's children are stacked in.
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// Holds the editor to one set of literal rectangles, child order and knob settings, as they are
// once it has been built; nothing is clicked and no messages are pumped. Bands are not components,
// so their bounds come from calling EditorLayout::of, while controls are asked for the bounds they
// really have. The emblem's size goes into the layout as well, because the width of the bypass
// button follows from it.
struct LaidOutEditor : public ::testing::Test
{
    EditorTest::OpenEditor open;
    BrisvaneEditor& editor = *open.editor;
};

using Getter = std::function<juce::Rectangle<int> (BrisvaneEditor&)>;

// A band where the layout of the editor's bounds puts it (the panel paints it there), or a
// child where the editor has placed it.
#define BAND(name) [] (BrisvaneEditor& e) { return EditorLayout::of (e.getLocalBounds(), EditorParts::bypassButton (e).logo.getBounds()).name; }
// Both macros paste their argument in as an identifier, a layout member for BAND and an
// EditorParts function for CHILD, so a misspelt name does not compile. The controls are direct
// children of the editor, so both give rectangles in the editor's coordinates.
#define CHILD(name) [] (BrisvaneEditor& e) { return EditorParts::name (e).getBounds(); }
} // namespace

TEST_F (LaidOutEditor, IsAFixedPanelOf680By620ThatTheHostCannotResize)
{
    EXPECT_EQ (editor.getWidth(), 680);
    EXPECT_EQ (editor.getHeight(), 620);
    EXPECT_FALSE (editor.isResizable());

    // JUCE adds the resize corner as a child component of the editor, so it is looked for by type
    // among the children.
    for (auto* child : editor.getChildren())
        EXPECT_EQ (dynamic_cast<juce::ResizableCornerComponent*> (child), nullptr) << "a resize corner";
}

TEST_F (LaidOutEditor, PlacesEveryBandAndControlAt680By620)
{
    // The rows depend on each other. In the preset bar, the box ends at 58 + 382 = 440 and the
    // next button starts 6 px later at 446, while DELETE ends at 570 + 92 = 662, the bar's right
    // edge. Each caption with its knob is centred on y = 481, the middle of the knobs band: 382 +
    // 198 / 2. Moving one control usually means changing its neighbours' rows too.
    const struct
    {
        const char* item;
        // A function rather than a rectangle, so that computed bands and placed children can share
        // one table.
        Getter bounds;
        juce::Rectangle<int> expected;
    } table[] = {
        { "header", BAND (header), { 0, 0, 680, 72 } },
        { "presetBar", BAND (presetBar), { 18, 84, 644, 32 } },
        { "presetBackButton", CHILD (backButton), { 18, 84, 34, 32 } },
        { "presetBox", CHILD (presetBox), { 58, 84, 382, 32 } },
        { "presetNameEditor", CHILD (nameEditor), { 58, 84, 382, 32 } },
        { "presetNextButton", CHILD (nextButton), { 446, 84, 34, 32 } },
        { "presetSaveButton", CHILD (saveButton), { 492, 84, 72, 32 } },
        { "presetDeleteButton", CHILD (deleteButton), { 570, 84, 92, 32 } },
        { "meters", BAND (meters), { 18, 130, 644, 240 } },
        { "inMeter", CHILD (inMeter), { 138, 130, 190, 240 } },
        { "outMeter", CHILD (outMeter), { 352, 130, 190, 240 } },
        { "knobs", BAND (knobs), { 18, 382, 644, 198 } },
        { "inputLabel", CHILD (inputLabel), { 44, 414, 193, 16 } },
        { "inputKnob", CHILD (inputKnob), { 44, 430, 193, 118 } },
        { "driveLabel", CHILD (driveLabel), { 245, 396, 190, 20 } },
        { "driveKnob", CHILD (driveKnob), { 245, 416, 190, 150 } },
        { "outputLabel", CHILD (outputLabel), { 443, 414, 193, 16 } },
        { "outputKnob", CHILD (outputKnob), { 443, 430, 193, 118 } },
        { "footer", BAND (footer), { 0, 580, 680, 40 } },
        { "bypassButton", CHILD (bypassButton), { 615, 584, 41, 32 } },
    };

    for (const auto& row : table)
        EXPECT_EQ (row.bounds (editor), row.expected) << row.item;
}

TEST_F (LaidOutEditor, SizesTheBypassEmblemByItsAspectRatio)
{
    // The stock emblem is 320 × 251: 32 px high makes it 40.8, rounded to 41 px wide (above).
    ASSERT_EQ (EditorParts::bypassButton (editor).logo.getBounds(), juce::Rectangle<int> (0, 0, 320, 251));

    // The width is 32 × image width / image height, so 200 × 100 gives 64. An image without a
    // height has no ratio and gets the fixed width of 46, as does a missing one.
    const struct
    {
        const char* emblem;
        juce::Rectangle<int> image;
        juce::Rectangle<int> expected;
    } cases[] = {
        { "none (it did not decode)", {}, { 610, 584, 46, 32 } },
        { "stock", { 0, 0, 320, 251 }, { 615, 584, 41, 32 } },
        { "square", { 0, 0, 100, 100 }, { 624, 584, 32, 32 } },
        { "twice as wide as high", { 0, 0, 200, 100 }, { 592, 584, 64, 32 } },
        { "no height", { 0, 0, 100, 0 }, { 610, 584, 46, 32 } },
    };

    for (const auto& c : cases)
    {
        // Calls the layout directly, so emblem shapes can be tried that the open editor does not
        // have.
        const auto bounds = EditorLayout::of ({ 0, 0, 680, 620 }, c.image).bypass;
        EXPECT_EQ (bounds, c.expected) << c.emblem;
        // The right edge stays at 680 - 24 = 656 and a wider emblem grows to the left: 656 - 64 =
        // 592 for the 200 × 100 one.
        EXPECT_EQ (bounds.getRight(), 656) << c.emblem << ": 24 px from the footer's right edge";
    }
}

TEST_F (LaidOutEditor, StacksItsChildrenInTheOrderTheyWereAdded)
{
    // From the bottom: the name editor ends on top of the preset box it covers while open.
    const juce::Component* expected[] = {
        &EditorParts::inMeter (editor),
        &EditorParts::outMeter (editor),
        &EditorParts::bypassButton (editor),
        &EditorParts::inputKnob (editor),
        &EditorParts::inputLabel (editor),
        &EditorParts::driveKnob (editor),
        &EditorParts::driveLabel (editor),
        &EditorParts::outputKnob (editor),
        &EditorParts::outputLabel (editor),
        &EditorParts::presetBox (editor),
        &EditorParts::backButton (editor),
        &EditorParts::nextButton (editor),
        &EditorParts::saveButton (editor),
        &EditorParts::deleteButton (editor),
        &EditorParts::nameEditor (editor),
    };

    // Checked first because the loop below uses the array's size for its indices; it also catches
    // an added child that is not in the list.
    ASSERT_EQ (editor.getNumChildComponents(), (int) std::size (expected));

    // JUCE numbers children from the back, so index 0 is painted first and the last one lies on
    // top.
    for (int i = 0; i < (int) std::size (expected); ++i)
        EXPECT_EQ (editor.getChildComponent (i), expected[i]) << "child " << i;
}

TEST_F (LaidOutEditor, ShowsEveryControlButTheNameEditor)
{
    // isVisible reads the component's own flag and, unlike isShowing, does not need the editor to
    // be on screen.
    for (auto* child : editor.getChildren())
    {
        if (child == &EditorParts::nameEditor (editor))
            EXPECT_FALSE (child->isVisible()) << "the name editor waits for SAVE";
        else
            EXPECT_TRUE (child->isVisible()) << child->getName();
    }
}

TEST_F (LaidOutEditor, MakesThreeEditableRotaryKnobsThatStopAtBothEnds)
{
    for (auto* knob : { &EditorParts::inputKnob (editor), &EditorParts::driveKnob (editor), &EditorParts::outputKnob (editor) })
    {
        EXPECT_EQ (knob->getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (knob->getTextBoxPosition(), juce::Slider::TextBoxBelow);
        EXPECT_TRUE (knob->isTextBoxEditable());
        EXPECT_EQ (knob->getTextBoxWidth(), 90);
        EXPECT_EQ (knob->getTextBoxHeight(), 18);

        const auto rotary = knob->getRotaryParameters();
        // Angles run clockwise from the top. The start is 1.25 π, at the lower left, and the end
        // 2.75 π, at the lower right, which makes a sweep of 1.5 π or 270 degrees.
        EXPECT_FLOAT_EQ (rotary.startAngleRadians, 3.9269907f);
        EXPECT_FLOAT_EQ (rotary.endAngleRadians, 8.6393795f);
        // Without this, a circular drag past one end could jump to the other.
        EXPECT_TRUE (rotary.stopAtEnd);
    }
}

TEST_F (LaidOutEditor, CaptionsTheKnobsInTheDarkerMetalGrey)
{
    const struct
    {
        // A reference, because JUCE components cannot be copied and the test has to look at the
        // editor's own labels.
        juce::Label& label;
        const char* text;
    } captions[] = {
        { EditorParts::inputLabel (editor), "INPUT" },
        { EditorParts::driveLabel (editor), "DRIVE" },
        { EditorParts::outputLabel (editor), "OUTPUT" },
    };

    for (const auto& c : captions)
    {
        EXPECT_EQ (c.label.getText(), c.text);
        EXPECT_EQ (c.label.getJustificationType(), juce::Justification::centred) << c.text;

        // Its own colour, over the look-and-feel's text colour for labels.
        EXPECT_EQ (c.label.findColour (juce::Label::textColourId), TVJ::Col::metalDark) << c.text;
    }
}
