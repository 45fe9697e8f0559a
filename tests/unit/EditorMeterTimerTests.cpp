// The editor's 30 Hz timer and the meters: the peaks it takes from the processor, the ballistics
// and dB scale that pick a frame, and that a meter is repainted only when its frame changes.
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
/** An open editor whose timer the test drives by hand, one tick at a time, with the peaks the
    audio thread would have published since the previous tick. */
struct EditorMeters : public ::testing::Test
{
    EditorMeters()
    {
        editor.stopTimer();
    }

    void tick (float inputPeak, float outputPeak)
    {
        processor.inputPeak.store (inputPeak);
        processor.outputPeak.store (outputPeak);
        editor.timerCallback();
    }

    /** The input meter's frames over a run of ticks with the same peak at both stages. */
    std::vector<int> inputFrames (float peak, int ticks)
    {
        std::vector<int> frames;

        for (int i = 0; i < ticks; ++i)
        {
            tick (peak, peak);
            frames.push_back (inMeter.frameIndex);
        }

        return frames;
    }

    EditorTest::OpenEditor open;
    BrisvaneEditor& editor = *open.editor;
    BrisvaneProcessor& processor = open.processor;
    VUMeter& inMeter = EditorParts::inMeter (editor);
    VUMeter& outMeter = EditorParts::outMeter (editor);
};
} // namespace

TEST_F (EditorMeters, StartAtRest)
{
    for (const auto* meter : { &inMeter, &outMeter })
    {
        EXPECT_EQ (meter->frameIndex, 0);
        EXPECT_EQ (meter->level, 0.0f);
        EXPECT_TRUE (meter->filmStrip.isValid());
    }

    EXPECT_EQ (inMeter.caption, "IN");
    EXPECT_EQ (outMeter.caption, "OUT");
}

TEST_F (EditorMeters, ClimbToFullScaleInFourTicks)
{
    EXPECT_EQ (inputFrames (1.0f, 5), (std::vector<int>{ 110, 122, 126, 127, 127 }));
}

TEST_F (EditorMeters, SettleOnTheFrameOfASteadyPeak)
{
    const struct
    {
        float peak;
        int frame;
    } cases[] = {
        { 0.5f, 94 },    // -6 dB
        { 0.25f, 61 },   // -12 dB
        { 0.1f, 17 },    // -20 dB
        { 0.0708f, 0 },  // -23 dB, the bottom of the scale
        { 0.05f, 0 },    // below it
        { 0.0f, 0 },     // silence
        { 1.0f, 127 },   // full scale
        { 1.5f, 127 },   // beyond it
        { 1.0e6f, 127 }, // far beyond it
    };

    for (const auto& c : cases)
        EXPECT_EQ (inputFrames (c.peak, 200).back(), c.frame) << "peak " << c.peak;
}

TEST_F (EditorMeters, ShowTheInputPeakOnInAndTheOutputPeakOnOut)
{
    for (int i = 0; i < 200; ++i)
        tick (0.5f, 0.25f);

    EXPECT_EQ (inMeter.frameIndex, 94);
    EXPECT_EQ (outMeter.frameIndex, 61);
}

TEST_F (EditorMeters, FallFromFullScaleToRestInSeventeenTicks)
{
    for (int i = 0; i < 100; ++i)
        tick (1.0f, 1.0f);

    ASSERT_EQ (inMeter.frameIndex, 127);

    std::vector<int> fall;

    for (int i = 0; i < 30 && (fall.empty() || fall.back() != 0); ++i)
    {
        tick (0.0f, 0.0f);
        fall.push_back (inMeter.frameIndex);
    }

    EXPECT_EQ (fall.size(), 17u);
    EXPECT_EQ (fall.back(), 0);
    EXPECT_EQ (outMeter.frameIndex, 0);

    for (size_t i = 1; i < fall.size(); ++i)
        EXPECT_LT (fall[i], fall[i - 1]) << "tick " << i + 1 << ": the release only falls";
}

