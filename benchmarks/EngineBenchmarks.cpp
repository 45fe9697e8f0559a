// The audio engine's cost per stereo frame: processBlock, the chunked chain alone in each of its
// variants (and against its form before the vector tanh and powf, and against its nearest peer),
// the plain chain (engine/Chain.h, the straightforward version), and the floor (the least work
// the chain has to do). Each block of the engine is timed next to the floors on the same audio
// in the same loop, so the ratios hold on a noisy machine.
//
// Counters: ns_per_frame (one stereo frame), pct_core_48k (share of one core for 48 kHz
// stereo), floor_ns_per_frame and ratio_to_floor (the plain floor: one sample at a time),
// split_floor_ns_per_frame and ratio_to_split_floor (the same work with the tanh calls in a
// loop of their own). Moving parameters use the floors with the gain law's pow and sqrt.
#include "Programme.h"
#include "engine/Chain.h"
#include "engine/ChunkedChain.h"
#include "engine/SaturationStages.h"
#include "engine/ScopedFlushToZero.h"
#include "plugin/PluginProcessor.h"
#include "state/ParameterIds.h"

#include <benchmark/benchmark.h>

#if BRISVANE_PEER_BENCHMARK
#include "Lv2Host.h"
#endif

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double secondsBetween (Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double> (b - a).count();
}

//==============================================================================
/** Over a second of music-like stereo (the tests' music programme, tones and noise) at about
    -6 dBFS peaks, made once: the engine's settings keep its soft clipper mostly idle, as on real
    material. */
struct Programme
{
    static constexpr int length = 1 << 16;
    std::vector<float> left, right;

    Programme()
        : left (length)
        , right (length)
    {
        auto music = TestSignal::Programme::music (42u);
        music.fill (left, right);

        for (auto* channel : { &left, &right })
            for (auto& x : *channel)
                x *= 0.7f;
    }

    /** Copies the next block into the buffer, wrapping round. */
    void feed (juce::AudioBuffer<float>& buffer, int& position) const
    {
        const int n = buffer.getNumSamples();

        if (position + n > length)
            position = 0;

        buffer.copyFrom (0, 0, left.data() + position, n);
        buffer.copyFrom (1, 0, right.data() + position, n);
        position += n;
    }
};

const Programme& programme()
{
    static const Programme p;
    return p;
}

// A typical setting (the "Console Warm" preset): the saturator is in the mix.
constexpr float steadyInputDb = 4.0f;
constexpr float steadyDrive = 0.25f;
constexpr float steadyOutputDb = -3.0f;

/** New values for all three sound parameters, different in every block, so every ramp is
    always moving (the input ramp means a pow and a sqrt per frame). */
struct Automation
{
    int block = 0;

    float inputDb() const { return steadyInputDb + 0.1f * (float) (block % 20); }
    float drive() const { return steadyDrive + 0.001f * (float) (block % 50); }
    float outputDb() const { return steadyOutputDb - 0.1f * (float) (block % 30); }
};

void setParameter (BrisvaneProcessor& processor, const char* id, float plainValue)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

//==============================================================================
/** The floor: per stereo frame, the serial recursions of both channels' five biquads and DC
    blocker, one tanhf per channel sample, and (for moving parameters) the one powf and one
    sqrtf of the gain law. Nothing else of the chain, no tricks.

    It comes in two orders. In the plain one every sample goes through the whole chain before
    the next, so each tanh call sits between the filter recursions. In the split one a chunk of
    64 frames goes through the pre-emphasis of both channels, then the tanh calls, then the
    de-emphasis: the same work, but the calls no longer hold the recursions up. */
struct FloorSection
{
    double b0, b1, b2, a1, a2, z1 = 0.0, z2 = 0.0;

    float run (float in) noexcept
    {
        const double x = in;
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return (float) y;
    }
};

FloorSection copyOf (const Biquad& b) { return { b.b0, b.b1, b.b2, b.a1, b.a2 }; }

struct FloorChannel
{
    FloorSection s0, s1, s2, s3, s4;
    double x1 = 0.0, y1 = 0.0;

