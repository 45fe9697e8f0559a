// BrisvaneEditor::paint, rendered with its children into an image, and the EditorPanel it paints:
// the gold rule, the dark knob panel, the footer line, the wordmark, and the plain background
// without the plate.
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

namespace
{
juce::Image render (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
}

juce::Image renderPanelOnly (BrisvaneEditor& e)
{
    juce::Image image (juce::Image::ARGB, e.getWidth(), e.getHeight(), true);
    juce::Graphics g (image);
    e.paint (g);
    return image;
}

/** The panel the editor paints, with one of its images taken away. */
juce::Image renderPanel (EditorPanel panel, juce::Rectangle<int> bounds)
{
    juce::Image image (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true);
    juce::Graphics g (image);
    panel.paint (g, bounds);
    return image;
}

juce::Image renderWithout (juce::Image EditorPanel::*image, juce::Rectangle<int> bounds)
{
    auto panel = EditorTest::stockPanel (bounds);
    panel.*image = {};
    return renderPanel (panel, bounds);
}

int maxChannelDifference (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue()));
}

/** The bounding box of the pixels that differ between two images of one size. */
juce::Rectangle<int> differingArea (const juce::Image& a, const juce::Image& b, int tolerance = 0)
{
    juce::Rectangle<int> area;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (maxChannelDifference (a.getPixelAt (x, y), b.getPixelAt (x, y)) > tolerance)
                area = area.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : area.getUnion ({ x, y, 1, 1 });

    return area;
}

/** The vertical background gradient, bg at the top to panel at the bottom, at a row. */
juce::Colour backgroundGradientAt (int y, int height)
{
    return TVJ::Col::bg.interpolatedWith (TVJ::Col::panel, ((float) y + 0.5f) / (float) height);
}

struct EditorPaint : public ::testing::Test
{
    EditorTest::OpenEditor open;
    BrisvaneEditor& editor = *open.editor;
};
} // namespace

TEST_F (EditorPaint, DrawsTheGoldRuleBrightInTheMiddleAndFadedAtItsEnds)
{
    const auto image = render (editor);
    const auto middle = image.getPixelAt (340, 72);

    EXPECT_GT (middle.getRed(), 230) << middle.toDisplayString (true).toStdString();
    EXPECT_GT (middle.getGreen(), 190);
    EXPECT_LT (middle.getBlue(), 80);

    const auto nearEnd = image.getPixelAt (30, 72);
    EXPECT_LT (nearEnd.getGreen() + 60, middle.getGreen()) << "the rule fades towards its ends";

    // Off the rule (and its 3 px glow) the header shows metal, not gold.
    const auto below = image.getPixelAt (340, 78);
    EXPECT_LT (below.getRed(), 140);
}

TEST_F (EditorPaint, DarkensTheKnobPanelAgainstTheMetalAroundIt)
{
    const auto image = render (editor);
    const auto inside = image.getPixelAt (30, 390);
    const auto outside = image.getPixelAt (30, 376);

    EXPECT_LT (inside.getPerceivedBrightness(), outside.getPerceivedBrightness() * 0.8f)
        << inside.toDisplayString (true).toStdString() << " vs " << outside.toDisplayString (true).toStdString();
    EXPECT_LT (juce::jmax (inside.getRed(), inside.getGreen(), inside.getBlue()), 70);
}

TEST_F (EditorPaint, WritesTheMakerAndVersionLineInTheFooter)
{
    const auto image = render (editor);
    const auto light = [] (juce::Colour c)
    { return c.getRed() > 90 && c.getGreen() > 90 && c.getBlue() > 90; };

    int inText = 0, pastText = 0;

    for (int y = 590; y < 610; ++y)
    {
        for (int x = 28; x < 240; ++x)
            inText += light (image.getPixelAt (x, y)) ? 1 : 0;

        for (int x = 300; x < 560; ++x)
            pastText += light (image.getPixelAt (x, y)) ? 1 : 0;
    }

    EXPECT_GT (inText, 150);
    EXPECT_EQ (pastText, 0);

    // Nothing of it leaks left of its 28 px indent.
    for (int y = 590; y < 610; ++y)
        for (int x = 8; x < 26; ++x)
            EXPECT_FALSE (light (image.getPixelAt (x, y))) << x << ", " << y;
}

TEST_F (EditorPaint, DrawsTheWordmarkAtTheLeftOfTheHeaderAndNothingElseWithIt)
{
    const auto withWordmark = renderPanelOnly (editor);
    const auto without = renderWithout (&EditorPanel::wordmark, editor.getLocalBounds());

    // About (24, 17.03, 220, 33.94): limited by its 220 px width.
    const auto area = differingArea (withWordmark, without);
    ASSERT_FALSE (area.isEmpty());
    EXPECT_TRUE (juce::Rectangle<int> (23, 16, 222, 36).contains (area)) << area.toString();
    EXPECT_GT (area.getWidth(), 180) << area.toString();
}

TEST_F (EditorPaint, FallsBackToThePlainGradientWithoutThePanelImage)
{
    const auto withPanel = renderPanelOnly (editor);
    const auto plain = renderWithout (&EditorPanel::plate, editor.getLocalBounds());

    // Away from the header, the knob panel and the footer text, the background is exactly
    // the bg-to-panel gradient: no metal, vignette or bevel.
    for (const int y : { 2, 120, 300, 376, 610, 618 })
    {
        for (const int x : { 0, 1, 2, 4, 5, 10, 340, 670, 675, 678, 679 })
        {
            const auto expected = backgroundGradientAt (y, editor.getHeight());
            EXPECT_LE (maxChannelDifference (plain.getPixelAt (x, y), expected), 1)
                << "at " << x << ", " << y << ": " << plain.getPixelAt (x, y).toDisplayString (false).toStdString();
        }
    }

    // With the panel image the same places show the metal and the two bevels: a light outer
    // line at 1.5 px from the edge and a dark inner one at 4.5 px.
    EXPECT_GT (withPanel.getPixelAt (1, 300).getPerceivedBrightness(), withPanel.getPixelAt (4, 300).getPerceivedBrightness());
    EXPECT_LT (withPanel.getPixelAt (4, 300).getPerceivedBrightness(), withPanel.getPixelAt (8, 300).getPerceivedBrightness());
    EXPECT_GT (maxChannelDifference (withPanel.getPixelAt (340, 300), plain.getPixelAt (340, 300)), 10);

    // The header, the rule, the knob panel and the footer are drawn all the same.
    EXPECT_GT (plain.getPixelAt (340, 72).getRed(), 230);
    EXPECT_LT (plain.getPixelAt (30, 390).getPerceivedBrightness(), backgroundGradientAt (390, 620).getPerceivedBrightness());
}

TEST_F (EditorPaint, CoversEveryPixelOpaquelyAsItsOpaqueFlagPromises)
{
    // The editor says it is opaque, so nothing behind it is painted: a pixel it left
    // transparent would show whatever the host's window last held.
    ASSERT_TRUE (editor.isOpaque());

    const auto countTranslucent = [] (const juce::Image& image)
    {
        int translucent = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                translucent += image.getPixelAt (x, y).getAlpha() != 255 ? 1 : 0;

        return translucent;
    };

    EXPECT_EQ (countTranslucent (renderPanelOnly (editor)), 0) << "with the plate";
    EXPECT_EQ (countTranslucent (renderWithout (&EditorPanel::plate, editor.getLocalBounds())), 0) << "without it";
}
