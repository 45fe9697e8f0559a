// VUMeter: which frame of the strip it shows, where the frame and the caption go, and that it
// never takes a click.
#include "editor/VUMeter.h"
#include "LookTestSupport.h"

#include "editor/Look.h"

#include <gtest/gtest.h>

using LookTest::frameAt;

namespace
{
// A meter of the editor's size over a colour-coded strip of 128 frames.
struct MeterFixture : public ::testing::Test
{
    // The size is taller than wide on purpose: the frame fills a 190 px square, the caption takes
    // the last 20 rows, and rows 190 to 219 between them stay empty. The tests below rely on these
    // numbers.
    MeterFixture()
    {
        meter.filmStrip = LookTest::frameCodedStrip (8, 128);
        meter.setSize (190, 240);
    }

    VUMeter meter;
};

// Demands an alpha of exactly zero in the whole row, so a single faintly anti-aliased pixel makes
// it false.
bool isTransparentRow (const juce::Image& image, int y)
{
    for (int x = 0; x < image.getWidth(); ++x)
        if (image.getPixelAt (x, y).getAlpha() != 0)
            return false;

    return true;
}
} // namespace

TEST (VUMeter, StartsBlankAtFrameZero)
{
    const VUMeter meter;
    EXPECT_FALSE (meter.filmStrip.isValid());
    EXPECT_TRUE (meter.caption.isEmpty());
    EXPECT_EQ (meter.level, 0.0f);
    EXPECT_EQ (meter.frameIndex, 0);
}

TEST (VUMeter, LetsClicksFallThroughToTheComponentBehind)
{
    juce::Component editor;
    editor.setSize (400, 400);
    // JUCE's getComponentAt finds nothing in an invisible component, so the editor has to be
    // visible for the lookup below.
    editor.setVisible (true);
    VUMeter meter;
    editor.addAndMakeVisible (meter);
    meter.setBounds (10, 10, 190, 240);

    // Both flags start true, so the checks pass only if the call really writes false into them.
    bool takesClicks = true, childrenTakeClicks = true;
    meter.getInterceptsMouseClicks (takesClicks, childrenTakeClicks);
    EXPECT_FALSE (takesClicks);
    EXPECT_FALSE (childrenTakeClicks);

    // The point lies inside the meter's bounds, which start at (10, 10), so getting the editor
    // back proves the meter was skipped. The next check asks about the same spot in the meter's
    // own coordinates, (90, 90).
    EXPECT_EQ (editor.getComponentAt (juce::Point<int> (100, 100)), &editor);
    EXPECT_FALSE (meter.hitTest (90, 90));
}