    explicit FloorChannel (const ToneChannel& t)
        : s0 (copyOf (t.highPass))
        , s1 (copyOf (t.preLowShelf))
        , s2 (copyOf (t.preHighShelf))
        , s3 (copyOf (t.postLowShelf))
        , s4 (copyOf (t.postHighShelf))
    {
    }

    float emphasise (float x, float g, float pre, bool limit) noexcept
    {
        return s2.run (s1.run (s0.run (g * (limit ? Saturation::limitInput (x) : x) * pre)));
    }

    static float saturateAndMix (float s, float d) noexcept
    {
        return std::fma (s, 1.0f - d, (std::tanh (s + 0.15f) - 0.148885f) * d);
    }

    float deEmphasise (float m, double r, float scale) noexcept
    {
        const double u = s4.run (s3.run (m));
        const double y = (u - x1) + r * y1;
        x1 = u;
        y1 = y;
        return (float) y * scale;
    }
};

struct Floor
{
    FloorChannel left, right;
    double r;
    bool gainLaw, limit, split;
    float inputDb = steadyInputDb;

    Floor (const ChainState& designed, bool withGainLaw, bool withLimiter, bool splitOrder)
        : left (designed.tone[0])
        , right (designed.tone[1])
        , r (designed.dcCoefficient)
        , gainLaw (withGainLaw)
        , limit (withLimiter)
        , split (splitOrder)
    {
    }

    void process (juce::AudioBuffer<float>& buffer) noexcept
    {
        ScopedFlushToZero flushToZero;
        float* const io[2] = { buffer.getWritePointer (0), buffer.getWritePointer (1) };
        const int n = buffer.getNumSamples();

        for (int start = 0; start < n; start += 64)
            processChunk (io[0] + start, io[1] + start, std::min (64, n - start));
    }

    void processChunk (float* l, float* rt, int n) noexcept
    {
        const float pre = std::fma (7.0f, steadyDrive, 1.0f);
        float g[64], scale[64];

        for (int i = 0; i < n; ++i)
        {
            g[i] = Saturation::gainFromDb (steadyInputDb);
            scale[i] = 0.5f;

            if (gainLaw)
            {
                // A ramp that moves a little every frame, as the input ramp does.
                inputDb = inputDb < 6.0f ? inputDb + 1.0e-4f : steadyInputDb;
                g[i] = std::pow (10.0f, inputDb * 0.05f);
                scale[i] = 1.0f / std::sqrt (g[i] * pre);
            }
        }

        if (! split)
        {
            for (int i = 0; i < n; ++i)
            {
                l[i] = left.deEmphasise (FloorChannel::saturateAndMix (left.emphasise (l[i], g[i], pre, limit), steadyDrive), r, scale[i]);
                rt[i] = right.deEmphasise (FloorChannel::saturateAndMix (right.emphasise (rt[i], g[i], pre, limit), steadyDrive), r, scale[i]);
            }

            return;
        }

        for (int i = 0; i < n; ++i)
        {
            l[i] = left.emphasise (l[i], g[i], pre, limit);
            rt[i] = right.emphasise (rt[i], g[i], pre, limit);
        }

        for (float* channel : { l, rt })
            for (int i = 0; i < n; ++i)
                channel[i] = FloorChannel::saturateAndMix (channel[i], steadyDrive);

        for (int i = 0; i < n; ++i)
        {
            l[i] = left.deEmphasise (l[i], r, scale[i]);
            rt[i] = right.deEmphasise (rt[i], r, scale[i]);
        }
    }
};

