// The editor paints the panel from an image of it and the meters from frames resampled once: the
// pixels must be those of painting everything afresh (tests/helpers/ReferencePainting.h), for the
// whole editor at several knob settings and meter frames, for the repaint of each meter as its
// frame moves, for every frame of a meter alone, after the editor's or a meter's size or images
// change, and in a context that scales.
//
// JUCE resamples an image along each span of the clip with an interpolator that starts from the
// span's first device pixel, so the same draw at another position or under another clip can land
// one level away in a channel. The old painting differs from itself in this way (a meter's repaint
// against the whole editor's paint), and the kept images are resampled at their own origin and
// without a clip. So the painting is held to the old one within one level per channel, and to
// itself exactly: a meter's repaint now gives the very pixels of the whole paint.
#include "EditorTestSupport.h"
#include "ReferencePainting.h"

#include <gtest/gtest.h>

using Probe = BrisvaneEditorProbe;

namespace
{
struct Difference
{
    int pixels = 0;
    int largest = 0;           // the largest difference of any channel
    juce::Rectangle<int> area; // where the pixels differ
};

Difference compare (const juce::Image& a, const juce::Image& b)
{
    Difference d;
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < a.getHeight(); ++y)
    {
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto ca = pa.getPixelColour (x, y), cb = pb.getPixelColour (x, y);

            if (ca != cb)
            {
                ++d.pixels;
                d.area = d.area.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : d.area.getUnion ({ x, y, 1, 1 });
                d.largest = juce::jmax (d.largest,
                                        juce::jmax (std::abs (ca.getAlpha() - cb.getAlpha()), std::abs (ca.getRed() - cb.getRed())),
                                        juce::jmax (std::abs (ca.getGreen() - cb.getGreen()), std::abs (ca.getBlue() - cb.getBlue())));
            }
        }
    }

    return d;
}

/** Within one level in every channel of every pixel, and most pixels identical. */
::testing::AssertionResult asBefore (const juce::Image& now, const juce::Image& before)
{
    const auto d = compare (now, before);

    if (d.largest <= 1 && d.pixels < now.getWidth() * now.getHeight() / 20)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << d.pixels << " pixels differ, by up to " << d.largest << ", in " << d.area.toString();
}

::testing::AssertionResult samePixels (const juce::Image& a, const juce::Image& b)
{
    const auto d = compare (a, b);

    if (d.pixels == 0)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << d.pixels << " pixels differ, by up to " << d.largest << ", in " << d.area.toString();
}

/** How a paint is set up: the image's format, the clip JUCE paints within, and a scale. */
struct Target
{
    juce::Image::PixelFormat format = juce::Image::ARGB;
    juce::Rectangle<int> clip; // empty: all of it
    float scale = 1.0f;
};

template <typename Paint>
juce::Image render (juce::Component& c, const Target& target, Paint&& paint)
{
    juce::Image image (target.format, juce::roundToInt ((float) c.getWidth() * target.scale), juce::roundToInt ((float) c.getHeight() * target.scale), true);
    juce::Graphics g (image);

    if (target.scale != 1.0f)
        g.addTransform (juce::AffineTransform::scale (target.scale));

    if (! target.clip.isEmpty())
        g.reduceClipRegion (target.clip);

    paint (g);
    return image;
}

juce::Image renderedNow (BrisvaneEditor& e, const Target& target = {})
{
    return render (e, target, [&] (juce::Graphics& g)
                   { e.paintEntireComponent (g, false); });
}

juce::Image renderedAsBefore (BrisvaneEditor& e, const Target& target = {})
{
    return render (e, target, [&] (juce::Graphics& g)
                   { ReferencePainting::paintEditor (e, g); });
}

struct EditorPixels : public ::testing::Test
{
    EditorPixels() { editor.stopTimer(); }

    void setKnobs (float input, float drive, float output)
    {
        EditorTest::setFromHost (open.processor, "input", input);
        EditorTest::setFromHost (open.processor, "drive", drive);
        EditorTest::setFromHost (open.processor, "output", output);
    }

    EditorTest::OpenEditor open;
    BrisvaneEditor& editor = *open.editor;
    VUMeter& inMeter = Probe::inMeter (editor);
    VUMeter& outMeter = Probe::outMeter (editor);
};
} // namespace

TEST_F (EditorPixels, TheWholeEditorAtEachKnobSettingAndMeterFrame)
{
    const struct
    {
        float input, drive, output;
        int inFrame, outFrame;
    } cases[] = {
        { 0.0f, 0.15f, 0.0f, 0, 0 },
        { 24.0f, 1.0f, 12.0f, 127, 127 },
        { 4.0f, 0.35f, -3.0f, 63, 94 },
        { 12.5f, 0.5f, -20.0f, 17, 110 },
        { 1.5f, 0.0f, 0.1f, -5, 200 },
    };

    for (const auto format : { juce::Image::ARGB, juce::Image::RGB })
    {
        for (const auto& c : cases)
        {
            setKnobs (c.input, c.drive, c.output);
            inMeter.frameIndex = c.inFrame;
            outMeter.frameIndex = c.outFrame;

            const Target target{ format, {}, 1.0f };
            EXPECT_TRUE (asBefore (renderedNow (editor, target), renderedAsBefore (editor, target))) << (format == juce::Image::RGB ? "RGB" : "ARGB") << " input " << c.input << ", frames " << c.inFrame << " and " << c.outFrame;
        }
    }
}

