// The editor's costs on the message thread: opening it (most of which is decoding its five
// images), one paint of the whole editor and of the panel behind the controls, and a timer tick
// while the levels are steady. Each figure is paired with a baseline measured in the same loop,
// so the ratios hold on a noisy machine.
//
// Counters: open_ms; serial_decode_ms (the five PNGs decoded one after another on one thread) and
// meter_decode_ms (the meter strip alone, the longest single decode: the editor decodes the two
// strips on worker threads beside its other work, so it cannot open faster than this);
// open_to_serial and open_to_meter (open_ms over each); whole_ms and panel_ms, panel_share,
// meter_repaint_ms (the editor clipped to one meter, what a change of frame costs) and
// meter_share; tick_ns and floor_ns (the ballistics and frame arithmetic alone), ratio_to_floor,
// and repaints (always 0: a steady level must cause no painting; the benchmark fails otherwise).
//
// Beside each of the editor's figures stands the same work painted the way the editor painted
// before it kept the panel and the meter frames as images (tests/helpers/ReferencePainting.h),
// in the same run: old_whole_ms and old_meter_repaint_ms (EditorPaint); EditorMeterFrameChange,
// one meter's change of frame once its frames are kept (change_ms), the first time each frame
// is shown (first_change_ms) and the old way (old_change_ms); EditorMetersMovingInAWindow, the
// message thread's CPU time as a share of one core over one second with both meters moving at
// every tick and over one second with nothing moving, the editor in a real window (run it under
// Xvfb; it is skipped without a display), and over the first 2.5 s of the window, while the
// timer resamples the meter frames ahead; EditorMemory, the heap the open editor keeps once it
// has painted every frame of both meters, and the same editor painted the old way.
#include "BinaryData.h"
#include "EditorTestSupport.h"
#include "ReferencePainting.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <malloc.h>
#include <sys/resource.h>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

/** What the editor decodes when it opens, decoded the same way but one after another. */
int decodeTheFiveImages()
{
    const std::pair<const char*, int> resources[] = {
        { BinaryData::panel_metal_png, BinaryData::panel_metal_pngSize },
        { BinaryData::knob_strip_png, BinaryData::knob_strip_pngSize },
        { BinaryData::vu_meter_png, BinaryData::vu_meter_pngSize },
        { BinaryData::logo_tovarin_png, BinaryData::logo_tovarin_pngSize },
        { BinaryData::logo_tvj_png, BinaryData::logo_tvj_pngSize },
    };

    int pixels = 0;

    for (const auto& [data, size] : resources)
    {
        const auto image = juce::ImageFileFormat::loadFrom (data, (size_t) size);
        pixels += image.getWidth() * image.getHeight();
    }

    return pixels;
}

int decodeTheMeterStrip()
{
    const auto image = juce::ImageFileFormat::loadFrom (BinaryData::vu_meter_png, (size_t) BinaryData::vu_meter_pngSize);
    return image.getWidth() * image.getHeight();
}

void EditorOpen (benchmark::State& state)
{
    BrisvaneProcessor processor;
    double openSeconds = 0.0, serialSeconds = 0.0, meterSeconds = 0.0;

    for (auto _ : state)
    {
        auto start = Clock::now();
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
            benchmark::DoNotOptimize (editor.get());
            EditorTest::closeEditor (processor, editor);
        }
        openSeconds += secondsSince (start);

        state.PauseTiming();
        start = Clock::now();
        benchmark::DoNotOptimize (decodeTheFiveImages());
        serialSeconds += secondsSince (start);
        start = Clock::now();
        benchmark::DoNotOptimize (decodeTheMeterStrip());
        meterSeconds += secondsSince (start);
        state.ResumeTiming();
    }

    const auto n = (double) state.iterations();
    state.counters["open_ms"] = 1000.0 * openSeconds / n;
    state.counters["serial_decode_ms"] = 1000.0 * serialSeconds / n;
    state.counters["meter_decode_ms"] = 1000.0 * meterSeconds / n;
    state.counters["open_to_serial"] = openSeconds / serialSeconds;
    state.counters["open_to_meter"] = openSeconds / meterSeconds;
}

