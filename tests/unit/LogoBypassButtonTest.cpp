// LogoBypassButton: a click toggles the bypass; the emblem's fit, glow and "BYPASS" plate in the
// editor's 41 x 32 button, active, hovered, pressed and bypassed.
#include "editor/LogoBypassButton.h"
#include "LookTestSupport.h"
#include "TestEnvironment.h"

#include "editor/Look.h"

#include <gtest/gtest.h>

namespace
{
constexpr float tolerance = 1.0e-4f;

// The stock emblem's aspect ratio (320 : 251) makes the fitted width 40.797: the values of
// its layout are known to two decimals.
constexpr float twoDecimals = 0.005f;

// One absolute tolerance covers all four values, so callers whose expected numbers are rounded to
// two decimals pass a wider one. A failure is reported at the lines in here, which makes the
// actual and expected numbers the clue to the calling check.
void expectRect (juce::Rectangle<float> actual, float x, float y, float w, float h, float within = tolerance)
{
    EXPECT_NEAR (actual.getX(), x, within);
    EXPECT_NEAR (actual.getY(), y, within);
    EXPECT_NEAR (actual.getWidth(), w, within);
    EXPECT_NEAR (actual.getHeight(), h, within);
}

// A stand-in for the stock emblem's size: transparent on the left half, opaque white on the
// right, so the glow shows on the left and the emblem's opacity on the right.
juce::Image halfWhiteEmblem()
{
    // The last argument clears the image, which is what makes the left half transparent.
    juce::Image logo (juce::Image::ARGB, 320, 251, true);
    juce::Graphics g (logo);
    g.setColour (juce::Colours::white);
    // The seam at 160 of 320 lands on x = 20.5 once the emblem is fitted into the 41 px button.
    // Probes at x = 10 therefore see the transparent half and probes at x = 30 the white one.
    g.fillRect (160, 0, 160, 251);
    return logo;
}

// Alpha tells the text from the active glow, which has the same gold hue but never more than 0x8c
// (140) alpha. The blue limit keeps out the white emblem. Half-covered glyph edges may fall
// through, so the tests ask for a minimum count and not an exact one.
bool isPlateText (juce::Colour c)
{
    return c.getAlpha() > 200 && c.getRed() > 170 && c.getGreen() > 150 && c.getBlue() < 90;
}

// Integer mean of the channels without alpha: a transparent black pixel reads as 0, as dark as the
// plate, so a check for darkness needs an alpha check beside it.
int brightness (juce::Colour c)
{
    return (c.getRed() + c.getGreen() + c.getBlue()) / 3;
}

struct ButtonFixture : public ::testing::Test
{
    ButtonFixture()
    {
        button.logo = halfWhiteEmblem();
        button.setSize (41, 32);
    }

    // Sets both the toggle and the mouse state on each call, so several renders in one test do not
    // depend on each other. The toggle changes without a notification, and no mouse events or
    // message loop are involved.
    juce::Image render (bool bypassed, juce::Button::ButtonState state = juce::Button::buttonNormal)
    {
        button.setToggleState (bypassed, juce::dontSendNotification);
        button.setState (state);
        return LookTest::renderComponent (button);
    }

    LogoBypassButton button;
};
} // namespace

TEST (LogoBypassButton, IsANamedToggleWithAHandCursorAndTooltip)
{
    LogoBypassButton button;

    EXPECT_EQ (button.getName(), "Bypass");
    EXPECT_TRUE (button.getClickingTogglesState());
    EXPECT_FALSE (button.getToggleState());
    EXPECT_TRUE (button.getMouseCursor() == juce::MouseCursor::PointingHandCursor);
    EXPECT_EQ (button.getTooltip(), "Bypass: click para activar/desactivar el procesamiento");
    EXPECT_FALSE (button.logo.isValid());
}