TEST_F (EditorMeters, RepaintOnlyWhenTheirFrameChanges)
{
    EditorTest::RepaintCounter inRepaints (inMeter), outRepaints (outMeter);

    // Climbing: one repaint for every new frame, none for a frame shown again.
    int frameChanges = 0;

    for (int i = 0; i < 40; ++i)
    {
        const int before = inMeter.frameIndex;
        tick (0.5f, 0.5f);
        frameChanges += inMeter.frameIndex != before ? 1 : 0;
    }

    EXPECT_EQ (inRepaints.get(), frameChanges);
    EXPECT_EQ (outRepaints.get(), frameChanges);

    // A steady level costs no painting at all.
    for (int i = 0; i < 200; ++i)
        tick (0.5f, 0.5f);

    inRepaints.reset();
    outRepaints.reset();

    for (int i = 0; i < 60; ++i)
        tick (0.5f, 0.5f);

    EXPECT_EQ (inRepaints.get(), 0);
    EXPECT_EQ (outRepaints.get(), 0);
}

TEST_F (EditorMeters, StopRepaintingOnceSilenceHasBroughtThemToRest)
{
    for (int i = 0; i < 100; ++i)
        tick (1.0f, 1.0f);

    EditorTest::RepaintCounter inRepaints (inMeter), outRepaints (outMeter);

    for (int i = 0; i < 17; ++i)
        tick (0.0f, 0.0f);

    ASSERT_EQ (inMeter.frameIndex, 0);
    EXPECT_EQ (inRepaints.get(), 17) << "every tick of the fall shows a new frame";

    inRepaints.reset();
    outRepaints.reset();

    for (int i = 0; i < 300; ++i)
        tick (0.0f, 0.0f);

    EXPECT_EQ (inRepaints.get(), 0);
    EXPECT_EQ (outRepaints.get(), 0);
    EXPECT_EQ (inMeter.frameIndex, 0);
}

TEST_F (EditorMeters, TakeThePeaksAndLeaveZeroBehind)
{
    tick (0.8f, 0.6f);

    EXPECT_EQ (processor.inputPeak.load(), 0.0f);
    EXPECT_EQ (processor.outputPeak.load(), 0.0f);
    EXPECT_GT (inMeter.frameIndex, outMeter.frameIndex);

    // With nothing published since, the next tick sees silence and starts the release.
    const int in = inMeter.frameIndex;
    editor.timerCallback();
    EXPECT_LT (inMeter.frameIndex, in);
}

TEST_F (EditorMeters, AReopenedEditorStartsAtRestAndTakesWhatWasPublishedMeanwhile)
{
    for (int i = 0; i < 100; ++i)
        tick (1.0f, 1.0f);

    open.close();

    // The audio thread keeps raising the peaks while no editor takes them.
    processor.inputPeak.store (0.5f);
    processor.outputPeak.store (0.25f);

    open.reopen();
    open.editor->stopTimer();

    auto& reopenedIn = EditorParts::inMeter (*open.editor);
    auto& reopenedOut = EditorParts::outMeter (*open.editor);
    EXPECT_EQ (reopenedIn.frameIndex, 0);
    EXPECT_EQ (reopenedIn.level, 0.0f);

    open.editor->timerCallback();

    EXPECT_EQ (reopenedIn.frameIndex, BrisvaneEditor::meterFrameForLevel (0.35f));
    EXPECT_EQ (reopenedOut.frameIndex, BrisvaneEditor::meterFrameForLevel (0.175f));
    EXPECT_EQ (processor.inputPeak.load(), 0.0f);
}

TEST_F (EditorMeters, TheTimerRunsAtThirtyHertz)
{
    open.reopen();
    EXPECT_TRUE (open.editor->isTimerRunning());
    EXPECT_EQ (open.editor->getTimerInterval(), 33);
}
