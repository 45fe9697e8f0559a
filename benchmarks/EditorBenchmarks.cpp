// The editor's costs on the message thread: opening it (most of which is decoding its five
// images), one paint of the whole editor and of the panel behind the controls, a meter's change of
// frame, both meters moving in a real window, the memory it keeps, and a timer tick while the
// levels are steady. Each figure is paired with a baseline measured in the same loop, so the
// ratios hold on a noisy machine. The paints and the window run at a host's content scale given
// in per cent as the benchmark's argument (/100, /150, /200): the editor painted into a context of
// that scale, as its window paints it when the host scales it.
//
// Counters: open_ms; serial_decode_ms (the five PNGs decoded one after another on one thread) and
// meter_decode_ms (the meter strip alone, the longest single decode: the editor decodes the two
// strips on worker threads beside its other work, so it cannot open faster than this);
// open_to_serial and open_to_meter (open_ms over each); open_paint_ms_1x and open_paint_ms_2x,
// opening the editor and painting it whole for the first time at scale 1 and 2, alternately in one
// loop, and open_paint_2x_to_1x; whole_ms and panel_ms, panel_share, meter_repaint_ms (the
// editor clipped to one meter, what a change of frame costs) and meter_share; tick_ns and floor_ns
// (the ballistics and frame arithmetic alone), ratio_to_floor, and repaints (always 0: a steady
// level must cause no painting; the benchmark fails otherwise).
//
// Beside each of the editor's figures stands the same work painted the way the editor painted
// before it kept the panel and the meter frames as images (tests/helpers/ReferencePainting.h),
// at the same scale, in the same run: old_whole_ms and old_meter_repaint_ms (EditorPaint);
// EditorMeterFrameChange, one meter's change of frame once its frames are kept (change_ms), the
// first time each frame is shown (first_change_ms) and the old way (old_change_ms);
// EditorMetersMovingInAWindow, the message thread's CPU time as a share of one core over one
// second with both meters moving at every tick and over one second with nothing moving, the
// editor in a real window (run it under Xvfb; it is skipped without a display), and over the
// first 2.5 s of the window, while the timer resamples the meter frames ahead; EditorMemory, the
// heap the open editor keeps once it has painted every frame of both meters, and the same editor
// painted the old way, at scales 1, 1.25, 1.5 and 2, and the images kept (the difference) at
// each scale over those at 1.
//
// EditorMetersMovingThroughTheVst3View is the built module as a HiDPI host runs it: loaded
// through JUCE's VST3 hosting, its view given the content scale (IPlugViewContentScaleSupport)
// before it opens in a real window, and audio processed in real time on a second thread, either
// silence (idle), a steady tone (steady) or a tone whose level sweeps the meters' whole range
// (moving). Its figures are the CPU time of every thread but the audio thread, as a share of one
// core.
#include "BinaryData.h"
#include "EditorTestSupport.h"
#include "ReferencePainting.h"
#include "hosting/EditorWindow.h"
#include "hosting/HostedPlugin.h"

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

/** The host's content scale of a benchmark given in per cent as its argument. */
float scaleOf (const benchmark::State& state)
{
    return (float) state.range (0) / 100.0f;
}

bool hasDisplay (benchmark::State& state)
{
    const char* display = std::getenv ("DISPLAY");

    if (display != nullptr && *display != 0)
        return true;

    state.SkipWithError ("needs an X display: run the benchmarks under xvfb-run");
    return false;
}

/** An image of the device pixels a component covers at a scale, painted into as the component's
    window paints it: in a context of that scale, and within a clip when asked. */
struct Canvas
{
    Canvas (const juce::Component& c, float s)
        : scale (s)
        , image (juce::Image::ARGB, juce::roundToInt ((float) c.getWidth() * s), juce::roundToInt ((float) c.getHeight() * s), true)
    {
    }