void EditorPaint (benchmark::State& state)
{
    EditorTest::OpenEditor open;
    auto& editor = *open.editor;
    editor.stopTimer();

    // What one meter's repaint costs: the editor clipped to the meter, as JUCE paints it.
    const auto meterArea = BrisvaneEditorProbe::inMeter (editor).getBounds();

    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    double wholeSeconds = 0.0, panelSeconds = 0.0, meterSeconds = 0.0, oldWholeSeconds = 0.0, oldMeterSeconds = 0.0;

    for (auto _ : state)
    {
        auto start = Clock::now();
        {
            juce::Graphics g (image);
            editor.paintEntireComponent (g, false);
        }
        wholeSeconds += secondsSince (start);

        state.PauseTiming();
        start = Clock::now();
        {
            juce::Graphics g (image);
            editor.paint (g);
        }
        panelSeconds += secondsSince (start);

        start = Clock::now();
        {
            juce::Graphics g (image);
            g.reduceClipRegion (meterArea);
            editor.paintEntireComponent (g, false);
        }
        meterSeconds += secondsSince (start);

        start = Clock::now();
        {
            juce::Graphics g (image);
            ReferencePainting::paintEditor (editor, g);
        }
        oldWholeSeconds += secondsSince (start);

        start = Clock::now();
        {
            juce::Graphics g (image);
            g.reduceClipRegion (meterArea);
            ReferencePainting::paintEditor (editor, g);
        }
        oldMeterSeconds += secondsSince (start);
        state.ResumeTiming();
    }

    const auto n = (double) state.iterations();
    state.counters["whole_ms"] = 1000.0 * wholeSeconds / n;
    state.counters["panel_ms"] = 1000.0 * panelSeconds / n;
    state.counters["panel_share"] = panelSeconds / wholeSeconds;
    state.counters["meter_repaint_ms"] = 1000.0 * meterSeconds / n;
    state.counters["meter_share"] = meterSeconds / wholeSeconds;
    state.counters["old_whole_ms"] = 1000.0 * oldWholeSeconds / n;
    state.counters["old_meter_repaint_ms"] = 1000.0 * oldMeterSeconds / n;
    state.counters["whole_to_old"] = wholeSeconds / oldWholeSeconds;
}

void EditorMeterFrameChange (benchmark::State& state)
{
    EditorTest::OpenEditor open;
    auto& editor = *open.editor;
    editor.stopTimer();

    auto& meter = BrisvaneEditorProbe::inMeter (editor);
    auto* recorder = new EditorTest::RepaintRecorder (meter);
    meter.setCachedComponentImage (recorder);
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);

    // What the window does on a change of frame: the timer asks for a repaint of part or all
    // of the meter, and the editor is painted within it. The old way repainted the whole meter.
    const auto changeFrame = [&] (int frame, bool oldWay)
    {
        const int previous = meter.frameIndex;
        meter.frameIndex = frame;
        recorder->areas.clear();
        meter.repaintFrameChange (previous);

        juce::Graphics g (image);

        if (oldWay)
        {
            g.reduceClipRegion (meter.getBounds());
            ReferencePainting::paintEditor (editor, g);
            return meter.getWidth() * meter.getHeight();
        }

        juce::RectangleList<int> areas;

        for (const auto& area : recorder->areas)
            areas.add (area + meter.getPosition());

        g.reduceClipRegion (areas);
        editor.paintEntireComponent (g, false);
        return (int) areas.getBounds().getWidth() * areas.getBounds().getHeight();
    };

    // The whole editor once (the panel's image is made there), then every frame for the first
    // time; then the needle sweeps up and down in steps of 8 frames (1.4 dB), as the timer moves
    // it with a lively programme.
    {
        juce::Graphics g (image);
        editor.paintEntireComponent (g, false);
    }

    constexpr int frames = 128;
    auto start = Clock::now();

    for (int frame = 0; frame < frames; ++frame)
        changeFrame (frame, false);

    const double firstSeconds = secondsSince (start);
    double changeSeconds = 0.0, oldSeconds = 0.0;
    double pixels = 0.0;
    int frame = 0, step = 8;

    for (auto _ : state)
    {
        if (frame + step < 0 || frame + step >= frames)
            step = -step;

        frame += step;

        start = Clock::now();
        pixels += changeFrame (frame, false);
        changeSeconds += secondsSince (start);

        // The same change painted the old way: back a step, then forward again.
        state.PauseTiming();
        start = Clock::now();
        changeFrame (frame - step, true);
        changeFrame (frame, true);
        oldSeconds += 0.5 * secondsSince (start);
        state.ResumeTiming();
    }

    meter.setCachedComponentImage (nullptr);

    const auto n = (double) state.iterations();
    state.counters["change_ms"] = 1000.0 * changeSeconds / n;
    state.counters["repainted_pixels"] = pixels / n;
    state.counters["first_change_ms"] = 1000.0 * firstSeconds / frames;
    state.counters["old_change_ms"] = 1000.0 * oldSeconds / n;
    state.counters["change_to_old"] = changeSeconds / oldSeconds;
}

