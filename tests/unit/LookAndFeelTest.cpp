// The palette, the font factory and TVJ::LookAndFeel: knob geometry and frame choice, the arcs,
// and what the drawn knobs, text buttons, combo boxes and labels look like.
#include "LookTestSupport.h"
#include "editor/TVJLookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using LookTest::channelDistance;
using LookTest::frameAt;

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

// The editor's knobs: 225 deg to 495 deg clockwise from 12 o'clock.
constexpr float editorRotaryStart = 1.25f * pi;
// The end lies beyond 2 pi so that the angle rises steadily through 12 o'clock, with the middle of
// the sweep at exactly 2 pi. Written as 0.75 pi it would lie below the start, and the sweep would
// run backwards.
constexpr float editorRotaryEnd = 2.75f * pi;

// A point at a clock angle (radians clockwise from 12 o'clock) and radius around a centre.
juce::Point<int> pointAt (float cx, float cy, float radius, float angle)
{
    // Clock angles start at the top, so sine gives x and cosine gives y, subtracted because y
    // grows downwards. With centre (75, 75) and radius 70, angle 0 gives (75, 5) and pi gives (75,
    // 145). Angles past a full turn need no wrapping.
    return { juce::roundToInt (cx + radius * std::sin (angle)), juce::roundToInt (cy - radius * std::cos (angle)) };
}

// Takes degrees and returns radians: 270 gives 1.5 pi.
float degrees (float d) { return d * pi / 180.0f; }

// Accepts both panel golds, (242, 183, 5) and (255, 230, 0). The alpha limit rejects the faint
// track and thinly covered arc edges, and the red limit rejects the black shadow.
bool isGoldInk (juce::Colour c)
{
    return c.getAlpha() > 150 && c.getRed() > 180 && c.getGreen() > 120 && c.getBlue() < 90;
}
} // namespace

//==============================================================================
TEST (Palette, HoldsTheSevenPanelColours)
{
    const struct
    {
        juce::Colour colour;
        juce::uint32 argb;
    } cases[] = {
        { TVJ::Col::bg, 0xff0b0b0f },
        { TVJ::Col::panel, 0xff111111 },
        { TVJ::Col::metalLight, 0xffd9d9d9 },
        { TVJ::Col::metalDark, 0xffb8b8b8 },
        { TVJ::Col::gold, 0xfff2b705 },
        { TVJ::Col::goldBright, 0xffffe600 },
        { TVJ::Col::text, 0xffeaeaea },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.colour.getARGB(), c.argb) << std::hex << c.argb;
}

