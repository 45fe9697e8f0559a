// The editor paints the panel from an image of it and the meters from frames resampled once, each
// made on the device pixels of the scale it is painted at: the pixels must be those of painting
// everything afresh at that scale (tests/helpers/ReferencePainting.h), for the whole editor at
// several knob settings and meter frames, for the repaint of each meter as its frame moves, for
// every frame of a meter alone, after the editor's or a meter's size or images change, after the
// scale changes, and in a context whose transform is not a plain scale.
//
// JUCE resamples an image along each span of the clip with an interpolator that starts from the
// span's first device pixel, so the same draw at another position or under another clip can land
// one level away in a channel. The old painting differs from itself in this way (a meter's repaint
// against the whole editor's paint), and the kept images are resampled at their own origin and
// without a clip, so a frame whose edges fall inside device pixels is blended onto the panel in two
// steps instead of one. So the painting is held to the old one within one level per channel, and
// to itself exactly: a meter's repaint now gives the very pixels of the whole paint.
#include "EditorTestSupport.h"
#include "ReferencePainting.h"

#include <gtest/gtest.h>

#include <malloc.h>

namespace
{
// The host's content scales: one device pixel per pixel, the common fractional ones of laptop
// screens (the meters' origins fall in the middle of device pixels at 1.25 and 1.75), and 2.
constexpr float scales[] = { 1.0f, 1.25f, 1.5f, 1.75f, 2.0f };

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

    if (a.getBounds() != b.getBounds() || pa.pixelFormat != pb.pixelFormat)
        return { a.getWidth() * a.getHeight(), 255, a.getBounds() };