//==============================================================================
/** Times `process` on each block, and both floors on the same block in the same loop. */
template <typename ProcessFn, typename RetargetFn>
void timeAgainstFloor (benchmark::State& state, const ChainState& designed, bool automated, ProcessFn&& process, RetargetFn&& retarget)
{
    const int blockSize = (int) state.range (1);
    juce::AudioBuffer<float> buffer (2, blockSize), floorBuffer (2, blockSize);
    Floor plainFloor (designed, automated, false, false), splitFloor (designed, automated, false, true);
    Automation automation;
    int position = 0;
    double engineSeconds = 0.0, plainSeconds = 0.0, splitSeconds = 0.0;
    long long frames = 0;

    for (auto _ : state)
    {
        if (automated)
        {
            ++automation.block;
            retarget (automation);
        }

        const int blockStart = position;
        programme().feed (buffer, position);
        const auto t0 = Clock::now();
        process (buffer);
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));

        int floorPosition = blockStart;
        programme().feed (floorBuffer, floorPosition);
        const auto t2 = Clock::now();
        plainFloor.process (floorBuffer);
        const auto t3 = Clock::now();
        benchmark::DoNotOptimize (floorBuffer.getReadPointer (0));

        floorPosition = blockStart;
        programme().feed (floorBuffer, floorPosition);
        const auto t4 = Clock::now();
        splitFloor.process (floorBuffer);
        const auto t5 = Clock::now();
        benchmark::DoNotOptimize (floorBuffer.getReadPointer (0));

        engineSeconds += secondsBetween (t0, t1);
        plainSeconds += secondsBetween (t2, t3);
        splitSeconds += secondsBetween (t4, t5);
        frames += blockSize;
        state.SetIterationTime (secondsBetween (t0, t1));
    }

    const double nsPerFrame = engineSeconds * 1.0e9 / (double) frames;
    const double plainNs = plainSeconds * 1.0e9 / (double) frames;
    const double splitNs = splitSeconds * 1.0e9 / (double) frames;
    state.counters["ns_per_frame"] = nsPerFrame;
    state.counters["pct_core_48k"] = nsPerFrame * 48000.0 / 1.0e9 * 100.0;
    state.counters["floor_ns_per_frame"] = plainNs;
    state.counters["ratio_to_floor"] = nsPerFrame / plainNs;
    state.counters["split_floor_ns_per_frame"] = splitNs;
    state.counters["ratio_to_split_floor"] = nsPerFrame / splitNs;
    state.SetItemsProcessed (frames);
}

/** A chain state prepared for the rate with the steady settings, as a prepared processor's. */
ChainState preparedChain (double rate)
{
    ChainState chain;
    chain.prepare (rate, { steadyInputDb, steadyDrive, steadyOutputDb });
    return chain;
}

//==============================================================================
void processBlockBenchmark (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    const bool automated = state.range (2) != 0;

    BrisvaneProcessor processor;
    setParameter (processor, ParameterIds::input, steadyInputDb);
    setParameter (processor, ParameterIds::drive, steadyDrive);
    setParameter (processor, ParameterIds::output, steadyOutputDb);
    processor.prepareToPlay (rate, (int) state.range (1));
    juce::MidiBuffer midi;

    timeAgainstFloor (
        state,
        preparedChain (rate),
        automated,
        [&] (juce::AudioBuffer<float>& b)
        { processor.processBlock (b, midi); },
        [&] (const Automation& a)
        {
            setParameter (processor, ParameterIds::input, a.inputDb());
            setParameter (processor, ParameterIds::drive, a.drive());
            setParameter (processor, ParameterIds::output, a.outputDb());
        });
}

/** The engine's block function as processBlock runs it, inside the denormal scope, without the
    processor round it (parameter atomics, bypass, peak atomics). */
template <typename BlockFn>
void chainBenchmark (benchmark::State& state, BlockFn&& processChain)
{
    const double rate = (double) state.range (0);
    const bool automated = state.range (2) != 0;
    ChainState chain = preparedChain (rate);
    ChainParameters parameters{ steadyInputDb, steadyDrive, steadyOutputDb };

    timeAgainstFloor (
        state,
        preparedChain (rate),
        automated,
        [&] (juce::AudioBuffer<float>& b)
        {
            ScopedFlushToZero flushToZero;
            processChain (chain, parameters, b.getWritePointer (0), b.getWritePointer (1), (size_t) b.getNumSamples());
        },
        [&] (const Automation& a)
        { parameters = { a.inputDb(), a.drive(), a.outputDb() }; });
}

/** The plain chain of engine/Chain.h, one sample at a time: the straightforward version. */
void plainChainBenchmark (benchmark::State& state)
{
    chainBenchmark (state, Chain::process);
}

/** One variant of the chunked chain, called directly. */
void chunkedChainBenchmark (benchmark::State& state, const ChunkedChain::Variant* variant)
{
    if (! variant->isSupported())
    {
        state.SkipWithError ((std::string ("this CPU lacks the instructions of the ") + variant->name + " variant").c_str());
        return;
    }

    chainBenchmark (state, variant->process);
}