TEST (MakeFont, BuildsTheDefaultSansSerifAtTheGivenHeightStyleAndKerning)
{
    const auto bold = TVJ::makeFont (8.5f, true, 0.15f);
    EXPECT_EQ (bold.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    EXPECT_FLOAT_EQ (bold.getHeight(), 8.5f);
    EXPECT_TRUE (bold.isBold());
    EXPECT_FALSE (bold.isItalic());
    // The kerning factor is a proportion of the font height, not a number of pixels: 0.15 at 8.5
    // px adds about 1.3 px per character.
    EXPECT_FLOAT_EQ (bold.getExtraKerningFactor(), 0.15f);

    const auto plain = TVJ::makeFont (14.0f, false, 0.0f);
    EXPECT_FALSE (plain.isBold());
    EXPECT_FLOAT_EQ (plain.getHeight(), 14.0f);
    EXPECT_FLOAT_EQ (plain.getExtraKerningFactor(), 0.0f);
}

TEST (MakeFont, WiderKerningSpreadsTheSameText)
{
    const auto tight = TVJ::makeFont (12.0f, true, 0.0f).getStringWidthFloat ("INPUT");
    const auto spread = TVJ::makeFont (12.0f, true, 0.3f).getStringWidthFloat ("INPUT");
    EXPECT_GT (tight, 0.0f);
    // Five letters at 0.3 of 12 px should add 18 px in all. The factor 0.8 lowers the demand to
    // 14.4 px, so that rounding of glyph widths cannot fail the test.
    EXPECT_GT (spread, tight + 5.0f * 12.0f * 0.3f * 0.8f);
}

//==============================================================================
TEST (LookAndFeel, GivesTheControlsItLeavesToJuceThePanelColours)
{
    const TVJ::LookAndFeel lf;

    // The translucent entries are panel colours with reduced alpha: 0x99 is 60 % and 0x80 is half.
    // A change to a palette colour has to be repeated in each row that uses it, since the values
    // are written out and not taken from TVJ::Col.
    const struct
    {
        int id;
        juce::uint32 argb;
        const char* what;
    } cases[] = {
        { juce::Slider::textBoxTextColourId, 0xffeaeaea, "slider text" },
        { juce::Slider::textBoxOutlineColourId, 0x00000000, "slider text box outline" },
        { juce::Slider::textBoxBackgroundColourId, 0x00000000, "slider text box background" },
        { juce::Label::textColourId, 0xffeaeaea, "label text" },
        { juce::ComboBox::backgroundColourId, 0xff0b0b0f, "combo background" },
        { juce::ComboBox::textColourId, 0xffeaeaea, "combo text" },
        { juce::ComboBox::outlineColourId, 0x99b8b8b8, "combo outline" },
        { juce::ComboBox::arrowColourId, 0xfff2b705, "combo arrow" },
        { juce::PopupMenu::backgroundColourId, 0xff111111, "menu background" },
        { juce::PopupMenu::textColourId, 0xffeaeaea, "menu text" },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xfff2b705, "menu highlight" },
        { juce::PopupMenu::highlightedTextColourId, 0xff0b0b0f, "menu highlighted text" },
        { juce::TextButton::buttonColourId, 0xff0b0b0f, "button" },
        { juce::TextButton::textColourOffId, 0xffeaeaea, "button text off" },
        { juce::TextButton::textColourOnId, 0xff0b0b0f, "button text on" },
        { juce::TextEditor::backgroundColourId, 0xff0b0b0f, "editor background" },
        { juce::TextEditor::textColourId, 0xffeaeaea, "editor text" },
        { juce::TextEditor::highlightColourId, 0x80f2b705, "editor highlight" },
        { juce::TextEditor::highlightedTextColourId, 0xffeaeaea, "editor highlighted text" },
        { juce::TextEditor::outlineColourId, 0x99f2b705, "editor outline" },
        { juce::TextEditor::focusedOutlineColourId, 0xffffe600, "editor focused outline" },
        { juce::CaretComponent::caretColourId, 0xffffe600, "caret" },
        { juce::BubbleComponent::backgroundColourId, 0xff111111, "bubble background" },
        { juce::BubbleComponent::outlineColourId, 0xfff2b705, "bubble outline" },
    };

    for (const auto& c : cases)
    {
        // findColour falls back to black for an id nobody has set, so the first check tells a
        // missing entry from a wrong colour.
        EXPECT_TRUE (lf.isColourSpecified (c.id)) << c.what;
        EXPECT_EQ (lf.findColour (c.id).getARGB(), c.argb) << c.what;
    }
}

// An invalid strip is the state in which drawRotarySlider draws shadow and arcs without a body, so
// drawing tests that need a frame have to assign a strip first.
TEST (LookAndFeel, StartsWithoutAKnobStrip)
{
    const TVJ::LookAndFeel lf;
    EXPECT_FALSE (lf.knobStrip.isValid());
}

//==============================================================================
TEST (KnobGeometry, PlacesTheKnobOfA150PixelRotaryArea)
{
    const auto geo = TVJ::knobGeometry (0, 0, 150, 150);

    EXPECT_EQ (geo.workArea, juce::Rectangle<float> (4.0f, 4.0f, 142.0f, 142.0f));
    EXPECT_FLOAT_EQ (geo.size, 142.0f);
    EXPECT_NEAR (geo.knob.getX(), 13.94f, 1.0e-4f);
    EXPECT_NEAR (geo.knob.getY(), 13.94f, 1.0e-4f);
    EXPECT_NEAR (geo.knob.getWidth(), 122.12f, 1.0e-4f);
    EXPECT_NEAR (geo.knob.getHeight(), 122.12f, 1.0e-4f);
    // The destination drops the fractions and does not round: 13.94 becomes 13, not 14, and 122.12
    // becomes 122.
    EXPECT_EQ (TVJ::knobFrameDestination (geo), juce::Rectangle<int> (13, 13, 122, 122));

    EXPECT_NEAR (geo.shadow.getWidth(), 136.32f, 1.0e-4f);
    EXPECT_NEAR (geo.shadow.getHeight(), 136.32f, 1.0e-4f);
    EXPECT_NEAR (geo.shadow.getCentreX(), 75.0f, 1.0e-4f);
    EXPECT_NEAR (geo.shadow.getCentreY(), 78.0f, 1.0e-4f);
    EXPECT_FLOAT_EQ (geo.arcRadius, 70.0f);
}