    template <typename Paint>
    void paint (Paint&& paintIt, juce::Rectangle<int> clip = {})
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));

        if (! clip.isEmpty())
            g.reduceClipRegion (clip);

        paintIt (g);
    }

    template <typename Paint>
    void paint (Paint&& paintIt, const juce::RectangleList<int>& clip)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        g.reduceClipRegion (clip);
        paintIt (g);
    }

    double bytes() const noexcept { return (double) image.getWidth() * image.getHeight() * 4.0; }

    float scale;
    juce::Image image;
};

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
    double openAndPaintSeconds[2] = {};

    // Opened and shown for the first time, as a host opens it: at one device pixel per pixel, and
    // at a content scale of 2, where the first paint makes the kept images four times larger.
    const auto openAndPaint = [&] (float scale)
    {
        const auto start = Clock::now();
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        Canvas canvas (*editor, scale);
        canvas.paint ([&] (juce::Graphics& g)
                      { editor->paintEntireComponent (g, false); });
        EditorTest::closeEditor (processor, editor);
        return secondsSince (start);
    };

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

        // Alternating which goes first, so that neither always follows the other.
        const bool twoFirst = state.iterations() % 2 == 1;
        openAndPaintSeconds[twoFirst ? 1 : 0] += openAndPaint (twoFirst ? 2.0f : 1.0f);
        openAndPaintSeconds[twoFirst ? 0 : 1] += openAndPaint (twoFirst ? 1.0f : 2.0f);
        state.ResumeTiming();
    }

    const auto n = (double) state.iterations();
    state.counters["open_ms"] = 1000.0 * openSeconds / n;
    state.counters["serial_decode_ms"] = 1000.0 * serialSeconds / n;
    state.counters["meter_decode_ms"] = 1000.0 * meterSeconds / n;
    state.counters["open_to_serial"] = openSeconds / serialSeconds;
    state.counters["open_to_meter"] = openSeconds / meterSeconds;
    state.counters["open_paint_ms_1x"] = 1000.0 * openAndPaintSeconds[0] / n;
    state.counters["open_paint_ms_2x"] = 1000.0 * openAndPaintSeconds[1] / n;
    state.counters["open_paint_2x_to_1x"] = openAndPaintSeconds[1] / openAndPaintSeconds[0];
}

void EditorPaint (benchmark::State& state)
{
    EditorTest::OpenEditor open;
    auto& editor = *open.editor;
    editor.stopTimer();

    // What one meter's repaint costs: the editor clipped to the meter, as JUCE paints it.
    const auto meterArea = EditorParts::inMeter (editor).getBounds();

    Canvas canvas (editor, scaleOf (state));
    const auto paintNow = [&] (juce::Graphics& g)
    { editor.paintEntireComponent (g, false); };
    const auto paintAsBefore = [&] (juce::Graphics& g)
    { ReferencePainting::paintEditor (editor, g); };
    double wholeSeconds = 0.0, panelSeconds = 0.0, meterSeconds = 0.0, oldWholeSeconds = 0.0, oldMeterSeconds = 0.0;
    int rounds = 0, oldRounds = 0;

    for (auto _ : state)
    {
        auto start = Clock::now();
        canvas.paint (paintNow);
        wholeSeconds += secondsSince (start);

        state.PauseTiming();
        start = Clock::now();
        canvas.paint ([&] (juce::Graphics& g)
                      { editor.paint (g); });
        panelSeconds += secondsSince (start);

        start = Clock::now();
        canvas.paint (paintNow, meterArea);
        meterSeconds += secondsSince (start);

        // The old way on every fourth round: it costs ten times as much.
        if (++rounds % 4 == 0)
        {
            start = Clock::now();
            canvas.paint (paintAsBefore);
            oldWholeSeconds += secondsSince (start);

            start = Clock::now();
            canvas.paint (paintAsBefore, meterArea);
            oldMeterSeconds += secondsSince (start);
            ++oldRounds;
        }

        state.ResumeTiming();
    }

    const auto n = (double) state.iterations();
    state.counters["whole_ms"] = 1000.0 * wholeSeconds / n;
    state.counters["panel_ms"] = 1000.0 * panelSeconds / n;
    state.counters["panel_share"] = panelSeconds / wholeSeconds;
    state.counters["meter_repaint_ms"] = 1000.0 * meterSeconds / n;
    state.counters["meter_share"] = meterSeconds / wholeSeconds;
    const auto oldN = (double) juce::jmax (1, oldRounds);
    state.counters["old_whole_ms"] = 1000.0 * oldWholeSeconds / oldN;
    state.counters["old_meter_repaint_ms"] = 1000.0 * oldMeterSeconds / oldN;
    state.counters["whole_to_old"] = (wholeSeconds / n) / (oldWholeSeconds / oldN);
}