// Uses a bare button and not the fixture, so the logo stays invalid throughout; the hit test and
// the clicks have to work all the same.
TEST (LogoBypassButton, EachClickFlipsTheBypassEvenWithoutAnEmblem)
{
    LogoBypassButton button;
    button.setSize (46, 32);
    EXPECT_TRUE (button.hitTest (23, 16));

    int changes = 0;
    button.onClick = [&]
    { ++changes; };

    // triggerClick posts a message and returns before the click happens, so the loop has to be
    // pumped until onClick has run. The assertion ends the test on a timeout, because the toggle
    // state read next would mean nothing.
    button.triggerClick();
    ASSERT_TRUE (TestEnvironment::pumpUntil ([&]
                                             { return changes == 1; },
                                             2000));
    EXPECT_TRUE (button.getToggleState());

    button.triggerClick();
    ASSERT_TRUE (TestEnvironment::pumpUntil ([&]
                                             { return changes == 2; },
                                             2000));
    EXPECT_FALSE (button.getToggleState());

    // Invisible without an emblem, whatever the state.
    const auto image = LookTest::renderComponent (button);
    EXPECT_EQ (LookTest::countPixels (image, image.getBounds(), [] (juce::Colour c)
                                      { return c.getAlpha() != 0; }),
               0);
}

// The scale is the smaller of 41 / 320 = 0.1281 and 32 / 251 = 0.1275, so height decides: 320 *
// 0.1275 = 40.8 wide, with the spare 0.2 px split between left and right. The glow reaches 8 px
// beyond the emblem on every side, and its fade height is the centre plus 0.9 of the emblem's
// height: 16 + 28.8 = 44.8.
TEST (LogoBypassFit, FitsTheStockEmblemByHeightInTheEditorsButton)
{
    const auto layout = LogoBypassButton::fitLogo (41.0f, 32.0f, 320.0f, 251.0f, false);

    expectRect (layout.logo, 0.1f, 0.0f, 40.8f, 32.0f, twoDecimals);
    expectRect (layout.glow, -7.9f, -8.0f, 56.8f, 48.0f, twoDecimals);
    EXPECT_NEAR (layout.glowCentre.x, 20.5f, tolerance);
    EXPECT_NEAR (layout.glowCentre.y, 16.0f, tolerance);
    EXPECT_NEAR (layout.glowFadeY, 44.8f, tolerance);
}

// Here 41 / 320 = 0.128 is below 100 / 251 = 0.398, so width decides. The emblem becomes about
// 32.16 px high and is centred vertically.
TEST (LogoBypassFit, FitsByWidthInATallButton)
{
    const auto layout = LogoBypassButton::fitLogo (41.0f, 100.0f, 320.0f, 251.0f, false);

    EXPECT_NEAR (layout.logo.getWidth(), 41.0f, tolerance);
    EXPECT_NEAR (layout.logo.getHeight(), 41.0f * 251.0f / 320.0f, 1.0e-3f);
    EXPECT_NEAR (layout.logo.getX(), 0.0f, tolerance);
    EXPECT_NEAR (layout.logo.getCentreY(), 50.0f, tolerance);
}

// The pixel comes off after the fit, not through a new one: 40.8 x 32 becomes 38.8 x 30 about the
// same centre. Glow and fade height follow the smaller emblem, so the fade moves from 44.8 to 43.
TEST (LogoBypassFit, ShrinksOnePixelOnEverySideWhilePressed)
{
    const auto up = LogoBypassButton::fitLogo (41.0f, 32.0f, 320.0f, 251.0f, false);
    const auto down = LogoBypassButton::fitLogo (41.0f, 32.0f, 320.0f, 251.0f, true);

    expectRect (down.logo, 1.1f, 1.0f, 38.8f, 30.0f, twoDecimals);
    EXPECT_NEAR (down.logo.getCentreX(), up.logo.getCentreX(), tolerance);
    EXPECT_NEAR (down.logo.getCentreY(), up.logo.getCentreY(), tolerance);
    expectRect (down.glow, -6.9f, -7.0f, 54.8f, 46.0f, twoDecimals);
    EXPECT_NEAR (down.glowFadeY, 16.0f + 0.9f * 30.0f, tolerance);

    // A pressed emblem too small to shrink stays empty, never negative.
    const auto tiny = LogoBypassButton::fitLogo (1.0f, 1.0f, 320.0f, 251.0f, true);
    // A 1 x 1 button fits an emblem of 1 x 0.78; taking 2 px off each dimension would give
    // negative sizes without a clamp at 0.
    EXPECT_GE (tiny.logo.getWidth(), 0.0f);
    EXPECT_GE (tiny.logo.getHeight(), 0.0f);
}