/** The chain's serial part alone, the floor under any version of it that keeps its bits: both
    channels' five biquads and DC blocker, in the lanes of a pair of doubles and rounded to
    float between the stages as the chain does, scheduled as the chunked chain runs them: the
    pre-emphasis of each batch of 16 frames in the same loop as the de-emphasis of the batch
    before, and within each the filters on three frames at once, each a frame behind the one
    before it; and nothing else. The order of each recursion's operations is fixed by the output
    bits, so its latency per sample cannot be cut. Compiled for AVX2 and FMA like the "fma"
    variant (nothing here is fused). */
struct RecursionFloor
{
    using Double2 = double __attribute__ ((vector_size (16)));
    using Float2 = float __attribute__ ((vector_size (8)));

    struct Section
    {
        Double2 b0, b1, b2, a1, a2, z1 = {}, z2 = {};

        inline __attribute__ ((always_inline)) Float2 run (Float2 in) noexcept
        {
            const Double2 x = __builtin_convertvector(in, Double2);
            const Double2 y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return __builtin_convertvector(y, Float2);
        }
    };

    static Section pairOf (const Biquad& l, const Biquad& r)
    {
        Section pair;
        pair.b0 = Double2{ l.b0, r.b0 };
        pair.b1 = Double2{ l.b1, r.b1 };
        pair.b2 = Double2{ l.b2, r.b2 };
        pair.a1 = Double2{ l.a1, r.a1 };
        pair.a2 = Double2{ l.a2, r.a2 };
        return pair;
    }

    Section s0, s1, s2, s3, s4;
    Double2 x1 = {}, y1 = {}, r;

    explicit RecursionFloor (const ChainState& c)
        : s0 (pairOf (c.tone[0].highPass, c.tone[1].highPass))
        , s1 (pairOf (c.tone[0].preLowShelf, c.tone[1].preLowShelf))
        , s2 (pairOf (c.tone[0].preHighShelf, c.tone[1].preHighShelf))
        , s3 (pairOf (c.tone[0].postLowShelf, c.tone[1].postLowShelf))
        , s4 (pairOf (c.tone[0].postHighShelf, c.tone[1].postHighShelf))
        , r{ c.dcCoefficient, c.dcCoefficient }
    {
    }

    inline __attribute__ ((always_inline)) Float2 dcBlock (Float2 in) noexcept
    {
        const Double2 u = __builtin_convertvector(in, Double2);
        const Double2 y = (u - x1) + r * y1;
        x1 = u;
        y1 = y;
        return __builtin_convertvector(y, Float2);
    }

    __attribute__ ((noinline, target ("avx2,fma"))) void process (float* left, float* right, size_t numFrames) noexcept
    {
        constexpr size_t batch = 16;
        Float2 s[batch];
        size_t previous = 0, previousCount = 0;

        for (size_t start = 0; start < numFrames + batch; start += batch)
        {
            const size_t count = start < numFrames ? std::min (batch, numFrames - start) : 0;
            Float2 e0{}, e1{}, d0{}, d1{}, emphasised[batch];

            // Pre-emphasis of this batch into emphasised, de-emphasis of the batch before (in
            // s), each filter a frame behind the one before it.
            for (size_t i = 0; i < std::max (count, previousCount) + 2; ++i)
            {
                if (i >= 2 && i - 2 < count)
                    emphasised[i - 2] = s2.run (e1);

                if (i >= 1 && i - 1 < count)
                    e1 = s1.run (e0);

                if (i < count)
                    e0 = s0.run (Float2{ left[start + i], right[start + i] });

                if (i >= 2 && i - 2 < previousCount)
                {
                    const Float2 out = dcBlock (d1);
                    left[previous + i - 2] = out[0];
                    right[previous + i - 2] = out[1];
                }

                if (i >= 1 && i - 1 < previousCount)
                    d1 = s4.run (d0);

                if (i < previousCount)
                    d0 = s3.run (s[i]);
            }

            std::copy (emphasised, emphasised + count, s);
            previous = start;
            previousCount = count;
        }
    }
};