    for (int y = 0; y < a.getHeight(); ++y)
    {
        if (std::memcmp (pa.getLinePointer (y), pb.getLinePointer (y), (size_t) (a.getWidth() * pa.pixelStride)) == 0)
            continue;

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

/** How a paint is set up: the image's format, the clip JUCE paints within (in the component's
    coordinates), the host's scale, and any other transform after it. */
struct Target
{
    juce::Image::PixelFormat format = juce::Image::ARGB;
    juce::Rectangle<int> clip; // empty: all of it
    float scale = 1.0f;
    juce::AffineTransform transform = {};

    juce::AffineTransform toDevice() const { return juce::AffineTransform::scale (scale).followedBy (transform); }

    /** The device pixels a component's area covers, as JUCE's clip rounds them. */
    juce::Rectangle<int> pixelsOf (juce::Rectangle<int> area) const { return area.toFloat().transformedBy (toDevice()).getSmallestIntegerContainer(); }
};

template <typename Paint>
juce::Image render (juce::Component& c, const Target& target, Paint&& paint)
{
    const auto size = target.pixelsOf (c.getLocalBounds()).getBottomRight();
    juce::Image image (target.format, size.x, size.y, true);
    juce::Graphics g (image);
    g.addTransform (target.toDevice());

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

/** Repaints the areas that the component asked to repaint onto a screen image of the editor,
    each clipped as JUCE clips a repaint, and forgets them; how many pixels that repainted. */
int repaintAsked (BrisvaneEditor& e, juce::Image& screen, const Target& target, juce::Component& c, std::vector<juce::Rectangle<int>>& areas)
{
    int repainted = 0;

    for (const auto& area : areas)
    {
        juce::Graphics g (screen);
        g.addTransform (target.toDevice());
        g.reduceClipRegion (area + c.getPosition());
        e.paintEntireComponent (g, false);
        repainted += area.getWidth() * area.getHeight();
    }

    areas.clear();
    return repainted;
}

double heapBytes()
{
    const auto info = ::mallinfo2();
    return (double) info.uordblks + (double) info.hblkhd;
}

/** Whether the C library's allocator is the one in use, so that heapBytes sees a block come and
    go (a sanitizer's allocator replaces it and leaves the figures at zero). */
char* volatile heapProbe = nullptr; // keeps heapIsCounted's block from being optimised away

bool heapIsCounted()
{
    const auto before = heapBytes();
    const auto block = std::make_unique<char[]> (1 << 20);
    heapProbe = block.get();
    return heapBytes() - before >= (double) (1 << 20);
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
    VUMeter& inMeter = EditorParts::inMeter (editor);
    VUMeter& outMeter = EditorParts::outMeter (editor);
};
} // namespace

TEST_F (EditorPixels, TheWholeEditorAtEachScaleKnobSettingAndMeterFrame)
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

    // Into ARGB and RGB images (a window's either) at one pixel per pixel with every case, and
    // at the other scales with two of them: every knob and needle at its end, and between.
    std::vector<Target> targets{ { juce::Image::RGB, {}, 1.0f } };

    for (const float scale : scales)
        targets.push_back ({ juce::Image::ARGB, {}, scale });

    for (const auto& target : targets)
    {
        for (const auto& c : cases)
        {
            if (target.scale != 1.0f && &c != &cases[1] && &c != &cases[3])
                continue;

            setKnobs (c.input, c.drive, c.output);
            inMeter.frameIndex = c.inFrame;
            outMeter.frameIndex = c.outFrame;

            EXPECT_TRUE (asBefore (renderedNow (editor, target), renderedAsBefore (editor, target)))
                << (target.format == juce::Image::RGB ? "RGB" : "ARGB") << " at scale " << target.scale << ", input " << c.input << ", frames " << c.inFrame << " and " << c.outFrame;
        }
    }
}

TEST_F (EditorPixels, EachMetersRepaintAsItsFrameMovesAtEachScale)
{
    // The editor clipped to the meter, as JUCE repaints it when the timer changes its frame;
    // the frames come and go again, so the kept frames are reused as well as made. At the other
    // scales, the needle at both ends and the middle frame (kept whole, with no patch).
    const std::vector<int> everyKind{ 0, 1, 63, 64, 94, 127, 126, 17, 0, 63, 200, -5, 94 };
    const std::vector<int> someKinds{ 0, 63, 127 };

    for (const float scale : scales)
    {
        const Target whole{ juce::Image::ARGB, {}, scale };

        for (auto* meter : { &inMeter, &outMeter })
        {
            for (const int frame : scale == 1.0f ? everyKind : someKinds)
            {
                meter->frameIndex = frame;
                const Target clipped{ juce::Image::ARGB, meter->getBounds(), scale };

                // The old painting of the whole width of the meter's rows: the very pixels of
                // its whole paint there (its spans start where the whole paint's do), for less.
                const Target band{ juce::Image::ARGB, meter->getBounds().withX (0).withWidth (editor.getWidth()), scale };
                const auto pixels = clipped.pixelsOf (meter->getBounds());
                const auto repainted = renderedNow (editor, clipped).getClippedImage (pixels);
                const auto context = meter->caption + " at frame " + juce::String (frame) + ", scale " + juce::String (scale);

                // Inside the meter, exactly what painting the whole editor gives, and that within
                // a level of painting the whole editor afresh.
                EXPECT_TRUE (samePixels (repainted, renderedNow (editor, whole).getClippedImage (pixels))) << context << " against the whole paint";
                EXPECT_TRUE (asBefore (repainted, renderedAsBefore (editor, band).getClippedImage (pixels))) << context;

                // The old painting's own repaint differs from its whole paint by up to two levels
                // at 1.75 and 2 (see the top of this file); at one pixel per pixel it stays
                // within one of ours too.
                if (scale == 1.0f)
                {
                    EXPECT_TRUE (asBefore (repainted, renderedAsBefore (editor, clipped).getClippedImage (pixels))) << context << " against the old repaint";
                }
            }
        }
    }
}

TEST_F (EditorPixels, EveryFrameOfAMeterAlone)
{
    VUMeter meter;
    meter.filmStrip = inMeter.filmStrip; // the editor's decoded strip
    meter.caption = "IN";
    meter.setSize (190, 240);

    // Every frame at one pixel per pixel, and a spread of them where the meter's frames are
    // kept larger (and, at 1.25, end inside a device pixel).
    const struct
    {
        float scale;
        int step;
    } runs[] = { { 1.0f, 1 }, { 1.25f, 9 }, { 2.0f, 11 } };

    for (const auto& run : runs)
    {
        for (int frame = 0; frame < TVJ::filmStripFrameCount (meter.filmStrip); frame += run.step)
        {
            meter.frameIndex = frame;
            const Target target{ juce::Image::ARGB, {}, run.scale };
            const auto now = render (meter, target, [&] (juce::Graphics& g)
                                     { meter.paint (g); });
            const auto before = render (meter, target, [&] (juce::Graphics& g)
                                        { ReferencePainting::paintMeter (meter, g); });
            EXPECT_TRUE (samePixels (now, before)) << "frame " << frame << " at scale " << run.scale;
        }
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
          { inMeter.filmStrip = dynamic_cast<TVJ::LookAndFeel&> (editor.getLookAndFeel()).knobStrip; } },
    };