// The non-zero origin catches a centre computed from the size alone. The work area's centre is
// (110, 70), and its shorter side, 92, sets the knob, the shadow and the arc radius of 92 / 2 - 1
// = 45.
TEST (KnobGeometry, CentresASquareKnobOnTheShorterSideOfAWideArea)
{
    const auto geo = TVJ::knobGeometry (10, 20, 200, 100);

    EXPECT_EQ (geo.workArea, juce::Rectangle<float> (14.0f, 24.0f, 192.0f, 92.0f));
    EXPECT_FLOAT_EQ (geo.size, 92.0f);
    EXPECT_NEAR (geo.knob.getCentreX(), 110.0f, 1.0e-4f);
    EXPECT_NEAR (geo.knob.getCentreY(), 70.0f, 1.0e-4f);
    EXPECT_FLOAT_EQ (geo.knob.getWidth(), geo.knob.getHeight());
    EXPECT_NEAR (geo.shadow.getCentreY(), 73.0f, 1.0e-4f);
    EXPECT_FLOAT_EQ (geo.arcRadius, 45.0f);
}

// The two margins need 8 px and the area has 6, so the width stops at 0 and does not become -2.
// The size is the shorter side, so the 32 px left in height do not help.
TEST (KnobGeometry, CollapsesToNothingInAnAreaTooSmallForTheMargins)
{
    const auto geo = TVJ::knobGeometry (0, 0, 6, 40);

    EXPECT_FLOAT_EQ (geo.workArea.getWidth(), 0.0f);
    EXPECT_FLOAT_EQ (geo.size, 0.0f);
    EXPECT_TRUE (geo.knob.isEmpty());
    EXPECT_TRUE (geo.shadow.isEmpty());
    EXPECT_TRUE (TVJ::knobFrameDestination (geo).isEmpty());
}

