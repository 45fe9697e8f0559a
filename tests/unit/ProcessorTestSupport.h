// What the processor tests share: setting parameters the way a host does, test audio, and a
// processor running side by side with the plain chain (engine/Chain.h) on a ChainState of its
// own. The processor shows nothing of its signal path's state; what the tests know of it they
// know from its output, which the state shapes whole: a probe (see probeDifference) through two
// of them gives the same bits only when their filters, DC poles and ramps agree.
#pragma once

#include "Programme.h"
#include "engine/Chain.h"
#include "engine/SaturationStages.h"
#include "engine/ScopedFlushToZero.h"
#include "plugin/PluginProcessor.h"
#include "state/ParameterIds.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace ProcessorTest
{
using TestSignal::Programme;

/** Sets a parameter by its plain value, as the host or an attachment would. */
inline void setParameter (BrisvaneProcessor& processor, const juce::String& id, float plainValue)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

/** The value the audio thread will read: plain, snapped to the parameter's interval. */
inline float plainValue (const BrisvaneProcessor& processor, const juce::String& id)
{
    return processor.apvts.getRawParameterValue (id)->load();
}

struct Settings
{
    float inputDb = 0.0f;
    float drive = 0.0f;
    float outputDb = 0.0f;
};

inline void apply (BrisvaneProcessor& processor, const Settings& s)
{
    setParameter (processor, ParameterIds::input, s.inputDb);
    setParameter (processor, ParameterIds::drive, s.drive);
    setParameter (processor, ParameterIds::output, s.outputDb);
}

/** The three sound parameters as the processor's audio thread will read them. */
inline ChainParameters parametersOf (const BrisvaneProcessor& processor)
{
    return { plainValue (processor, ParameterIds::input), plainValue (processor, ParameterIds::drive), plainValue (processor, ParameterIds::output) };
}

inline bool sameBits (const float* a, const float* b, int numSamples)
{
    return std::memcmp (a, b, sizeof (float) * (size_t) numSamples) == 0;
}

inline bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

/** Index of the first sample whose bits differ, or -1. */
inline int firstDifference (const float* a, const float* b, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
        if (! sameBits (a[i], b[i]))
            return i;

    return -1;
}

/** The first sample whose bits differ in two buffers of one shape, as "channel:index got x
    expected y"; empty when every bit matches. */
inline juce::String differenceBetween (const juce::AudioBuffer<float>& got, const juce::AudioBuffer<float>& expected)
{
    for (int ch = 0; ch < got.getNumChannels(); ++ch)
    {
        const int at = firstDifference (got.getReadPointer (ch), expected.getReadPointer (ch), got.getNumSamples());

        if (at >= 0)
            return juce::String (ch) + ":" + juce::String (at) + " got " + juce::String (got.getSample (ch, at), 9)
                   + " expected " + juce::String (expected.getSample (ch, at), 9);
    }

    return {};
}

inline float peakOf (const float* data, int numSamples)
{
    float peak = 0.0f;

    for (int i = 0; i < numSamples; ++i)
        peak = std::max (peak, std::abs (data[i]));

    return peak;
}

/** True when every memory of the channel's filters is zero. */
inline bool memoriesAreEmpty (const ToneChannel& c)
{
    for (const auto* b : { &c.highPass, &c.preLowShelf, &c.preHighShelf, &c.postLowShelf, &c.postHighShelf })
        if (b->z1 != 0.0 || b->z2 != 0.0)
            return false;

    return c.dcBlocker.x1 == 0.0 && c.dcBlocker.y1 == 0.0;
}

/** True when every filter memory of the state is a finite number. */
inline bool memoriesAreFinite (const ChainState& s)
{
    for (const auto& c : s.tone)
    {
        for (const auto* b : { &c.highPass, &c.preLowShelf, &c.preHighShelf, &c.postLowShelf, &c.postHighShelf })
            if (! std::isfinite (b->z1) || ! std::isfinite (b->z2))
                return false;

        if (! std::isfinite (c.dcBlocker.x1) || ! std::isfinite (c.dcBlocker.y1))
            return false;
    }

    return true;
}

/** A prepared processor with bypass off, whose ramps prepareToPlay has snapped to the settings. */
inline std::unique_ptr<BrisvaneProcessor> preparedProcessor (double sampleRate, const Settings& settings = {})
{
    auto p = std::make_unique<BrisvaneProcessor>();
    apply (*p, settings);
    p->prepareToPlay (sampleRate, 512);
    return p;
}

/** A buffer with the same sine on every channel. */
inline juce::AudioBuffer<float> sineBuffer (int numSamples, double frequency, double sampleRate, float amplitude, int numChannels = 2)
{
    juce::AudioBuffer<float> b (numChannels, numSamples);

    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            b.setSample (ch, i, amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / sampleRate));

    return b;
}