double threadCpuSeconds()
{
    rusage usage{};
    ::getrusage (RUSAGE_THREAD, &usage);
    return (double) usage.ru_utime.tv_sec + (double) usage.ru_stime.tv_sec
           + 1.0e-6 * (double) (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

/** The editor with its own 30 Hz timer in a window on the desktop, as a host's plug-in window
    holds it, and a thread that publishes peaks as the audio thread does: either a sweep from
    -23 dB to 0 dB and back every two seconds, which changes both meters' frames at every tick,
    or a steady level, which after the first ticks changes nothing. */
struct EditorInAWindow
{
    EditorInAWindow()
    {
        window.setSize (open.editor->getWidth(), open.editor->getHeight());
        window.addAndMakeVisible (*open.editor);
        window.setTopLeftPosition (40, 40);
        window.addToDesktop (0);
        window.setVisible (true);
        for (int i = 0; i < 100 && ! (window.isShowing() && window.getPeer() != nullptr); ++i)
            pump (50);

        feeder = std::thread ([this]
                              {
                                  const auto start = Clock::now();

                                  while (! stop.load())
                                  {
                                      float peak = 0.5f;

                                      if (moving.load())
                                      {
                                          const auto phase = std::fmod (secondsSince (start), 2.0) / 2.0;
                                          const auto db = -23.0 + 46.0 * (phase < 0.5 ? phase : 1.0 - phase);
                                          peak = (float) std::pow (10.0, db / 20.0);
                                      }

                                      open.processor.inputPeak.store (peak);
                                      open.processor.outputPeak.store (peak * 0.7f);
                                      std::this_thread::sleep_for (std::chrono::milliseconds (2));
                                  } });
    }

    ~EditorInAWindow()
    {
        stop.store (true);
        feeder.join();
        window.removeFromDesktop();
        window.removeChildComponent (open.editor.get());
    }

    static void pump (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

    /** Both meters steady or moving: the meters settle, or sweep through every frame, first. */
    void setMoving (bool metersMoving)
    {
        moving.store (metersMoving);
        pump (metersMoving ? 2500 : 1000);
    }

    /** The message thread's CPU time over a stretch of the message loop (one second unless
        told), as a share of one core. */
    double coreShareOverOneSecond (int milliseconds = 1000)
    {
        const auto cpuBefore = threadCpuSeconds();
        const auto start = Clock::now();
        pump (milliseconds);
        return (threadCpuSeconds() - cpuBefore) / secondsSince (start);
    }

    EditorTest::OpenEditor open;
    juce::Component window;
    std::atomic<bool> moving{ false }, stop{ false };
    std::thread feeder;
};

void EditorMetersMovingInAWindow (benchmark::State& state)
{
    const char* display = std::getenv ("DISPLAY");

    if (display == nullptr || *display == 0)
    {
        state.SkipWithError ("needs an X display: run the benchmarks under xvfb-run");
        return;
    }

    double opening = 0.0, idle = 0.0, moving = 0.0, oldIdle = 0.0, oldMoving = 0.0;
    int frameChanges = 0;

    for (auto _ : state)
    {
        EditorInAWindow shown;
        auto& inMeter = BrisvaneEditorProbe::inMeter (*shown.open.editor);
        auto& outMeter = BrisvaneEditorProbe::outMeter (*shown.open.editor);

        // The first paints and the timer's resampling of every meter frame ahead (64 ticks).
        opening = shown.coreShareOverOneSecond (2500);

        shown.setMoving (false);
        idle = shown.coreShareOverOneSecond();
        shown.setMoving (true);
        {
            EditorTest::RepaintCounter inRepaints (inMeter), outRepaints (outMeter);
            moving = shown.coreShareOverOneSecond();
            frameChanges = inRepaints.get() + outRepaints.get();
        }

        ReferencePainting::OldWayPainter oldWay (*shown.open.editor);
        shown.setMoving (false);
        oldIdle = shown.coreShareOverOneSecond();
        shown.setMoving (true);
        oldMoving = shown.coreShareOverOneSecond();
    }

    state.counters["first_2.5s_pct"] = 100.0 * opening;
    state.counters["idle_pct"] = 100.0 * idle;
    state.counters["moving_pct"] = 100.0 * moving;
    state.counters["above_idle_pct"] = 100.0 * (moving - idle);
    state.counters["old_idle_pct"] = 100.0 * oldIdle;
    state.counters["old_moving_pct"] = 100.0 * oldMoving;
    state.counters["old_above_idle_pct"] = 100.0 * (oldMoving - oldIdle);
    state.counters["frame_changes_per_s"] = frameChanges; // both meters together; 60 at most
}

double heapBytes()
{
    const auto info = ::mallinfo2();
    return (double) info.uordblks + (double) info.hblkhd;
}

void EditorMemory (benchmark::State& state)
{
    double kept = 0.0, oldKept = 0.0;

    for (auto _ : state)
    {
        for (const bool oldWay : { false, true })
        {
            BrisvaneProcessor processor;
            const auto before = heapBytes();
            std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
            auto& e = *dynamic_cast<BrisvaneEditor*> (editor.get());
            e.stopTimer();

            // The image painted into is not the editor's: it is left out of the count.
            juce::Image image (juce::Image::ARGB, e.getWidth(), e.getHeight(), true);
            const double imageBytes = (double) image.getWidth() * image.getHeight() * 4.0;

            // The whole editor, then every frame of both meters.
            for (int frame = -1; frame < 128; ++frame)
            {
                for (auto* meter : { &BrisvaneEditorProbe::inMeter (e), &BrisvaneEditorProbe::outMeter (e) })
                    meter->frameIndex = juce::jmax (0, frame);

                juce::Graphics g (image);

                if (oldWay)
                    ReferencePainting::paintEditor (e, g);
                else
                    e.paintEntireComponent (g, false);
            }

            (oldWay ? oldKept : kept) = heapBytes() - before - imageBytes;
            EditorTest::closeEditor (processor, editor);
        }
    }

    state.counters["kept_mb"] = kept / 1.0e6;
    state.counters["old_kept_mb"] = oldKept / 1.0e6;
    state.counters["kept_to_old"] = kept / oldKept;
}

void EditorTimerTickAtSteadyLevels (benchmark::State& state)
{
    EditorTest::OpenEditor open;
    auto& editor = *open.editor;
    auto& processor = open.processor;
    editor.stopTimer();

    auto& inMeter = BrisvaneEditorProbe::inMeter (editor);
    auto& outMeter = BrisvaneEditorProbe::outMeter (editor);

    // Settle both meters on a steady programme (-6 dB in, -12 dB out).
    constexpr float inPeak = 0.5f, outPeak = 0.25f;

    for (int i = 0; i < 300; ++i)
    {
        processor.inputPeak.store (inPeak);
        processor.outputPeak.store (outPeak);
        editor.timerCallback();
    }

    const int inFrame = inMeter.frameIndex, outFrame = outMeter.frameIndex;
    EditorTest::RepaintCounter inRepaints (inMeter), outRepaints (outMeter);

    constexpr int ticksPerRound = 1000;
    double tickSeconds = 0.0, floorSeconds = 0.0;
    float floorIn = inMeter.level, floorOut = outMeter.level;
    int floorFrames = 0;

    for (auto _ : state)
    {
        auto start = Clock::now();

        for (int i = 0; i < ticksPerRound; ++i)
        {
            processor.inputPeak.store (inPeak, std::memory_order_relaxed);
            processor.outputPeak.store (outPeak, std::memory_order_relaxed);
            editor.timerCallback();
        }

        tickSeconds += secondsSince (start);

        // The floor: the same ballistics and frame arithmetic on plain floats.
        state.PauseTiming();
        start = Clock::now();

        for (int i = 0; i < ticksPerRound; ++i)
        {
            floorIn = BrisvaneEditor::meterBallistics (floorIn, inPeak);
            floorOut = BrisvaneEditor::meterBallistics (floorOut, outPeak);
            floorFrames += BrisvaneEditor::meterFrameForLevel (floorIn) + BrisvaneEditor::meterFrameForLevel (floorOut);
            benchmark::DoNotOptimize (floorFrames);
        }

        floorSeconds += secondsSince (start);
        state.ResumeTiming();
    }

    if (inMeter.frameIndex != inFrame || outMeter.frameIndex != outFrame || inRepaints.get() != 0 || outRepaints.get() != 0)
        state.SkipWithError ("a steady level changed a meter's frame or repainted it");

    const auto ticks = (double) state.iterations() * ticksPerRound;
    state.counters["tick_ns"] = 1.0e9 * tickSeconds / ticks;
    state.counters["floor_ns"] = 1.0e9 * floorSeconds / ticks;
    state.counters["ratio_to_floor"] = tickSeconds / floorSeconds;
    state.counters["repaints"] = inRepaints.get() + outRepaints.get();
}
} // namespace

BENCHMARK (EditorOpen)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (EditorPaint)->Unit (benchmark::kMillisecond)->MinTime (1.0);
BENCHMARK (EditorMeterFrameChange)->Unit (benchmark::kMillisecond)->MinTime (1.0);
BENCHMARK (EditorMetersMovingInAWindow)->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK (EditorMemory)->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK (EditorTimerTickAtSteadyLevels)->Unit (benchmark::kMicrosecond)->MinTime (0.5);