// The position is scaled by the last index, 127, and not by the count of 128: 0.25 gives 31.75 and
// so frame 32, 0.75 gives 95.25 and so 95. The last two rows lie on either side of the first step:
// 0.004 gives 0.508 and 0.0039 gives 0.495.
TEST (KnobFrameIndex, RoundsThePositionToTheNearestOf128Frames)
{
    const struct
    {
        float position;
        int frame;
    } cases[] = {
        { 0.0f, 0 },
        { 0.25f, 32 },
        { 0.5f, 64 },
        { 0.75f, 95 },
        { 1.0f, 127 },
        { 0.004f, 1 },
        { 0.0039f, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (TVJ::knobFrameIndex (c.position, 128), c.frame) << "position " << c.position;
}

TEST (KnobFrameIndex, StaysInsideTheStripForAnyPosition)
{
    EXPECT_EQ (TVJ::knobFrameIndex (-0.5f, 128), 0);
    EXPECT_EQ (TVJ::knobFrameIndex (1.5f, 128), 127);
    // NaN fails every comparison, so it can slip through an ordinary range check, and converting
    // it to an integer is undefined in C++. It has to end at frame 0 by a deliberate choice.
    EXPECT_EQ (TVJ::knobFrameIndex (std::numeric_limits<float>::quiet_NaN(), 128), 0);
    EXPECT_EQ (TVJ::knobFrameIndex (std::numeric_limits<float>::infinity(), 128), 127);
    EXPECT_EQ (TVJ::knobFrameIndex (1.0f, 1), 0);
    // With no frames the last index would be -1; the result must still be 0.
    EXPECT_EQ (TVJ::knobFrameIndex (1.0f, 0), 0);
}

// The expected radians are 215 and 504.8 degrees, a sweep of 289.8 against the 270 of the editor's
// sliders. At position 0 the value arc is empty: its end equals its start.
TEST (KnobArcs, KeepTheirOwnSweepWhenTheKnobComesFromTheStrip)
{
    const auto atZero = TVJ::knobArcs (true, 0.0f, editorRotaryStart, editorRotaryEnd);
    EXPECT_FLOAT_EQ (atZero.trackStart, 3.7524579f);
    EXPECT_FLOAT_EQ (atZero.trackEnd, 8.810422f);
    EXPECT_FLOAT_EQ (atZero.valueStart, 3.7524579f);
    EXPECT_FLOAT_EQ (atZero.valueEnd, 3.7524579f);

    // The slider's own angles make no difference.
    const auto atFull = TVJ::knobArcs (true, 1.0f, 0.0f, 1.0f);
    EXPECT_NEAR (atFull.valueEnd, atFull.trackEnd, 1.0e-6f);
    EXPECT_NEAR (atFull.valueEnd - atFull.valueStart, degrees (289.8f), 1.0e-5f);
}

// Track and value arc both take the slider's angles here. Position 0.5 lies 135 degrees after the
// start: 225 + 135 = 360, which is 2 pi.
TEST (KnobArcs, FollowTheSliderRotaryAnglesWithoutAStrip)
{
    const auto arcs = TVJ::knobArcs (false, 0.5f, editorRotaryStart, editorRotaryEnd);
    EXPECT_FLOAT_EQ (arcs.trackStart, editorRotaryStart);
    EXPECT_FLOAT_EQ (arcs.trackEnd, editorRotaryEnd);
    EXPECT_NEAR (arcs.trackEnd - arcs.trackStart, degrees (270.0f), 1.0e-5f);
    EXPECT_FLOAT_EQ (arcs.valueStart, editorRotaryStart);
    EXPECT_NEAR (arcs.valueEnd, 2.0f * pi, 1.0e-5f);
}

//==============================================================================
// Knobs drawn by drawRotarySlider into a 150 x 150 image, as a slider hands over its rotary area.
class KnobDrawing : public ::testing::Test
{
protected:
    // Calls the drawing method directly with a proportion from 0 to 1; the slider is handed over
    // as an argument and its own value is never set. Each call starts from a fresh transparent
    // image, so any alpha found later comes from this one drawing.
    juce::Image draw (float position, float start = editorRotaryStart, float end = editorRotaryEnd)
    {
        juce::Image image (juce::Image::ARGB, 150, 150, true);
        juce::Graphics g (image);
        lf.drawRotarySlider (g, 0, 0, 150, 150, position, start, end, slider);
        return image;
    }

    // Starts without a strip in each test, since the fixture is built anew. Tests that assign
    // knobStrip therefore do not affect those that rely on its absence.
    TVJ::LookAndFeel lf;
    juce::Slider slider;
};

TEST_F (KnobDrawing, ShowsTheFrameForThePosition)
{
    // The frames carry their own number in their colour, and frameAt reads it back from a drawn
    // pixel, giving -1 where no frame is found.
    lf.knobStrip = LookTest::frameCodedStrip (4, 128);

    const struct
    {
        float position;
        int frame;
    } cases[] = { { 0.0f, 0 }, { 0.25f, 32 }, { 0.5f, 64 }, { 0.75f, 95 }, { 1.0f, 127 }, { 0.004f, 1 }, { 0.0039f, 0 } };

    // The same pairs as in the knobFrameIndex test, now checked through the whole drawing path:
    // counting the frames in the strip, choosing one and copying it to the knob.
    for (const auto& c : cases)
        EXPECT_EQ (frameAt (draw (c.position), 75, 75), c.frame) << "position " << c.position;
}

TEST_F (KnobDrawing, DrawsTheFrameOnWholePixelsOfTheKnobSquare)
{
    lf.knobStrip = LookTest::frameCodedStrip (4, 128);
    const auto image = draw (0.5f);

    // Frame at (13, 13) with size 122: columns and rows 13..134 are covered, 12 and 135 are not.
    EXPECT_EQ (frameAt (image, 13, 75), 64);
    EXPECT_EQ (frameAt (image, 134, 75), 64);
    EXPECT_EQ (frameAt (image, 75, 13), 64);
    EXPECT_EQ (frameAt (image, 75, 134), 64);
    // The corner is covered too: the frame is drawn as a full square and is not clipped to the
    // round knob. The probes just outside the square are clear of the arcs, which pass those sides
    // near the image's edge at radius 70.
    EXPECT_EQ (frameAt (image, 13, 13), 64);
    EXPECT_EQ (frameAt (image, 12, 75), -1);
    EXPECT_EQ (frameAt (image, 135, 75), -1);
    EXPECT_EQ (frameAt (image, 75, 12), -1);
    EXPECT_EQ (frameAt (image, 75, 135), -1);
}

TEST_F (KnobDrawing, TakesAStripLowerThanItIsWideAsOneFrame)
{
    // Five rows for a width of eight hold no complete square frame, so a count taken as height
    // over width would be 0 in whole numbers. The image must then count as one frame, even at
    // position 1.
    lf.knobStrip = LookTest::frameCodedStrip (8, 1).rescaled (8, 5);
    EXPECT_EQ (frameAt (draw (1.0f), 75, 75), 0);
}

TEST_F (KnobDrawing, CastsAShadowCentredThreePixelsBelowTheKnob)
{
    // No strip is set, so no body hides the shadow and its darkest point can be read at the
    // centre.
    const auto image = draw (0.0f);

    // The shadow circle (diameter 136.32 about (75, 78)) ends between rows 146 and 147 straight
    // below the knob, where the arcs leave their gap; above the knob it ends 3 px earlier.
    EXPECT_GT (image.getPixelAt (75, 145).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (75, 147).getAlpha(), 0);
    // Red at 0 with some alpha means black: this is the shadow and not a part of an arc.
    EXPECT_EQ (image.getPixelAt (75, 145).getRed(), 0);

    // Darkest at the knob centre: black at 0.65.
    EXPECT_NEAR (image.getPixelAt (75, 75).getAlpha(), 166, 2);
}

TEST_F (KnobDrawing, SweepsTheValueArcFrom215To504Point8Degrees)
{
    lf.knobStrip = LookTest::frameCodedStrip (4, 128);

    const auto top = pointAt (75.0f, 75.0f, 70.0f, 0.0f);
    // The sweep ends 144.8 degrees past 12 o'clock, so 140 is inside and 152 outside; 208 lies
    // just before the start at 215. Several degrees of clearance keep the line's thickness out of
    // the result. 140 is also beyond the slider's own end at 135, so gold there proves that the
    // strip's sweep is used.
    const auto beforeEnd = pointAt (75.0f, 75.0f, 70.0f, degrees (140.0f));
    const auto pastEnd = pointAt (75.0f, 75.0f, 70.0f, degrees (152.0f));
    const auto pastStart = pointAt (75.0f, 75.0f, 70.0f, degrees (208.0f));

    const auto full = draw (1.0f);
    EXPECT_TRUE (isGoldInk (full.getPixelAt (top.x, top.y)));
    // This point is (120, 129), inside the square that the frame covers, so the arc has to be
    // painted after the frame or it would be hidden.
    EXPECT_TRUE (isGoldInk (full.getPixelAt (beforeEnd.x, beforeEnd.y)));
    EXPECT_FALSE (isGoldInk (full.getPixelAt (pastEnd.x, pastEnd.y)));
    EXPECT_FALSE (isGoldInk (full.getPixelAt (pastStart.x, pastStart.y)));

    // At position 0 only the faint grey track passes 12 o'clock.
    const auto empty = draw (0.0f).getPixelAt (top.x, top.y);
    // The shadow's top edge is at 78 - 68.16 = 9.84, below this pixel in row 5, so what shows here
    // is the track alone. Nearly equal red and blue mean grey, where either gold would differ by
    // well over 100.
    EXPECT_FALSE (isGoldInk (empty));
    EXPECT_GT (empty.getAlpha(), 0);
    EXPECT_LT (empty.getAlpha(), 80);
    EXPECT_LE (std::abs (empty.getRed() - empty.getBlue()), 8);
}

TEST_F (KnobDrawing, DrawsOnlyShadowAndArcsAlongTheSliderAnglesWithoutAStrip)
{
    // A slider sweeping the lower half: 3 o'clock through 6 to 9 o'clock.
    const auto image = draw (1.0f, 0.5f * pi, 1.5f * pi);

    // With the sweep ending at 9 o'clock, 12 o'clock has neither track nor value arc, and the
    // shadow does not reach it either, hence the alpha of exactly 0 there.
    const auto bottom = pointAt (75.0f, 75.0f, 70.0f, pi);
    const auto top = pointAt (75.0f, 75.0f, 70.0f, 0.0f);
    EXPECT_TRUE (isGoldInk (image.getPixelAt (bottom.x, bottom.y)));
    EXPECT_EQ (image.getPixelAt (top.x, top.y).getAlpha(), 0);

    // No body: the centre shows the shadow alone.
    const auto centre = image.getPixelAt (75, 75);
    EXPECT_EQ (frameAt (image, 75, 75), -1);
    EXPECT_EQ (centre.getRed(), 0);
    EXPECT_NEAR (centre.getAlpha(), 166, 2);
}

TEST_F (KnobDrawing, EndsTheFallbackArcAtTheSliderEndAngle)
{
    const auto image = draw (1.0f);

    // The editor's sweep ends at 495 deg (135 deg past 12 o'clock); the strip's own would reach 504.8.
    const auto inside = pointAt (75.0f, 75.0f, 70.0f, degrees (125.0f));
    // 141 degrees lies between the two possible ends, 135 for the slider and 144.8 for the strip,
    // so gold here would mean that the wrong sweep was drawn.
    const auto beyond = pointAt (75.0f, 75.0f, 70.0f, degrees (141.0f));
    EXPECT_TRUE (isGoldInk (image.getPixelAt (inside.x, inside.y)));
    EXPECT_FALSE (isGoldInk (image.getPixelAt (beyond.x, beyond.y)));
}

TEST_F (KnobDrawing, LeavesTheResamplingQualityToTheContext)
{
    lf.knobStrip = LookTest::frameCodedStrip (4, 128);
    juce::Image image (juce::Image::ARGB, 150, 150, true);
    // Stands between Graphics and the image to record quality changes and the quality in force at
    // each image draw, which cannot be read from the finished pixels.
    LookTest::RecordingRenderer renderer (image);

    {
        juce::Graphics g (renderer);
        // Low quality is chosen as the caller's setting; drawRotarySlider must neither replace it
        // nor set it again.
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        lf.drawRotarySlider (g, 0, 0, 150, 150, 0.5f, editorRotaryStart, editorRotaryEnd, slider);
    }

    // The one change counted is the call made above by the test itself.
    EXPECT_EQ (renderer.qualityChanges, 1);
    // Exactly one image draw is expected, the knob frame. The assertion also guards front(), which
    // is undefined on an empty vector.
    ASSERT_EQ (renderer.qualityAtImageDraws.size(), 1u);
    EXPECT_EQ (renderer.qualityAtImageDraws.front(), juce::Graphics::lowResamplingQuality);
}

TEST_F (KnobDrawing, SurvivesAreasTooSmallToHoldAKnob)
{
    lf.knobStrip = LookTest::frameCodedStrip (4, 128);

    // After the margins these sizes leave 0, 0, 0, 1 and 2 px. At 9 the frame destination
    // truncates to zero width and size / 2 - 1 gives a radius of -0.5; at 10 the radius is 0.
    // There is nothing to compare: the test passes if the calls return without crashing.
    for (auto size : { 0, 1, 8, 9, 10 })
    {
        juce::Image image (juce::Image::ARGB, 16, 16, true);
        juce::Graphics g (image);
        lf.drawRotarySlider (g, 0, 0, size, size, 0.5f, editorRotaryStart, editorRotaryEnd, slider);
    }
}

//==============================================================================
class TextButtonDrawing : public ::testing::Test
{
protected:
    TextButtonDrawing()
    {
        // A component refers to its look without owning it. The destructor therefore detaches it
        // again, and lf is declared before the button so that it is destroyed after it.
        button.setLookAndFeel (&lf);
        button.setSize (72, 32);
    }

    ~TextButtonDrawing() override { button.setLookAndFeel (nullptr); }

    // Forces the state directly, so hover and press can be drawn without a mouse or a window.
    juce::Image renderIn (juce::Button::ButtonState state)
    {
        button.setState (state);
        return LookTest::renderComponent (button);
    }

    // The text rows of the caption, away from the rounded corners and the outline.
    static juce::Rectangle<int> captionArea() { return { 8, 8, 56, 16 }; }

    TVJ::LookAndFeel lf;
    juce::TextButton button{ "SAVE" };
};

TEST_F (TextButtonDrawing, PressedShowsTheGoldGradientWithDarkText)
{
    const auto image = renderIn (juce::Button::buttonDown);

    // Rows 2 and 29 are equally far from the top and bottom edges, inside the 1 px outline and
    // clear of the caption. The two golds differ by 47 in green (230 against 183), so a difference
    // above 30 proves a gradient running downwards.
    const auto nearTop = image.getPixelAt (36, 2);
    const auto nearBottom = image.getPixelAt (36, 29);
    EXPECT_LE (channelDistance (nearTop, TVJ::Col::goldBright), 16);
    EXPECT_LE (channelDistance (nearBottom, TVJ::Col::gold), 16);
    EXPECT_GT (nearTop.getGreen(), nearBottom.getGreen() + 30);

    // Text in bg, close to black, on the gold.
    const auto darkText = LookTest::countPixels (image, captionArea(), [] (juce::Colour c)
                                                 { return LookTest::channelDistance (c, TVJ::Col::bg) < 40; });
    EXPECT_GT (darkText, 10);

    // The outline row gets a wider tolerance because the fill covers it only in part.
    EXPECT_LE (channelDistance (image.getPixelAt (36, 0), TVJ::Col::gold), 40);
}

TEST_F (TextButtonDrawing, HoverShowsAFaintGoldFillWithLightText)
{
    const auto image = renderIn (juce::Button::buttonOver);

    const auto fill = image.getPixelAt (36, 3);
    // 0x38 is 56, about 22 % of full alpha.
    EXPECT_NEAR (fill.getAlpha(), 0x38, 2);
    // Compares the hue alone: the alpha is raised to opaque first. The tolerance covers the
    // precision lost when a faint colour is stored multiplied by its alpha.
    EXPECT_LE (channelDistance (fill.withAlpha ((juce::uint8) 255), TVJ::Col::gold), 6);

    const auto lightText = LookTest::countPixels (image, captionArea(), [] (juce::Colour c)
                                                  { return LookTest::channelDistance (c, TVJ::Col::text) < 40; });
    EXPECT_GT (lightText, 10);
}

// Gives the button loud colours for both toggle states and switches it on, so that any of them
// reaching the picture is noticed. The look has to use the panel colours instead.
TEST_F (TextButtonDrawing, IdleIgnoresTheButtonsOwnColoursAndToggleState)
{
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::red);
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colours::blue);
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::green);
    button.setColour (juce::TextButton::textColourOnId, juce::Colours::green);
    button.setToggleState (true, juce::dontSendNotification);

    const auto image = renderIn (juce::Button::buttonNormal);

    // Idle fill is opaque, so the pixel must match exactly, without a tolerance.
    EXPECT_EQ (image.getPixelAt (36, 3).getARGB(), TVJ::Col::bg.getARGB());
    // The top row: half covered by the fill (which starts at y = 0.5), wholly by the 1 px outline.
    const auto outlineRow = juce::Colours::transparentBlack.overlaidWith (TVJ::Col::bg.withAlpha (0.5f)).overlaidWith (TVJ::Col::metalDark.withAlpha (0.6f));
    EXPECT_LE (channelDistance (image.getPixelAt (36, 0), outlineRow), 6);

    // Looks for any pixel in which one channel clearly leads. Background, outline and text are all
    // close to neutral grey, so their blends stay below these margins, while the red, blue and
    // green set above exceed them.
    const auto ownColours = LookTest::countPixels (image, image.getBounds(), [] (juce::Colour c)
                                                   { return c.getGreen() > c.getRed() + 60 || c.getBlue() > c.getRed() + 60 || c.getRed() > c.getGreen() + 100; });
    EXPECT_EQ (ownColours, 0);

    const auto lightText = LookTest::countPixels (image, captionArea(), [] (juce::Colour c)
                                                  { return LookTest::channelDistance (c, TVJ::Col::text) < 40; });
    EXPECT_GT (lightText, 10);
}