/** One variant of the chunked chain against the chain as it was before its vector tanh and
    powf (the same variant with tanhf and powf from the C library, processWithLibmTanhAndPow)
    and against the copy floor (both channels' samples copied once, the least any block
    function does), all three on the same block in the same loop, and the floor of the chain's
    filter recursions (RecursionFloor). Automated, the same variant at the steady settings runs
    on the same block in the same loop too, for the cost of automation as a ratio. Counters:
    ns_per_frame, previous_ns_per_frame, ratio_to_previous, copy_ns_per_frame, ratio_to_copy,
    recursion_floor_ns_per_frame, ratio_to_recursion_floor; automated also
    steady_ns_per_frame and ratio_to_steady. */
void chainAgainstPreviousBenchmark (benchmark::State& state, const ChunkedChain::Variant* variant)
{
    if (! variant->isSupported())
    {
        state.SkipWithError ((std::string ("this CPU lacks the instructions of the ") + variant->name + " variant").c_str());
        return;
    }

    const double rate = (double) state.range (0);
    const int blockSize = (int) state.range (1);
    const bool automated = state.range (2) != 0;
    ChainState chain = preparedChain (rate), previous = preparedChain (rate), steady = preparedChain (rate);
    const ChainParameters steadyParameters{ steadyInputDb, steadyDrive, steadyOutputDb };
    ChainParameters parameters = steadyParameters;
    juce::AudioBuffer<float> buffer (2, blockSize), previousBuffer (2, blockSize), copyBuffer (2, blockSize);
    RecursionFloor recursions (chain);
    Automation automation;
    int position = 0;
    double seconds = 0.0, previousSeconds = 0.0, copySeconds = 0.0, recursionSeconds = 0.0, steadySeconds = 0.0;
    long long frames = 0;
    ScopedFlushToZero flushToZero;

    for (auto _ : state)
    {
        if (automated)
        {
            ++automation.block;
            parameters = { automation.inputDb(), automation.drive(), automation.outputDb() };
        }

        const int blockStart = position;
        programme().feed (buffer, position);
        int otherPosition = blockStart;
        programme().feed (previousBuffer, otherPosition);

        const auto t0 = Clock::now();
        variant->process (chain, parameters, buffer.getWritePointer (0), buffer.getWritePointer (1), (size_t) blockSize);
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        variant->processWithLibmTanhAndPow (previous, parameters, previousBuffer.getWritePointer (0), previousBuffer.getWritePointer (1), (size_t) blockSize);
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize (previousBuffer.getReadPointer (0));
        copyBuffer.copyFrom (0, 0, previousBuffer, 0, 0, blockSize);
        copyBuffer.copyFrom (1, 0, previousBuffer, 1, 0, blockSize);
        const auto t3 = Clock::now();
        benchmark::DoNotOptimize (copyBuffer.getReadPointer (0));
        recursions.process (copyBuffer.getWritePointer (0), copyBuffer.getWritePointer (1), (size_t) blockSize);
        const auto t4 = Clock::now();
        benchmark::DoNotOptimize (copyBuffer.getReadPointer (0));

        if (automated)
        {
            otherPosition = blockStart;
            programme().feed (previousBuffer, otherPosition);
            const auto t5 = Clock::now();
            variant->process (steady, steadyParameters, previousBuffer.getWritePointer (0), previousBuffer.getWritePointer (1), (size_t) blockSize);
            const auto t6 = Clock::now();
            benchmark::DoNotOptimize (previousBuffer.getReadPointer (0));
            steadySeconds += secondsBetween (t5, t6);
        }

        seconds += secondsBetween (t0, t1);
        previousSeconds += secondsBetween (t1, t2);
        copySeconds += secondsBetween (t2, t3);
        recursionSeconds += secondsBetween (t3, t4);
        frames += blockSize;
        state.SetIterationTime (secondsBetween (t0, t1));
    }

    const double ns = seconds * 1.0e9 / (double) frames;
    const double previousNs = previousSeconds * 1.0e9 / (double) frames;
    const double copyNs = copySeconds * 1.0e9 / (double) frames;
    state.counters["ns_per_frame"] = ns;
    state.counters["pct_core_48k"] = ns * 48000.0 / 1.0e9 * 100.0;
    state.counters["previous_ns_per_frame"] = previousNs;
    state.counters["ratio_to_previous"] = ns / previousNs;
    state.counters["copy_ns_per_frame"] = copyNs;
    state.counters["ratio_to_copy"] = ns / copyNs;
    const double recursionNs = recursionSeconds * 1.0e9 / (double) frames;
    state.counters["recursion_floor_ns_per_frame"] = recursionNs;
    state.counters["ratio_to_recursion_floor"] = ns / recursionNs;

    if (automated)
    {
        const double steadyNs = steadySeconds * 1.0e9 / (double) frames;
        state.counters["steady_ns_per_frame"] = steadyNs;
        state.counters["ratio_to_steady"] = ns / steadyNs;
    }

    state.SetItemsProcessed (frames);
}