    for (const auto& c : changes)
    {
        c.apply();
        EXPECT_TRUE (asBefore (renderedNow (editor), renderedAsBefore (editor))) << c.change;
    }
}

TEST (EditorPanelPixels, AfterTheImagesOrBandsItWasMadeForChange)
{
    // The editor's panel, painted once so that its image is kept, then changed.
    juce::Component area;
    area.setSize (680, 620);
    auto panel = EditorTest::stockPanel (area.getLocalBounds());

    const auto now = [&]
    { return render (area, {}, [&] (juce::Graphics& g)
                     { panel.paint (g, area.getLocalBounds()); }); };
    const auto before = [&]
    { return render (area, {}, [&] (juce::Graphics& g)
                     { ReferencePainting::paintPanel (panel, area.getLocalBounds(), g); }); };

    ASSERT_TRUE (asBefore (now(), before()));

    const struct
    {
        const char* change;
        std::function<void()> apply;
    } changes[] = {
        { "no wordmark", [&]
          { panel.wordmark = {}; } },
        { "no plate", [&]
          { panel.plate = {}; } },
        { "the plate again", [&]
          { panel.plate = EditorTest::stockPlate(); } },
        { "another knob band", [&]
          { panel.knobs = panel.knobs.withTrimmedTop (20); } },
        { "another header", [&]
          { panel.header = panel.header.withTrimmedBottom (10); } },
        { "another footer", [&]
          { panel.footer = panel.footer.withTrimmedTop (10); } },
    };

    for (const auto& c : changes)
    {
        c.apply();
        EXPECT_TRUE (asBefore (now(), before())) << c.change;
    }
}

TEST_F (EditorPixels, AfterTheScaleChangesWhileTheEditorIsOpen)
{
    // The host changes its content scale with the editor open (the window moves to another
    // screen): the panel and the frames are made again at the new scale, each meter's change
    // of frame still repaints exactly, and what was kept for the old scale goes.
    auto* recorder = new EditorTest::RepaintRecorder (outMeter);
    outMeter.setCachedComponentImage (recorder);
    inMeter.frameIndex = 94;
    outMeter.frameIndex = 17;

    renderedNow (editor);
    const auto heapAtOne = heapBytes();
    double heapAtTwo = 0.0;

    for (const float scale : { 2.0f, 1.25f, 1.75f, 1.0f, 1.5f, 1.0f })
    {
        const Target target{ juce::Image::ARGB, {}, scale };
        auto screen = renderedNow (editor, target);
        EXPECT_TRUE (asBefore (screen, renderedAsBefore (editor, target))) << "scale " << scale;

        if (scale == 2.0f)
            heapAtTwo = heapBytes();

        const int previous = outMeter.frameIndex;
        outMeter.frameIndex = previous + 50;
        recorder->areas.clear();
        outMeter.repaintFrameChange (previous);
        repaintAsked (editor, screen, target, outMeter, recorder->areas);
        EXPECT_TRUE (samePixels (screen, renderedNow (editor, target))) << "the screen after a change of frame at scale " << scale;

        outMeter.frameIndex = 17;
    }

    outMeter.setCachedComponentImage (nullptr);

    // At scale 2 the panel and the two shown frames take four times the pixels (about 4.7 MB
    // more); back at one pixel per pixel they are gone again.
    if (! heapIsCounted())
        GTEST_SKIP() << "the pixels were checked; the heap cannot be measured with this allocator";

    EXPECT_GT (heapAtTwo - heapAtOne, 3.0e6);
    EXPECT_LT (heapBytes() - heapAtOne, 0.3e6);
}

TEST_F (EditorPixels, InAContextThatIsNotAPlainScaleAsPaintedAfresh)
{
    inMeter.frameIndex = 94;
    outMeter.frameIndex = 17;
    renderedNow (editor, { juce::Image::ARGB, {}, 1.5f }); // kept images at a plain scale first

    // x and y scaled differently (a peer stretched by rounding), and a slight rotation: the
    // panel and the frames are painted directly, with the very pixels of the old painting.
    const Target targets[] = {
        { juce::Image::ARGB, {}, 1.0f, juce::AffineTransform::scale (1.5f, 1.25f) },
        { juce::Image::ARGB, {}, 1.0f, juce::AffineTransform::rotation (0.05f).translated (40.0f, 0.0f) },
    };

    for (const auto& target : targets)
        EXPECT_TRUE (samePixels (renderedNow (editor, target), renderedAsBefore (editor, target))) << juce::String (target.transform.mat00) << ", " << juce::String (target.transform.mat01);
}