//==============================================================================
class ComboBoxDrawing : public ::testing::Test
{
protected:
    ComboBoxDrawing()
    {
        // The same arrangement as for the text button: attach here, detach in the destructor, and
        // keep lf declared before the box.
        box.setLookAndFeel (&lf);
        box.setSize (200, 32);
    }

    ~ComboBoxDrawing() override { box.setLookAndFeel (nullptr); }

    TVJ::LookAndFeel lf;
    juce::ComboBox box;
};

TEST_F (ComboBoxDrawing, OutlinesAnUnfocusedBoxInFaintMetal)
{
    const auto image = LookTest::renderComponent (box);
    // The outline is translucent and lies on the fill, so the expected colour is a blend: for red,
    // 0.4 * 11 + 0.6 * 184 is about 115.
    const auto expectedOutline = TVJ::Col::bg.overlaidWith (TVJ::Col::metalDark.withAlpha (0.6f));

    // The probes sit in the middle of the edges, away from the corners.
    EXPECT_LE (channelDistance (image.getPixelAt (100, 0), expectedOutline), 4);
    EXPECT_LE (channelDistance (image.getPixelAt (100, 31), expectedOutline), 4);
    EXPECT_LE (channelDistance (image.getPixelAt (0, 16), expectedOutline), 4);
    EXPECT_EQ (image.getPixelAt (100, 16).getARGB(), TVJ::Col::bg.getARGB());
}