void EditorMeterFrameChange (benchmark::State& state)
{
    EditorTest::OpenEditor open;
    auto& editor = *open.editor;
    editor.stopTimer();

    auto& meter = EditorParts::inMeter (editor);
    auto* recorder = new EditorTest::RepaintRecorder (meter);
    meter.setCachedComponentImage (recorder);
    Canvas canvas (editor, scaleOf (state));

    // What the window does on a change of frame: the timer asks for a repaint of part or all
    // of the meter, and the editor is painted within it. The old way repainted the whole meter.
    const auto changeFrame = [&] (int frame, bool oldWay)
    {
        const int previous = meter.frameIndex;
        meter.frameIndex = frame;
        recorder->areas.clear();
        meter.repaintFrameChange (previous);

        if (oldWay)
        {
            canvas.paint ([&] (juce::Graphics& g)
                          { ReferencePainting::paintEditor (editor, g); },
                          meter.getBounds());
            return meter.getWidth() * meter.getHeight();
        }

        juce::RectangleList<int> areas;

        for (const auto& area : recorder->areas)
            areas.add (area + meter.getPosition());

        canvas.paint ([&] (juce::Graphics& g)
                      { editor.paintEntireComponent (g, false); },
                      areas);
        return (int) areas.getBounds().getWidth() * areas.getBounds().getHeight();
    };

    // The whole editor once (the panel's image is made there), then every frame for the first
    // time; then the needle sweeps up and down in steps of 8 frames (1.4 dB), as the timer moves
    // it with a lively programme.
    canvas.paint ([&] (juce::Graphics& g)
                  { editor.paintEntireComponent (g, false); });

    constexpr int frames = 128;
    auto start = Clock::now();

    for (int frame = 0; frame < frames; ++frame)
        changeFrame (frame, false);

    const double firstSeconds = secondsSince (start);
    double changeSeconds = 0.0, oldSeconds = 0.0;
    double pixels = 0.0;
    int frame = 0, step = 8, rounds = 0, oldRounds = 0;

    for (auto _ : state)
    {
        if (frame + step < 0 || frame + step >= frames)
            step = -step;

        frame += step;

        start = Clock::now();
        pixels += changeFrame (frame, false);
        changeSeconds += secondsSince (start);

        // The same change painted the old way, on every eighth round (it costs twenty times
        // as much): back a step, then forward again.
        if (++rounds % 8 == 0)
        {
            state.PauseTiming();
            start = Clock::now();
            changeFrame (frame - step, true);
            changeFrame (frame, true);
            oldSeconds += 0.5 * secondsSince (start);
            ++oldRounds;
            state.ResumeTiming();
        }
    }

    meter.setCachedComponentImage (nullptr);

    const auto n = (double) state.iterations();
    state.counters["change_ms"] = 1000.0 * changeSeconds / n;
    state.counters["repainted_pixels"] = pixels / n; // in the editor's own pixels
    state.counters["first_change_ms"] = 1000.0 * firstSeconds / frames;
    state.counters["old_change_ms"] = 1000.0 * oldSeconds / juce::jmax (1, oldRounds);
    state.counters["change_to_old"] = (changeSeconds / n) / (oldSeconds / juce::jmax (1, oldRounds));
}