/** Fills channel 0 and, where the buffer has it, channel 1 with the programme's next frames. */
inline void fill (Programme& programme, juce::AudioBuffer<float>& buffer)
{
    programme.fill (buffer.getWritePointer (0), buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr, (size_t) buffer.getNumSamples());
}

/** The next block of the programme, in a new buffer. */
inline juce::AudioBuffer<float> nextBlock (Programme& programme, int numSamples, int numChannels = 2)
{
    juce::AudioBuffer<float> b (numChannels, numSamples);
    fill (programme, b);
    return b;
}

//==============================================================================
/** The probe's setting: each sound parameter moved well away from where it is, so that every
    ramp runs from its present value to a new target. */
inline Settings probeSettings (const ChainParameters& now)
{
    return { now.inputDb < 12.0f ? now.inputDb + 9.0f : now.inputDb - 9.0f,
             now.drive < 0.5f ? now.drive + 0.4f : now.drive - 0.4f,
             now.outputDb < -4.0f ? now.outputDb + 10.0f : now.outputDb - 10.0f };
}

/** How long the probe runs at a rate: a whole ramp (30 ms, of the rate the chain takes the
    host's to mean) and four blocks more. */
inline int probeFrames (double sampleRate)
{
    return (int) std::floor (ChainState::rampSeconds * ChainState::usableSampleRate (sampleRate)) + 2048;
}

/** One signal path that a probe can drive: its parameters and its blocks. */
struct ProbeSubject
{
    std::function<ChainParameters()> parameters;
    std::function<void (const Settings&)> setParameters;
    std::function<void (juce::AudioBuffer<float>&)> process;
};

/** Runs the same probe through two signal paths that are to hold the same state, and says where
    their output first differs ("" when every bit matches). The probe is a programme of audio
    in both channels, in blocks of 512, with bypass off, after a move of all three parameters
    that the ramps then follow to the end: both channels' filter coefficients and memories, the
    DC pole and every ramp's value, target, step and length shape its output. It changes the
    two states, so it comes last. */
inline juce::String probeDifference (const ProbeSubject& a, const ProbeSubject& b, double sampleRate)
{
    const auto moved = probeSettings (a.parameters());
    a.setParameters (moved);
    b.setParameters (moved);

    Programme programme (4242u);
    const int blocks = probeFrames (sampleRate) / 512 + 1;

    for (int block = 0; block < blocks; ++block)
    {
        auto x = nextBlock (programme, 512);
        auto y = x;
        a.process (x);
        b.process (y);

        if (const auto d = differenceBetween (x, y); d.isNotEmpty())
            return "probe block " + juce::String (block) + ": " + d;
    }

    return {};
}

/** A processor as a probe subject: bypass off, parameters set as a host sets them. */
inline ProbeSubject probeSubject (BrisvaneProcessor& processor)
{
    return { [&processor]
             { return parametersOf (processor); },
             [&processor] (const Settings& s)
             {
                 setParameter (processor, ParameterIds::bypass, 0.0f);
                 apply (processor, s);
             },
             [&processor] (juce::AudioBuffer<float>& b)
             {
                 juce::MidiBuffer midi;
                 processor.processBlock (b, midi);
             } };
}