// Unlike the text button, the combo box respects colours set on the component itself. Red is
// opaque, so no blend with the fill is expected here.
TEST_F (ComboBoxDrawing, UsesTheBoxsOwnBackgroundAndOutlineColours)
{
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colours::darkblue);
    box.setColour (juce::ComboBox::outlineColourId, juce::Colours::red);
    const auto image = LookTest::renderComponent (box);

    EXPECT_EQ (image.getPixelAt (100, 16).getARGB(), juce::Colours::darkblue.getARGB());
    EXPECT_LE (channelDistance (image.getPixelAt (100, 0), juce::Colours::red), 4);
}

TEST_F (ComboBoxDrawing, DrawsAGoldArrowSixteenPixelsFromTheRightEdge)
{
    const auto image = LookTest::renderComponent (box);

    // The triangle spans x 180..188, y 14..19 in a 200 x 32 box.
    EXPECT_LE (channelDistance (image.getPixelAt (184, 15), TVJ::Col::gold), 8);
    // One probe below the triangle and one to its left bound its extent; both must be plain
    // background.
    EXPECT_EQ (image.getPixelAt (184, 21).getARGB(), TVJ::Col::bg.getARGB());
    EXPECT_EQ (image.getPixelAt (176, 15).getARGB(), TVJ::Col::bg.getARGB());
}