double threadCpuSeconds()
{
    rusage usage{};
    ::getrusage (RUSAGE_THREAD, &usage);
    return (double) usage.ru_utime.tv_sec + (double) usage.ru_stime.tv_sec
           + 1.0e-6 * (double) (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

double processCpuSeconds()
{
    rusage usage{};
    ::getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_utime.tv_sec + (double) usage.ru_stime.tv_sec
           + 1.0e-6 * (double) (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** A meter level that sweeps from -23 dB to 0 dB and back every two seconds: both meters change
    frame at every tick. */
float sweptPeak (Clock::time_point start)
{
    const auto phase = std::fmod (secondsSince (start), 2.0) / 2.0;
    const auto db = -23.0 + 46.0 * (phase < 0.5 ? phase : 1.0 - phase);
    return (float) std::pow (10.0, db / 20.0);
}

/** The editor with its own 30 Hz timer in a window on the desktop, as a host's plug-in window
    holds it, at a host's content scale (the editor's scale factor, which JUCE's plug-in client
    sets from the host's), and a thread that publishes peaks as the audio thread does: either the
    sweep, or a steady level, which after the first ticks changes nothing. */
struct EditorInAWindow
{
    explicit EditorInAWindow (float scale)
    {
        auto& editor = *open.editor;
        editor.setScaleFactor (scale);
        window.setSize (juce::roundToInt ((float) editor.getWidth() * scale), juce::roundToInt ((float) editor.getHeight() * scale));
        window.addAndMakeVisible (editor);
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
                                      const float peak = moving.load() ? sweptPeak (start) : 0.5f;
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

    /** Both meters steady or moving, from a while later (the meters settle, or start to sweep). */
    void setMoving (bool metersMoving, int settleMilliseconds)
    {
        moving.store (metersMoving);
        pump (settleMilliseconds);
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

    /** The share of a core with both meters steady, and with both moving, each over rounds of
        one second taken in turn, so that whatever else disturbs the machine falls on both. */
    std::pair<double, double> steadyAndMoving (int rounds)
    {
        double steady = 0.0, swept = 0.0;

        for (int i = 0; i < rounds; ++i)
        {
            setMoving (false, 700);
            steady += coreShareOverOneSecond();
            setMoving (true, 300);
            swept += coreShareOverOneSecond();
        }

        return { steady / rounds, swept / rounds };
    }

    EditorTest::OpenEditor open;
    juce::Component window;
    std::atomic<bool> moving{ false }, stop{ false };
    std::thread feeder;
};

/** Makes the editor paint nothing at all wherever its window repaints it (JUCE hands the
    painting of a component with a cached image to that image), while its meters go on asking
    for the same repaints: what is left is JUCE's own cost of them, the floor under any painting
    (the window's image cleared where it is repainted, a graphics context made for each pass,
    the pixels sent to the X server). Installed for the object's lifetime. */
class NothingPainted
{
public:
    explicit NothingPainted (juce::Component& c)
        : component (c)
    {
        component.setCachedComponentImage (new Nothing());
    }

    ~NothingPainted() { component.setCachedComponentImage (nullptr); }

private:
    struct Nothing final : public juce::CachedComponentImage
    {
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { return true; }
        bool invalidate (const juce::Rectangle<int>&) override { return true; }
        void releaseResources() override {}
    };

    juce::Component& component;
};

void EditorMetersMovingInAWindow (benchmark::State& state)
{
    if (! hasDisplay (state))
        return;

    double opening = 0.0, idle = 0.0, moving = 0.0, floorIdle = 0.0, floorMoving = 0.0, oldIdle = 0.0, oldMoving = 0.0;
    int frameChanges = 0;

    for (auto _ : state)
    {
        EditorInAWindow shown (scaleOf (state));
        auto& inMeter = EditorParts::inMeter (*shown.open.editor);
        auto& outMeter = EditorParts::outMeter (*shown.open.editor);

        // The first paints and the timer's resampling of every meter frame ahead (64 ticks).
        opening = shown.coreShareOverOneSecond (2500);

        std::tie (idle, moving) = shown.steadyAndMoving (3);

        {
            // The meters are still moving: how often they change frame.
            EditorTest::RepaintCounter inRepaints (inMeter), outRepaints (outMeter);
            pump (1000);
            frameChanges = inRepaints.get() + outRepaints.get();
        }

        {
            NothingPainted floor (*shown.open.editor);
            std::tie (floorIdle, floorMoving) = shown.steadyAndMoving (2);
        }

        ReferencePainting::OldWayPainter oldWay (*shown.open.editor);
        std::tie (oldIdle, oldMoving) = shown.steadyAndMoving (1);
    }

    state.counters["first_2.5s_pct"] = 100.0 * opening;
    state.counters["idle_pct"] = 100.0 * idle;
    state.counters["moving_pct"] = 100.0 * moving;
    state.counters["above_idle_pct"] = 100.0 * (moving - idle);
    state.counters["floor_above_idle_pct"] = 100.0 * (floorMoving - floorIdle);
    state.counters["above_floor_pct"] = 100.0 * ((moving - idle) - (floorMoving - floorIdle));
    state.counters["old_idle_pct"] = 100.0 * oldIdle;
    state.counters["old_moving_pct"] = 100.0 * oldMoving;
    state.counters["old_above_idle_pct"] = 100.0 * (oldMoving - oldIdle);
    state.counters["frame_changes_per_s"] = frameChanges; // both meters together; 60 at most
}

/** The built module loaded as a DAW on JUCE loads it, its editor opened at a content scale in a
    window of its own, and a host's audio thread calling processBlock in real time (blocks of 512
    at 48 kHz) with a 1 kHz tone: silent, steady at -6 dB, or swept over the meters' range. */
struct HostedEditorInAWindow
{
    enum class Signal
    {
        silence,
        steady,
        sweep
    };

    explicit HostedEditorInAWindow (float scale)
    {
        if (! plugin.isLoaded())
            return;

        auto& instance = plugin.getInstance();
        instance.prepareToPlay (sampleRate, blockSize);
        editor.reset (instance.createEditorIfNeeded());

        if (editor == nullptr)
            return;

        // JUCE's hosting hands the editor's scale factor to the view's content scale
        // (IPlugViewContentScaleSupport::setContentScaleFactor), as a HiDPI host sets it.
        editor->setScaleFactor (scale);
        window = std::make_unique<Hosting::EditorWindow> (*editor);
        window->waitUntilShowing();
        audio = std::thread ([this]
                             { run(); });
    }

    ~HostedEditorInAWindow()
    {
        stop.store (true);

        if (audio.joinable())
            audio.join();

        window.reset();
        editor.reset();
    }

    bool isOpen() const noexcept { return window != nullptr; }

    void play (Signal s, int settleMilliseconds)
    {
        signal.store (s);
        pump (settleMilliseconds);
    }

    /** The CPU time of every thread but the audio thread over a stretch of the host's message
        loop, as a share of one core: the host's message thread runs the module's editor (its
        timer, its paints), and any other thread the module starts counts too. */
    double uiShare (int milliseconds = 1000)
    {
        const auto processBefore = processCpuSeconds(), audioBefore = audioCpu.load();
        const auto start = Clock::now();
        pump (milliseconds);
        return ((processCpuSeconds() - processBefore) - (audioCpu.load() - audioBefore)) / secondsSince (start);
    }

    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        auto& instance = plugin.getInstance();
        const auto start = Clock::now();
        const auto blockTime = std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (blockSize / sampleRate));
        auto next = start;
        double phase = 0.0;

        while (! stop.load())
        {
            const auto s = signal.load();
            const float level = s == Signal::silence ? 0.0f : (s == Signal::steady ? 0.5f : sweptPeak (start));

            for (int i = 0; i < blockSize; ++i)
            {
                const auto sample = level * (float) std::sin (phase);
                phase = std::fmod (phase + juce::MathConstants<double>::twoPi * 1000.0 / sampleRate, juce::MathConstants<double>::twoPi);
                buffer.setSample (0, i, sample);
                buffer.setSample (1, i, sample);
            }

            instance.processBlock (buffer, midi);
            audioCpu.store (threadCpuSeconds());

            next += blockTime;
            std::this_thread::sleep_until (next);
        }
    }

    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;

    Hosting::HostedPlugin plugin{ juce::File (BRISVANE_VST3_BUNDLE_PATH) };
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<Hosting::EditorWindow> window;
    std::atomic<Signal> signal{ Signal::silence };
    std::atomic<bool> stop{ false };
    std::atomic<double> audioCpu{ 0.0 };
    std::thread audio;
};

void EditorMetersMovingThroughTheVst3View (benchmark::State& state)
{
    if (! hasDisplay (state))
        return;

    double opening = 0.0, idle = 0.0, steady = 0.0, moving = 0.0;
    int width = 0;

    for (auto _ : state)
    {
        HostedEditorInAWindow shown (scaleOf (state));

        if (! shown.isOpen())
        {
            state.SkipWithError ("the built module did not load, or opened no editor");
            return;
        }

        opening = shown.uiShare (2500);
        width = shown.window->getWidth();

        shown.play (HostedEditorInAWindow::Signal::silence, 1000);
        idle = shown.uiShare();

        // Steady and moving in turn, three seconds of each, so that whatever else disturbs the
        // machine falls on both.
        constexpr int rounds = 3;
        steady = moving = 0.0;

        for (int i = 0; i < rounds; ++i)
        {
            shown.play (HostedEditorInAWindow::Signal::steady, 700);
            steady += shown.uiShare() / rounds;
            shown.play (HostedEditorInAWindow::Signal::sweep, 300);
            moving += shown.uiShare() / rounds;
        }
    }

    state.counters["window_width"] = width;
    state.counters["first_2.5s_pct"] = 100.0 * opening;
    state.counters["idle_pct"] = 100.0 * idle;
    state.counters["steady_pct"] = 100.0 * steady;
    state.counters["moving_pct"] = 100.0 * moving;
    state.counters["above_steady_pct"] = 100.0 * (moving - steady);
}

double heapBytes()
{
    const auto info = ::mallinfo2();
    return (double) info.uordblks + (double) info.hblkhd;
}

/** The heap an open editor keeps once it has painted everything at a scale: the whole editor,
    then every frame of both meters; the images painted into are left out of the count. */
double heapKeptAt (float scale, bool oldWay)
{
    // The old way paints from the stock images the test helpers decode once for the program:
    // they are decoded before the count starts, being no part of what an editor keeps.
    EditorTest::stockPlate();
    EditorTest::stockWordmark();

    BrisvaneProcessor processor;
    const auto before = heapBytes();
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    auto& e = *dynamic_cast<BrisvaneEditor*> (editor.get());
    e.stopTimer();

    Canvas canvas (e, scale);

    for (int frame = -1; frame < 128; ++frame)
    {
        for (auto* meter : { &EditorParts::inMeter (e), &EditorParts::outMeter (e) })
            meter->frameIndex = juce::jmax (0, frame);

        canvas.paint ([&] (juce::Graphics& g)
                      {
                          if (oldWay)
                              ReferencePainting::paintEditor (e, g);
                          else
                              e.paintEntireComponent (g, false); });
    }

    const auto kept = heapBytes() - before - canvas.bytes();
    EditorTest::closeEditor (processor, editor);
    return kept;
}

void EditorMemory (benchmark::State& state)
{
    // At 1.25 the two meters' origins fall at different places within a device pixel, so each
    // keeps frames of its own; at the other scales they share one set.
    constexpr float scales[] = { 1.0f, 1.25f, 1.5f, 2.0f };
    double kept[std::size (scales)] = {}, oldKept[std::size (scales)] = {};

    for (auto _ : state)
    {
        for (size_t i = 0; i < std::size (scales); ++i)
        {
            kept[i] = heapKeptAt (scales[i], false);
            oldKept[i] = heapKeptAt (scales[i], true);
        }
    }

    state.counters["kept_mb"] = kept[0] / 1.0e6;
    state.counters["old_kept_mb"] = oldKept[0] / 1.0e6;
    state.counters["kept_to_old"] = kept[0] / oldKept[0];

    // The images kept for the panel and the meter frames: what the editor keeps beyond the old
    // way, at each scale, and that over the figure at 1.
    for (size_t i = 0; i < std::size (scales); ++i)
    {
        const auto name = juce::String (scales[i]).toStdString();
        state.counters["images_mb_at_" + name] = (kept[i] - oldKept[i]) / 1.0e6;

        if (i > 0)
            state.counters["images_at_" + name + "_to_1"] = (kept[i] - oldKept[i]) / (kept[0] - oldKept[0]);
    }
}

void EditorTimerTickAtSteadyLevels (benchmark::State& state)
{
    EditorTest::OpenEditor open;
    auto& editor = *open.editor;
    auto& processor = open.processor;
    editor.stopTimer();

    auto& inMeter = EditorParts::inMeter (editor);
    auto& outMeter = EditorParts::outMeter (editor);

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
BENCHMARK (EditorPaint)->Unit (benchmark::kMillisecond)->MinTime (1.0)->Arg (100)->Arg (150)->Arg (200);
BENCHMARK (EditorMeterFrameChange)->Unit (benchmark::kMillisecond)->MinTime (1.0)->Arg (100)->Arg (150)->Arg (200);
BENCHMARK (EditorMetersMovingInAWindow)->Unit (benchmark::kMillisecond)->Iterations (1)->Arg (100)->Arg (150)->Arg (200);
BENCHMARK (EditorMetersMovingThroughTheVst3View)->Unit (benchmark::kMillisecond)->Iterations (1)->Arg (100)->Arg (150)->Arg (200);
BENCHMARK (EditorMemory)->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK (EditorTimerTickAtSteadyLevels)->Unit (benchmark::kMicrosecond)->MinTime (0.5);