TEST (VUMeterSourceRow, ClampsTheFrameToTheStrip)
{
    // A strip 28160 px high holds 28160 / 220 = 128 square frames, so indices are held to 0 to 127
    // before being multiplied by 220. Index 200 therefore lands on row 27940, the start of the
    // last frame.
    const struct
    {
        int frameIndex;
        int row;
    } cases[] = {
        { -5, 0 },
        { 0, 0 },
        { 1, 220 },
        { 127, 127 * 220 },
        { 200, 127 * 220 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (VUMeter::sourceRow (c.frameIndex, 220, 28160), c.row) << "frame " << c.frameIndex;
}

TEST (VUMeterSourceRow, TakesAStripLowerThanItIsWideAsOneFrame)
{
    // 100 / 220 gives no whole frame, which would put the last valid index at -1; the row must
    // still be 0. The next case has a frame width of zero, which must not end in a division by
    // zero.
    EXPECT_EQ (VUMeter::sourceRow (5, 220, 100), 0);
    EXPECT_EQ (VUMeter::sourceRow (5, 0, 100), 0);
}

TEST (VUMeterLayout, PlacesFrameAndCaptionAsTheEditorSizesIt)
{
    // The frame spans the full width, with a height of the smaller of width and height. The
    // caption starts 20 px above the bottom, here at 240 - 20 = 220, and never above row 0.
    EXPECT_EQ (VUMeter::destination (190, 240), juce::Rectangle<int> (0, 0, 190, 190));
    EXPECT_EQ (VUMeter::captionArea (190, 240), juce::Rectangle<int> (0, 220, 190, 20));

    // Wider than high: the frame is squeezed into the whole height.
    EXPECT_EQ (VUMeter::destination (240, 100), juce::Rectangle<int> (0, 0, 240, 100));
    EXPECT_EQ (VUMeter::captionArea (240, 100), juce::Rectangle<int> (0, 80, 240, 20));

    // Lower than a caption: the caption takes the whole meter.
    EXPECT_EQ (VUMeter::captionArea (50, 12), juce::Rectangle<int> (0, 0, 50, 12));
}

TEST_F (MeterFixture, ShowsTheChosenFrameClampedToTheStrip)
{
    const struct
    {
        int frameIndex;
        int shown;
    } cases[] = { { -5, 0 }, { 0, 0 }, { 94, 94 }, { 127, 127 }, { 200, 127 } };

    for (const auto& c : cases)
    {
        // One meter serves all the cases, so an image kept from the previous index must not show
        // up after the index changes.
        meter.frameIndex = c.frameIndex;
        EXPECT_EQ (frameAt (LookTest::renderComponent (meter), 95, 95), c.shown) << "frame " << c.frameIndex;
    }
}

TEST_F (MeterFixture, FillsTheTopSquareAndLeavesTheRestToThePanelWithoutACaption)
{
    meter.frameIndex = 3;
    const auto image = LookTest::renderComponent (meter);

    EXPECT_EQ (frameAt (image, 0, 0), 3);
    // Stops one pixel short of the square's corner, since the outermost pixel is blended and its
    // colour may no longer decode to a frame number.
    EXPECT_EQ (frameAt (image, 188, 188), 3);
    EXPECT_GT (image.getPixelAt (189, 189).getAlpha(), 240); // the scaled frame's last pixel, slightly anti-aliased
    EXPECT_TRUE (isTransparentRow (image, 190));
    EXPECT_TRUE (isTransparentRow (image, 239));
}

TEST_F (MeterFixture, WritesTheCaptionInTheBottomTwentyPixelsOnly)
{
    meter.caption = "OUT";
    const auto image = LookTest::renderComponent (meter);

    for (int y = 190; y < 220; ++y)
        ASSERT_TRUE (isTransparentRow (image, y)) << "row " << y;

    // The frame ends at row 189, so whatever is found in this area can only be caption text.
    const auto ink = LookTest::inkRows (image, { 0, 220, 190, 20 }, juce::Colours::transparentBlack);
    EXPECT_GT (ink.getLength(), 5);

    // The caption is centred, in light metal.
    const auto light = LookTest::countPixels (image, { 0, 220, 190, 20 }, [] (juce::Colour c)
                                              { return c.getAlpha() > 200 && LookTest::channelDistance (c.withAlpha ((juce::uint8) 255), TVJ::Col::metalLight) < 12; });
    EXPECT_GT (light, 10);

    // Each side area is 60 of the 190 columns, so the text has to fit within columns 60 to 129.
    const auto leftQuarter = LookTest::countPixels (image, { 0, 220, 60, 20 }, [] (juce::Colour c)
                                                    { return c.getAlpha() > 0; });
    const auto rightQuarter = LookTest::countPixels (image, { 130, 220, 60, 20 }, [] (juce::Colour c)
                                                     { return c.getAlpha() > 0; });
    EXPECT_EQ (leftQuarter, 0);
    EXPECT_EQ (rightQuarter, 0);
}

TEST_F (MeterFixture, SqueezesTheFrameIntoAWideMeterUnderItsCaption)
{
    meter.setSize (240, 100);
    meter.caption = "IN";
    meter.frameIndex = 10;
    const auto image = LookTest::renderComponent (meter);

    EXPECT_EQ (frameAt (image, 0, 0), 10);
    EXPECT_EQ (frameAt (image, 238, 78), 10);
    EXPECT_GT (image.getPixelAt (239, 79).getAlpha(), 240);
    // This pixel is inside the caption's rows but far left of the centred text, which shows that
    // the frame continues behind the caption instead of stopping at row 80.
    EXPECT_EQ (frameAt (image, 5, 95), 10);

    // The caption is drawn over the frame's bottom 20 px.
    const auto captionInk = LookTest::countPixels (image, { 0, 80, 240, 20 }, [] (juce::Colour c)
                                                   { return c.getBlue() != 0x40; });
    EXPECT_GT (captionInk, 10);
}

TEST_F (MeterFixture, DrawsNothingAtAllWithoutAValidStrip)
{
    meter.filmStrip = {};
    // A caption is set so that the test also catches text being drawn without a strip.
    meter.caption = "IN";
    meter.frameIndex = 64;
    const auto image = LookTest::renderComponent (meter);

    EXPECT_EQ (LookTest::countPixels (image, image.getBounds(), [] (juce::Colour c)
                                      { return c.getAlpha() != 0; }),
               0);
}

TEST_F (MeterFixture, ScalesTheFrameWithHighQualityResampling)
{
    // A strip of fine detail, where the filters differ: each pixel its own grey.
    juce::Image strip (juce::Image::ARGB, 220, 220 * 4, true);
    // The fixed seed yields the same greys on every run, which keeps the pixel counts below
    // repeatable.
    juce::Random random (7);

    for (int y = 0; y < strip.getHeight(); ++y)
        for (int x = 0; x < strip.getWidth(); ++x)
            strip.setPixelAt (x, y, juce::Colour::greyLevel (random.nextFloat()));

    meter.filmStrip = strip;
    meter.frameIndex = 2;

    // The frame the meter keeps was resampled with the better filter, at one device pixel per
    // pixel and on the device pixels of a context that scales.
    for (const float scale : { 1.0f, 2.0f })
    {
        // Runs a painter on a fresh transparent image under the given scale. The meter and both
        // references go through it, so any difference comes from the painting itself.
        const auto paintedWith = [&] (auto&& paint)
        {
            juce::Image image (juce::Image::ARGB, juce::roundToInt (190.0f * scale), juce::roundToInt (240.0f * scale), true);
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale));
            paint (g);
            return image;
        };

        const auto drawnWith = [&] (juce::Graphics::ResamplingQuality quality)
        {
            return paintedWith ([&] (juce::Graphics& g)
                                {
                                    g.setImageResamplingQuality (quality);
                                    // Reference drawing of frame 2: source rows 440 to 659,
                                    // reduced from 220 px square to 190.
                                    g.drawImage (strip, 0, 0, 190, 190, 0, 2 * 220, 220, 220, false); });
        };

        const auto shown = paintedWith ([&] (juce::Graphics& g)
                                        { meter.paint (g); });
        const auto high = drawnWith (juce::Graphics::highResamplingQuality);
        const auto low = drawnWith (juce::Graphics::lowResamplingQuality);
        const int frameSide = juce::roundToInt (190.0f * scale);
        int offHigh = 0, offLow = 0;

        for (int y = 0; y < frameSide; ++y)
            for (int x = 0; x < frameSide; ++x)
            {
                offHigh += shown.getPixelAt (x, y) != high.getPixelAt (x, y) ? 1 : 0;
                offLow += shown.getPixelAt (x, y) != low.getPixelAt (x, y) ? 1 : 0;
            }

        EXPECT_EQ (offHigh, 0) << "scale " << scale;
        // At least half the pixels must differ from the low-quality drawing, more than 18050 of
        // 36100 at scale 1. Without this, an exact match above would prove nothing if both filters
        // gave the same result.
        EXPECT_GT (offLow, frameSide * frameSide / 2) << "scale " << scale;
    }

    // In a context that scales x and y differently, the frame is resampled as it is drawn, with
    // the same filter.
    juce::Image image (juce::Image::ARGB, 380, 360, true);
    // The image is 190 * 2 by 240 * 1.5 px, the meter's size under the uneven scale.
    LookTest::RecordingRenderer renderer (image);

    {
        juce::Graphics g (renderer);
        g.addTransform (juce::AffineTransform::scale (2.0f, 1.5f));
        meter.paint (g);
    }

    // Exactly one image draw is expected, and the assertion ends the test before front() could be
    // called on an empty list.
    ASSERT_EQ (renderer.qualityAtImageDraws.size(), 1u);
    EXPECT_EQ (renderer.qualityAtImageDraws.front(), juce::Graphics::highResamplingQuality);
}