TEST_F (ComboBoxDrawing, OutlinesInGoldWhenTheOutlineIsTheFocusColour)
{
    juce::Image image (juce::Image::ARGB, 200, 32, true);
    {
        juce::Graphics g (image);
        // Calls the static drawing function with the colours passed in, so the gold outline can be
        // checked without a component or real keyboard focus.
        TVJ::LookAndFeel::drawComboBoxShape (g, 200, 32, TVJ::Col::bg, TVJ::Col::gold);
    }

    EXPECT_LE (channelDistance (image.getPixelAt (100, 0), TVJ::Col::gold), 4);
}

// Keyboard focus needs a window on a display; ctest runs this program without one, so this
// check runs only where a display exists (for instance under xvfb-run).
TEST_F (ComboBoxDrawing, OutlinesInGoldWhileTheBoxHasKeyboardFocus)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "no display";

    // Focus can be grabbed only by a component that is showing, so the box must be inside a
    // visible desktop window before grabKeyboardFocus is called. The window leaves 10 px around
    // the box on each side.
    juce::Component window;
    window.setSize (220, 52);
    window.addAndMakeVisible (box);
    box.setTopLeftPosition (10, 10);
    window.addToDesktop (0);
    window.setVisible (true);
    box.setWantsKeyboardFocus (true);
    box.grabKeyboardFocus();
    // Stops here if the system refused the focus, since the gold outline below depends on it. The
    // argument false excludes focus held by a child of the box.
    ASSERT_TRUE (box.hasKeyboardFocus (false));

    const auto focused = LookTest::renderComponent (box);
    EXPECT_LE (channelDistance (focused.getPixelAt (100, 0), TVJ::Col::gold), 4);

    // Rendering the same box again shows that the outline follows the current focus and returns to
    // faint metal.
    box.giveAwayKeyboardFocus();
    const auto unfocused = LookTest::renderComponent (box);
    EXPECT_LE (channelDistance (unfocused.getPixelAt (100, 0), TVJ::Col::bg.overlaidWith (TVJ::Col::metalDark.withAlpha (0.6f))), 4);

    // The box belongs to the fixture and outlives this local window, which does not own its
    // children, so it is taken out before the window goes.
    window.removeChildComponent (&box);
    window.removeFromDesktop();
}