TEST_F (EditorPixels, TheTimerRepaintsOnlyWhereTheFrameChangedAndTheScreenIsAsAfterAWholeRepaint)
{
    // At one pixel per pixel, where the meters' origins fall inside device pixels, and at 2.
    for (const float scale : { 1.0f, 1.25f, 2.0f })
    {
        // The screen as the window shows it after its first paint.
        const Target target{ juce::Image::ARGB, {}, scale };
        auto screen = renderedNow (editor, target);

        auto* inRecorder = new EditorTest::RepaintRecorder (inMeter);
        auto* outRecorder = new EditorTest::RepaintRecorder (outMeter);
        inMeter.setCachedComponentImage (inRecorder);
        outMeter.setCachedComponentImage (outRecorder);
        inRecorder->areas.clear();
        outRecorder->areas.clear();

        // The needles climb, settle, jump and fall: the repainted rectangles alone bring the
        // screen to what a whole repaint shows at every step.
        const float peaks[] = { 0.2f, 0.5f, 0.5f, 0.9f, 1.0f, 1.0f, 0.1f, 0.0f, 0.0f, 0.3f, 0.0f, 0.0f, 0.0f };
        int repainted = 0;

        for (const float peak : peaks)
        {
            const int inBefore = inMeter.frameIndex, outBefore = outMeter.frameIndex;
            open.processor.inputPeak.store (peak);
            open.processor.outputPeak.store (peak * 0.6f);
            editor.timerCallback();

            EXPECT_EQ (inRecorder->areas.size(), inMeter.frameIndex != inBefore ? 1u : 0u) << "peak " << peak << ", scale " << scale;
            EXPECT_EQ (outRecorder->areas.size(), outMeter.frameIndex != outBefore ? 1u : 0u) << "peak " << peak << ", scale " << scale;

            repainted += repaintAsked (editor, screen, target, inMeter, inRecorder->areas);
            repainted += repaintAsked (editor, screen, target, outMeter, outRecorder->areas);

            EXPECT_TRUE (samePixels (screen, renderedNow (editor, target))) << "at frames " << inMeter.frameIndex << " and " << outMeter.frameIndex << " after " << inBefore << " and " << outBefore << ", scale " << scale;
        }

        // Much less than repainting the whole meters at every change.
        EXPECT_LT (repainted, 2 * (int) std::size (peaks) * inMeter.getWidth() * inMeter.getHeight() / 3) << "scale " << scale;

        inMeter.setCachedComponentImage (nullptr);
        outMeter.setCachedComponentImage (nullptr);
    }
}

TEST_F (EditorPixels, TheTimerKeepsEveryFrameAheadForBothMetersAtOnce)
{
    EXPECT_TRUE (inMeter.prepareKeptFrames (0)) << "a meter that never painted has its frames to come";

    // At 1 the two meters share one set of frames, made four a tick (two for each meter), so
    // 32 ticks make the 126 not shown yet. At 1.25 their origins fall at different places within
    // a device pixel, so each keeps its own, made two a tick: 63 ticks. Back at 1 they share
    // again.
    const struct
    {
        float scale;
        int ticksToAll;
    } runs[] = { { 1.0f, 32 }, { 1.25f, 63 }, { 1.0f, 32 } };

    for (const auto& run : runs)
    {
        const Target target{ juce::Image::ARGB, {}, run.scale };
        inMeter.frameIndex = outMeter.frameIndex = 0;
        renderedNow (editor, target);

        for (int tick = 0; tick < run.ticksToAll - 1; ++tick)
            editor.timerCallback();

        EXPECT_TRUE (inMeter.prepareKeptFrames (0)) << "a tick too early, scale " << run.scale;
        editor.timerCallback();
        EXPECT_FALSE (inMeter.prepareKeptFrames (0)) << "scale " << run.scale;
        EXPECT_FALSE (outMeter.prepareKeptFrames (0)) << "scale " << run.scale;

        for (const int frame : { 3, 77, 127 })
        {
            inMeter.frameIndex = frame;
            outMeter.frameIndex = 127 - frame;
            EXPECT_TRUE (asBefore (renderedNow (editor, target), renderedAsBefore (editor, target))) << "frame " << frame << ", scale " << run.scale;
        }
    }
}
