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
#include "BinaryData.h"
#include "EditorTestSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>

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
    double wholeSeconds = 0.0, panelSeconds = 0.0, meterSeconds = 0.0;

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
        state.ResumeTiming();
    }

    const auto n = (double) state.iterations();
    state.counters["whole_ms"] = 1000.0 * wholeSeconds / n;
    state.counters["panel_ms"] = 1000.0 * panelSeconds / n;
    state.counters["panel_share"] = panelSeconds / wholeSeconds;
    state.counters["meter_repaint_ms"] = 1000.0 * meterSeconds / n;
    state.counters["meter_share"] = meterSeconds / wholeSeconds;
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
BENCHMARK (EditorTimerTickAtSteadyLevels)->Unit (benchmark::kMicrosecond)->MinTime (0.5);