// Position and size of the box play no part: the font is fixed at 14 px bold with no extra
// kerning.
TEST_F (ComboBoxDrawing, WritesItsTextInTheComboFont)
{
    EXPECT_FLOAT_EQ (lf.getComboBoxFont (box).getHeight(), 14.0f);
    EXPECT_TRUE (lf.getComboBoxFont (box).isBold());
    EXPECT_FLOAT_EQ (lf.getComboBoxFont (box).getExtraKerningFactor(), 0.0f);
}

//==============================================================================
TEST (LabelFont, IsTwelvePixelsBoldWhateverFontTheLabelHolds)
{
    TVJ::LookAndFeel lf;
    juce::Label label ({}, "INPUT");
    label.setLookAndFeel (&lf);
    // An oversized font on the label makes it plain which font is used, both in the value returned
    // and in the drawing.
    label.setFont (juce::Font (40.0f));
    label.setJustificationType (juce::Justification::centred);
    label.setSize (200, 60);

    const auto font = lf.getLabelFont (label);
    EXPECT_FLOAT_EQ (font.getHeight(), 12.0f);
    EXPECT_TRUE (font.isBold());
    EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.12f);

    // Drawn, the capitals stand about 9 px high; the label's own 40 px font would give about 29.
    const auto image = LookTest::renderComponent (label);
    // Counts the rows between the first and last ink on a transparent ground. The limits of 5 and
    // 12 admit capitals of about 9 px and rule out both an empty picture and the label's own large
    // font.
    const auto rows = LookTest::inkRows (image, image.getBounds(), juce::Colours::transparentBlack);
    EXPECT_GT (rows.getLength(), 5);
    EXPECT_LE (rows.getLength(), 12);

    label.setLookAndFeel (nullptr);
}