/** Two processors probed alike (probeDifference). */
inline juce::String probeDifference (BrisvaneProcessor& a, BrisvaneProcessor& b, double sampleRate)
{
    return probeDifference (probeSubject (a), probeSubject (b), sampleRate);
}

//==============================================================================
/** The plain chain with what the processor puts round it, written out here on its own: a
    denormal scope, empty and bypassed blocks left alone, channels 0 and 1 only, and the block
    peaks folded into the two meter values. */
struct PlainProcessor
{
    ChainState state;
    float inputPeak = 0.0f, outputPeak = 0.0f;

    void prepare (double sampleRate, const ChainParameters& parameters) { state.prepare (sampleRate, parameters); }

    void process (juce::AudioBuffer<float>& buffer, const ChainParameters& parameters, bool bypass)
    {
        ScopedFlushToZero flushToZero;

        if (buffer.getNumChannels() <= 0 || buffer.getNumSamples() <= 0 || bypass)
            return;

        float* const right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;
        const BlockPeaks peaks = Chain::process (state, parameters, buffer.getWritePointer (0), right, (size_t) buffer.getNumSamples());
        inputPeak = std::max (peaks.input, inputPeak);
        outputPeak = std::max (peaks.output, outputPeak);
    }

    /** What the meters would take: the peak since the last call, then 0. */
    float takeInputPeak() { return std::exchange (inputPeak, 0.0f); }
    float takeOutputPeak() { return std::exchange (outputPeak, 0.0f); }
};

/** A processor and the plain chain fed the same parameters and the same audio. */
struct SideBySide
{
    BrisvaneProcessor processor;
    PlainProcessor plain;
    juce::MidiBuffer midi;
    double sampleRate = 0.0; // as last prepared; 0 before

    SideBySide()
    {
        // Both start from the constructor's preset, with bypass off.
        setParameter (processor, ParameterIds::bypass, 0.0f);
    }

    /** The parameters as the processor's audio thread will read them. */
    ChainParameters parameters() const { return parametersOf (processor); }

    void prepare (double rate, int channels = 2)
    {
        const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        processor.setBusesLayout (layout);

        processor.prepareToPlay (rate, 512);
        plain.prepare (rate, parameters());
        sampleRate = rate;
    }

    /** Runs one block through the plain chain alone. */
    void processPlain (juce::AudioBuffer<float>& buffer)
    {
        plain.process (buffer, parameters(), plainValue (processor, ParameterIds::bypass) >= 0.5f);
    }

    /** Runs one block through both. Returns the first differing sample as "channel:index", or
        an empty string when every bit matches. */
    juce::String process (juce::AudioBuffer<float>& buffer)
    {
        juce::AudioBuffer<float> copy (buffer);

        processor.processBlock (buffer, midi);
        processPlain (copy);
        return differenceBetween (buffer, copy);
    }

    /** Both peaks match bit for bit (taking them resets both sides to 0). */
    bool peaksMatch()
    {
        const bool in = sameBits (processor.inputPeak.exchange (0.0f), plain.takeInputPeak());
        const bool out = sameBits (processor.outputPeak.exchange (0.0f), plain.takeOutputPeak());
        return in && out;
    }

    /** Whether the processor's signal path holds the plain chain's state, as the probe hears it
        (probeDifference): "" when it does. Stereo whatever the layout, so that in mono it also
        hears channel 1's filters, which mono blocks must leave alone. */
    juce::String probe()
    {
        const ProbeSubject plainSubject{ [this]
                                         { return parameters(); },
                                         [this] (const Settings& s)
                                         {
                                             setParameter (processor, ParameterIds::bypass, 0.0f);
                                             apply (processor, s);
                                         },
                                         [this] (juce::AudioBuffer<float>& b)
                                         { processPlain (b); } };
        const ProbeSubject processorSubject{ plainSubject.parameters, [] (const Settings&) {}, [this] (juce::AudioBuffer<float>& b)
                                             { processor.processBlock (b, midi); } };

        return probeDifference (processorSubject, plainSubject, sampleRate);
    }
};
} // namespace ProcessorTest