TEST_F (EditorPixels, EachMetersRepaintAsItsFrameMoves)
{
    // The editor clipped to the meter, as JUCE repaints it when the timer changes its frame;
    // the frames come and go again, so the kept frames are reused as well as made.
    const int frames[] = { 0, 1, 63, 64, 94, 127, 126, 17, 0, 63, 200, -5, 94 };

    for (auto* meter : { &inMeter, &outMeter })
    {
        for (const int frame : frames)
        {
            meter->frameIndex = frame;
            const Target target{ juce::Image::ARGB, meter->getBounds(), 1.0f };
            const auto repainted = renderedNow (editor, target);
            EXPECT_TRUE (asBefore (repainted, renderedAsBefore (editor, target))) << meter->caption << " at frame " << frame;

            // Inside the meter, exactly what painting the whole editor gives.
            const auto whole = renderedNow (editor);
            EXPECT_TRUE (samePixels (repainted.getClippedImage (meter->getBounds()), whole.getClippedImage (meter->getBounds()))) << meter->caption << " at frame " << frame << " against the whole paint";
        }
    }
}

TEST_F (EditorPixels, EveryFrameOfAMeterAlone)
{
    VUMeter meter;
    meter.filmStrip = Probe::meterStripImage (editor);
    meter.caption = "IN";
    meter.setSize (190, 240);

    for (int frame = 0; frame < TVJ::filmStripFrameCount (meter.filmStrip); ++frame)
    {
        meter.frameIndex = frame;
        const auto now = render (meter, {}, [&] (juce::Graphics& g)
                                 { meter.paint (g); });
        const auto before = render (meter, {}, [&] (juce::Graphics& g)
                                    { ReferencePainting::paintMeter (meter, g); });
        EXPECT_TRUE (samePixels (now, before)) << "frame " << frame;
    }
}

TEST_F (EditorPixels, AfterTheSizesOrImagesTheyWereMadeForChange)
{
    // Paint once, so that the panel and a frame are kept, then change what they were made from.
    inMeter.frameIndex = 40;
    renderedNow (editor);

    const struct
    {
        const char* change;
        std::function<void()> apply;
    } changes[] = {
        { "a larger editor", [&]
          { editor.setSize (720, 660); } },
        { "a smaller meter", [&]
          { inMeter.setBounds (150, 140, 150, 200); } },
        { "another meter strip", [&]
          { inMeter.filmStrip = Probe::knobStripImage (editor); } },
        { "no wordmark", [&]
          { Probe::wordmarkImage (editor) = {}; } },
        { "no panel image", [&]
          { Probe::panelImage (editor) = {}; } },
    };

    for (const auto& c : changes)
    {
        c.apply();
        EXPECT_TRUE (asBefore (renderedNow (editor), renderedAsBefore (editor))) << c.change;
    }
}

TEST_F (EditorPixels, InAContextThatScales)
{
    inMeter.frameIndex = 94;
    outMeter.frameIndex = 17;
    renderedNow (editor); // the kept images are made at one pixel per pixel

    for (const float scale : { 2.0f, 1.25f })
    {
        const Target target{ juce::Image::ARGB, {}, scale };
        EXPECT_TRUE (asBefore (renderedNow (editor, target), renderedAsBefore (editor, target))) << "scale " << scale;
    }

    // And back at one pixel per pixel.
    EXPECT_TRUE (asBefore (renderedNow (editor), renderedAsBefore (editor))) << "scale 1 again";
}

TEST_F (EditorPixels, TheTimerRepaintsOnlyWhereTheFrameChangedAndTheScreenIsAsAfterAWholeRepaint)
{
    // The screen as the window shows it after its first paint.
    auto screen = renderedNow (editor);

    auto* recorder = new EditorTest::RepaintRecorder (inMeter);
    inMeter.setCachedComponentImage (recorder);
    recorder->areas.clear();

    // The needle climbs, settles, jumps and falls: the repainted rectangles alone bring the
    // screen to what a whole repaint shows at every step.
    const float peaks[] = { 0.2f, 0.5f, 0.5f, 0.9f, 1.0f, 1.0f, 0.1f, 0.0f, 0.0f, 0.3f, 0.0f, 0.0f, 0.0f };
    int repainted = 0;

    for (const float peak : peaks)
    {
        const int before = inMeter.frameIndex;
        open.processor.inputPeak.store (peak);
        editor.timerCallback();

        for (const auto& area : recorder->areas)
        {
            juce::Graphics g (screen);
            g.reduceClipRegion (area + inMeter.getPosition());
            editor.paintEntireComponent (g, false);
            repainted += area.getWidth() * area.getHeight();
        }

        EXPECT_EQ (recorder->areas.size(), inMeter.frameIndex != before ? 1u : 0u) << "peak " << peak;
        recorder->areas.clear();

        EXPECT_TRUE (samePixels (screen, renderedNow (editor))) << "at frame " << inMeter.frameIndex << " after " << before;
    }

    // Much less than repainting the whole meter at every change.
    EXPECT_LT (repainted, (int) std::size (peaks) * inMeter.getWidth() * inMeter.getHeight() / 3);
    inMeter.setCachedComponentImage (nullptr);
}

TEST_F (EditorPixels, TheTimerKeepsEveryFrameAheadForBothMetersAtOnce)
{
    EXPECT_TRUE (inMeter.prepareKeptFrames (0)) << "a meter that never painted has its frames to come";
    renderedNow (editor);

    // 127 frames besides the middle one, two a tick, shared by the two meters of one size.
    for (int tick = 0; tick < 64; ++tick)
        editor.timerCallback();

    EXPECT_FALSE (inMeter.prepareKeptFrames (1));
    EXPECT_FALSE (outMeter.prepareKeptFrames (1));

    for (const int frame : { 3, 77, 127 })
    {
        outMeter.frameIndex = frame;
        EXPECT_TRUE (asBefore (renderedNow (editor), renderedAsBefore (editor))) << "frame " << frame;
    }
}