#if BRISVANE_PEER_BENCHMARK
/** The chain as the plug-in runs it (the selected variant, steady) against its nearest peer,
    Calf Saturator (Debian's calf-plugins, at its default settings) run through the tests' lilv
    host, and against the recursion floor, all three on the same block in the same loop.
    Skipped where calf-plugins is not installed. Counters: ns_per_frame, peer_ns_per_frame,
    ratio_to_peer, recursion_floor_ns_per_frame, ratio_to_recursion_floor. */
void chainAgainstPeerBenchmark (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    const int blockSize = (int) state.range (1);
    Lv2Host::Plugin peer ("/usr/lib/lv2/calf.lv2", "http://calf.sourceforge.net/plugins/Saturator", rate, (uint32_t) blockSize);

    if (! peer.isLoaded())
    {
        state.SkipWithError (("Calf Saturator did not load (Debian's calf-plugins installs it): " + peer.error()).c_str());
        return;
    }

    ChainState chain = preparedChain (rate);
    const ChainParameters parameters{ steadyInputDb, steadyDrive, steadyOutputDb };
    juce::AudioBuffer<float> buffer (2, blockSize), floorBuffer (2, blockSize);
    std::vector<float> peerLeft ((size_t) blockSize), peerRight ((size_t) blockSize);
    RecursionFloor recursions (chain);
    int position = 0;
    double seconds = 0.0, peerSeconds = 0.0, recursionSeconds = 0.0;
    long long frames = 0;
    ScopedFlushToZero flushToZero;

    for (auto _ : state)
    {
        const int blockStart = position;
        programme().feed (buffer, position);
        int otherPosition = blockStart;
        programme().feed (floorBuffer, otherPosition);
        std::copy_n (floorBuffer.getReadPointer (0), blockSize, peerLeft.begin());
        std::copy_n (floorBuffer.getReadPointer (1), blockSize, peerRight.begin());

        const auto t0 = Clock::now();
        ChunkedChain::process (chain, parameters, buffer.getWritePointer (0), buffer.getWritePointer (1), (size_t) blockSize);
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        peer.process (peerLeft, peerRight, (uint32_t) blockSize);
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize (peerLeft.data());
        recursions.process (floorBuffer.getWritePointer (0), floorBuffer.getWritePointer (1), (size_t) blockSize);
        const auto t3 = Clock::now();
        benchmark::DoNotOptimize (floorBuffer.getReadPointer (0));

        seconds += secondsBetween (t0, t1);
        peerSeconds += secondsBetween (t1, t2);
        recursionSeconds += secondsBetween (t2, t3);
        frames += blockSize;
        state.SetIterationTime (secondsBetween (t0, t1));
    }

    const double ns = seconds * 1.0e9 / (double) frames;
    const double peerNs = peerSeconds * 1.0e9 / (double) frames;
    const double recursionNs = recursionSeconds * 1.0e9 / (double) frames;
    state.counters["ns_per_frame"] = ns;
    state.counters["peer_ns_per_frame"] = peerNs;
    state.counters["ratio_to_peer"] = ns / peerNs;
    state.counters["recursion_floor_ns_per_frame"] = recursionNs;
    state.counters["ratio_to_recursion_floor"] = ns / recursionNs;
    state.SetItemsProcessed (frames);
}
#endif