// The text area is the bottom 11 px at full width, and the plate is that area less 1 px on each
// side: 32 - 11 = 21 for the text, 22 for the plate. At 1 x 1 the inset still moves the corner to
// (1, 1), while the size stops at 0.
TEST (LogoBypassPlate, RunsAlongTheBottomEdge)
{
    expectRect (LogoBypassButton::plateArea (41.0f, 32.0f), 1.0f, 22.0f, 39.0f, 9.0f);
    expectRect (LogoBypassButton::plateTextArea (41.0f, 32.0f), 0.0f, 21.0f, 41.0f, 11.0f);

    // In a button lower than the plate, the plate takes the whole height.
    expectRect (LogoBypassButton::plateArea (20.0f, 8.0f), 1.0f, 1.0f, 18.0f, 6.0f);
    expectRect (LogoBypassButton::plateTextArea (20.0f, 8.0f), 0.0f, 0.0f, 20.0f, 8.0f);
    expectRect (LogoBypassButton::plateArea (1.0f, 1.0f), 1.0f, 1.0f, 0.0f, 0.0f);
}

// Bypass picks the hue and the highlight changes the alpha alone: 0x52 to 0x8c (about 32 to 55 %)
// for gold, 0x2e to 0x59 (about 18 to 35 %) for red.
TEST (LogoBypassGlow, IsGoldWhileActiveAndRedWhileBypassed)
{
    const struct
    {
        bool bypassed, highlighted;
        juce::uint32 argb;
    } cases[] = {
        { false, false, 0x52ffe600 },
        { false, true, 0x8cffe600 },
        { true, false, 0x2ecc2222 },
        { true, true, 0x59cc2222 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (LogoBypassButton::glowColour (c.bypassed, c.highlighted).getARGB(), c.argb)
            << "bypassed " << c.bypassed << ", highlighted " << c.highlighted;
}

TEST_F (ButtonFixture, ActiveShowsTheOpaqueEmblemOnAGoldGlowWithoutPlate)
{
    const auto image = render (false);

    EXPECT_EQ (image.getPixelAt (30, 16).getARGB(), 0xffffffff);
    // Row 26 lies inside the plate's rows 22 to 30, so pure white here also shows that no plate
    // was drawn.
    EXPECT_EQ (image.getPixelAt (30, 26).getARGB(), 0xffffffff);

    const auto glow = image.getPixelAt (10, 16);
    EXPECT_GT (glow.getAlpha(), 40);
    // 0x52 is the active glow's full alpha; the extra 2 allows for rounding.
    EXPECT_LT (glow.getAlpha(), 0x52 + 2);
    EXPECT_GT (glow.getGreen(), 200);
    EXPECT_LT (glow.getBlue(), 20);

    EXPECT_EQ (LookTest::countPixels (image, { 0, 21, 41, 11 }, isPlateText), 0);
}

// At full strength hovering adds 58 to the gold glow's alpha and 43 to the red one's. The smaller
// margins of 20 and 10 leave room for a glow that is weaker away from its centre.
TEST_F (ButtonFixture, HoverBrightensTheGlow)
{
    const auto normal = render (false).getPixelAt (10, 16);
    const auto hovered = render (false, juce::Button::buttonOver).getPixelAt (10, 16);
    EXPECT_GT (hovered.getAlpha(), normal.getAlpha() + 20);

    const auto bypassedNormal = render (true).getPixelAt (10, 16);
    const auto bypassedHovered = render (true, juce::Button::buttonOver).getPixelAt (10, 16);
    EXPECT_GT (bypassedHovered.getAlpha(), bypassedNormal.getAlpha() + 10);
}

TEST_F (ButtonFixture, BypassedDimsTheEmblemOnARedGlowAndShowsThePlate)
{
    const auto image = render (true);

    // The white half at 35 % over a faint red glow.
    const auto emblem = image.getPixelAt (30, 10);
    // White at 35 % gives alpha 89, and the red glow beneath adds at most about 30 more, so the
    // sum stays near 119 or lower.
    EXPECT_LT (emblem.getAlpha(), 140);
    EXPECT_GT (emblem.getAlpha(), 80);

    const auto glow = image.getPixelAt (10, 16);
    EXPECT_GT (glow.getRed(), 2 * glow.getGreen());
    EXPECT_LT (glow.getAlpha(), 0x2e + 2);

    // The plate's top row is dark over the emblem; the row above it still shows the emblem.
    EXPECT_LT (brightness (image.getPixelAt (30, 22)), 90);
    // Without this, a hole in the picture would pass the darkness check above. On the next line
    // the dimmed emblem still reads as bright, because the channels are not scaled by alpha.
    EXPECT_GT (image.getPixelAt (30, 22).getAlpha(), 200);
    EXPECT_GT (brightness (image.getPixelAt (30, 21)), 200);

    // "BYPASS" in bright gold, centred in the plate.
    EXPECT_GT (LookTest::countPixels (image, { 0, 21, 41, 11 }, isPlateText), 10);
    EXPECT_EQ (LookTest::countPixels (image, { 0, 0, 41, 21 }, isPlateText), 0);
}

TEST_F (ButtonFixture, PressedDrawsTheEmblemOnePixelSmallerButLeavesThePlate)
{
    const auto up = render (false);
    const auto down = render (false, juce::Button::buttonDown);

    EXPECT_EQ (up.getPixelAt (30, 0).getARGB(), 0xffffffff);
    EXPECT_EQ (up.getPixelAt (30, 31).getARGB(), 0xffffffff);
    // The pressed emblem covers rows 1 to 30, which leaves rows 0 and 31 to the glow, whose alpha
    // is at most 0x8c.
    EXPECT_LT (down.getPixelAt (30, 0).getAlpha(), 0x8c);
    EXPECT_LT (down.getPixelAt (30, 31).getAlpha(), 0x8c);
    EXPECT_EQ (down.getPixelAt (30, 1).getARGB(), 0xffffffff);
    EXPECT_EQ (down.getPixelAt (30, 30).getARGB(), 0xffffffff);

    const auto bypassedDown = render (true, juce::Button::buttonDown);
    // The plate's top edge is still between rows 21 and 22, exactly as in the unpressed button, so
    // the 1 px shrink must not be applied to it.
    EXPECT_LT (brightness (bypassedDown.getPixelAt (30, 22)), 90);
    EXPECT_GT (brightness (bypassedDown.getPixelAt (30, 21)), 200);
    EXPECT_GT (LookTest::countPixels (bypassedDown, { 0, 21, 41, 11 }, isPlateText), 10);
}

TEST_F (ButtonFixture, ABypassSetFromOutsideShowsThePlateWithoutAClick)
{
    // The baseline proves that the text found below comes from the toggle and was not there
    // before.
    EXPECT_EQ (LookTest::countPixels (render (false), { 0, 21, 41, 11 }, isPlateText), 0);

    // As the parameter attachment does when the host switches the bypass.
    button.setToggleState (true, juce::sendNotificationSync);
    EXPECT_GT (LookTest::countPixels (LookTest::renderComponent (button), { 0, 21, 41, 11 }, isPlateText), 10);
}