/** The floors alone: with and without the gain law's pow and sqrt, in either order, and with
    the input limiter added, to show what the limiter costs in a plain loop. */
void floorBenchmark (benchmark::State& state)
{
    const bool gainLaw = state.range (0) != 0;
    const bool limiter = state.range (1) != 0;
    const bool split = state.range (2) != 0;
    constexpr int blockSize = 512;

    Floor floor (preparedChain (48000.0), gainLaw, limiter, split);
    juce::AudioBuffer<float> buffer (2, blockSize);
    int position = 0;
    double seconds = 0.0;
    long long frames = 0;

    for (auto _ : state)
    {
        programme().feed (buffer, position);
        const auto t0 = Clock::now();
        floor.process (buffer);
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        seconds += secondsBetween (t0, t1);
        frames += blockSize;
        state.SetIterationTime (secondsBetween (t0, t1));
    }

    const double nsPerFrame = seconds * 1.0e9 / (double) frames;
    state.counters["ns_per_frame"] = nsPerFrame;
    state.counters["pct_core_48k"] = nsPerFrame * 48000.0 / 1.0e9 * 100.0;
}

/** The three libm calls alone, per call, on arguments like the chain's. */
void libmCallBenchmark (benchmark::State& state)
{
    const int which = (int) state.range (0);
    const auto& p = programme();
    float sum = 0.0f;
    size_t i = 0;

    for (auto _ : state)
    {
        const float x = p.left[i++ & (Programme::length - 1)];

        if (which == 0)
            sum += std::tanh (x * 3.0f + 0.15f);
        else if (which == 1)
            sum += std::pow (10.0f, (4.0f + x) * 0.05f);
        else
            sum += std::sqrt (2.0f + x);

        benchmark::DoNotOptimize (sum);
    }

    state.SetLabel (which == 0 ? "tanhf" : which == 1 ? "powf"
                                                      : "sqrtf");
}

void engineArguments (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "rate", "block", "automated" });

    for (const int automated : { 0, 1 })
        for (const int rate : { 44100, 48000, 96000 })
            for (const int block : { 32, 128, 512 })
                b->Args ({ rate, block, automated });

    b->UseManualTime();
}

/** One benchmark per variant of the chunked chain, under its name, and each variant against
    its previous form at 48 kHz, steady and automated, in blocks of 512. */
bool registerChunkedChainVariants()
{
    for (const auto& variant : ChunkedChain::variants())
        benchmark::RegisterBenchmark ((std::string ("Engine/ChunkedChain/") + variant.name).c_str(), chunkedChainBenchmark, &variant)->Apply (engineArguments);

    for (const auto& variant : ChunkedChain::variants())
        benchmark::RegisterBenchmark ((std::string ("Engine/ChainAgainstPrevious/") + variant.name).c_str(), chainAgainstPreviousBenchmark, &variant)
            ->ArgNames ({ "rate", "block", "automated" })
            ->ArgsProduct ({ { 48000 }, { 512 }, { 0, 1 } })
            ->UseManualTime();

    return true;
}
} // namespace

// Registered in this order, so they run in it: processBlock, the chunked chain's variants, the
// chain against its peer, the plain chain, the floors, the libm calls.
BENCHMARK (processBlockBenchmark)->Name ("Engine/ProcessBlock")->Apply (engineArguments);

namespace
{
const bool chunkedChainVariantsRegistered = registerChunkedChainVariants();
} // namespace

#if BRISVANE_PEER_BENCHMARK
BENCHMARK (chainAgainstPeerBenchmark)->Name ("Engine/ChainAgainstPeer")->ArgNames ({ "rate", "block" })->Args ({ 48000, 512 })->UseManualTime();
#endif

BENCHMARK (plainChainBenchmark)->Name ("Engine/PlainChain")->Apply (engineArguments);
BENCHMARK (floorBenchmark)->Name ("Engine/Floor")->ArgNames ({ "gainlaw", "limiter", "split" })->ArgsProduct ({ { 0, 1 }, { 0, 1 }, { 0, 1 } })->UseManualTime();
BENCHMARK (libmCallBenchmark)->Name ("Engine/LibmCall")->ArgName ("fn")->DenseRange (0, 2);
