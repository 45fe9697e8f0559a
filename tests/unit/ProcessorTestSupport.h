// What the processor tests share: setting parameters the way a host does, test programmes of
// audio, and a processor running side by side with the plain chain (engine/Chain.h).
#pragma once

#include "engine/Chain.h"
#include "engine/SaturationStages.h"
#include "engine/ScopedFlushToZero.h"
#include "plugin/PluginProcessor.h"

#include <cfloat>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace ProcessorTest
{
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
    setParameter (processor, "input", s.inputDb);
    setParameter (processor, "drive", s.drive);
    setParameter (processor, "output", s.outputDb);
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

inline float peakOf (const float* data, int numSamples)
{
    float peak = 0.0f;

    for (int i = 0; i < numSamples; ++i)
        peak = std::max (peak, std::abs (data[i]));

    return peak;
}

//==============================================================================
/** Everything of the signal path's state: both channels' filters, the DC coefficient, the
    sample rate and the three ramps. Compared bit for bit (a ramp's step size only while it
    runs: at rest it no longer reaches the sound). */
struct EngineSnapshot
{
    struct Ramp
    {
        float current, target, step;
        int remaining, length;

        bool operator== (const Ramp& o) const
        {
            return sameBits (current, o.current) && sameBits (target, o.target) && remaining == o.remaining && length == o.length
                   && (remaining <= 0 || sameBits (step, o.step));
        }
    };

    ToneChannel tone[2];
    double dcCoefficient;
    double sampleRate;
    Ramp ramps[3];

    static Ramp rampOf (const LinearSmoother& s)
    {
        return { s.getCurrentValue(), s.getTargetValue(), s.getStepSize(), s.getRemainingSteps(), s.getRampLength() };
    }

    explicit EngineSnapshot (const ChainState& c)
        : tone{ c.tone[0], c.tone[1] }
        , dcCoefficient (c.dcCoefficient)
        , sampleRate (c.currentSampleRate)
        , ramps{ rampOf (c.inputSmoother), rampOf (c.driveSmoother), rampOf (c.outputGainSmoother) }
    {
    }

    /** Through the processor's read-only views, one by one. */
    explicit EngineSnapshot (const BrisvaneProcessor& p)
        : tone{ p.getToneChannel (0), p.getToneChannel (1) }
        , dcCoefficient (p.getDcCoefficient())
        , sampleRate (p.getCurrentSampleRate())
        , ramps{ rampOf (p.getInputSmoother()), rampOf (p.getDriveSmoother()), rampOf (p.getOutputGainSmoother()) }
    {
    }

    static bool sameChannel (const ToneChannel& a, const ToneChannel& b)
    {
        static_assert (sizeof (ToneChannel) == 37 * sizeof (double), "ToneChannel is expected to be plain doubles");
        return std::memcmp (&a, &b, sizeof (ToneChannel)) == 0;
    }

    bool operator== (const EngineSnapshot& o) const
    {
        return sameChannel (tone[0], o.tone[0]) && sameChannel (tone[1], o.tone[1]) && dcCoefficient == o.dcCoefficient
               && sampleRate == o.sampleRate && ramps[0] == o.ramps[0] && ramps[1] == o.ramps[1] && ramps[2] == o.ramps[2];
    }

    bool operator!= (const EngineSnapshot& o) const { return ! (*this == o); }
};

/** True when every memory of the channel's filters is zero. */
inline bool memoriesAreEmpty (const ToneChannel& c)
{
    for (const auto* b : { &c.highPass, &c.preLowShelf, &c.preHighShelf, &c.postLowShelf, &c.postHighShelf })
        if (b->z1 != 0.0 || b->z2 != 0.0)
            return false;

    return c.dcBlocker.x1 == 0.0 && c.dcBlocker.y1 == 0.0;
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

//==============================================================================
/** A deterministic programme that changes character every few thousand samples: music-like
    sines with noise, digital silence with signed zeros, full-scale square bursts that drive
    the clipper, very quiet noise near the denormal range, and (when asked) hostile values. */
class Programme
{
public:
    explicit Programme (int seed, bool includeHostileValues = false)
        : random (seed)
        , hostile (includeHostileValues)
    {
    }

    float next (int channel)
    {
        const int segment = (int) ((position / 3001) % (hostile ? 6 : 5));
        const double t = (double) position;
        const float noise = random.nextFloat() * 2.0f - 1.0f;
        float x = 0.0f;

        switch (segment)
        {
            case 0: // tones and a little noise
                x = (float) (0.4 * std::sin (t * 0.031 + channel) + 0.25 * std::sin (t * 0.0041)) + 0.05f * noise;
                break;
            case 1: // digital silence, both signs of zero
                x = (random.nextInt (3) == 0) ? -0.0f : 0.0f;
                break;
            case 2: // full-scale square with a low-frequency body
                x = ((position / 37) % 2 == 0) ? 1.0f : -1.0f;
                break;
            case 3: // very quiet noise
                x = noise * (channel == 0 ? 1.0e-6f : 1.0e-30f);
                break;
            case 4: // a decaying burst
                x = noise * (float) std::exp (-(double) (position % 3001) / 400.0);
                break;
            default: // hostile values among normal audio
            {
                static constexpr float specials[] = { std::numeric_limits<float>::quiet_NaN(),
                                                      std::numeric_limits<float>::infinity(),
                                                      -std::numeric_limits<float>::infinity(),
                                                      1.0e30f,
                                                      -FLT_MAX,
                                                      1.0e-40f,
                                                      1.0e6f,
                                                      -1.0000001e6f };
                x = (random.nextInt (7) == 0) ? specials[random.nextInt (8)] : 0.5f * noise;
                break;
            }
        }

        if (channel == 1)
            ++position;

        return x;
    }

    /** Fills both (or the one) channels of the buffer, frame by frame. */
    void fill (juce::AudioBuffer<float>& buffer)
    {
        const int channels = std::min (buffer.getNumChannels(), 2);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            buffer.setSample (0, i, next (0));
            const float right = next (1);

            if (channels > 1)
                buffer.setSample (1, i, right);
        }
    }

private:
    juce::Random random;
    bool hostile;
    long long position = 0;
};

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

    SideBySide()
    {
        // Both start from the constructor's preset, with bypass off.
        setParameter (processor, "bypass", 0.0f);
    }

    /** The parameters as the processor's audio thread will read them. */
    ChainParameters parameters() const
    {
        return { plainValue (processor, "input"), plainValue (processor, "drive"), plainValue (processor, "output") };
    }

    void prepare (double sampleRate, int channels = 2)
    {
        const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        processor.setBusesLayout (layout);

        processor.prepareToPlay (sampleRate, 512);
        plain.prepare (sampleRate, parameters());
    }

    /** Runs one block through the plain chain alone. */
    void processPlain (juce::AudioBuffer<float>& buffer)
    {
        plain.process (buffer, parameters(), plainValue (processor, "bypass") >= 0.5f);
    }

    /** Runs one block through both. Returns the first differing sample as "channel:index", or
        an empty string when every bit matches. */
    juce::String process (juce::AudioBuffer<float>& buffer)
    {
        juce::AudioBuffer<float> copy (buffer);

        processor.processBlock (buffer, midi);
        processPlain (copy);

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            const int at = firstDifference (buffer.getReadPointer (ch), copy.getReadPointer (ch), buffer.getNumSamples());

            if (at >= 0)
                return juce::String (ch) + ":" + juce::String (at) + " got " + juce::String (buffer.getSample (ch, at), 9)
                       + " expected " + juce::String (copy.getSample (ch, at), 9);
        }

        return {};
    }

    /** Both peaks match bit for bit (taking them resets both sides to 0). */
    bool peaksMatch()
    {
        const bool in = sameBits (processor.inputPeak.exchange (0.0f), plain.takeInputPeak());
        const bool out = sameBits (processor.outputPeak.exchange (0.0f), plain.takeOutputPeak());
        return in && out;
    }

    /** The processor's signal path holds the plain chain's state, bit for bit. */
    bool statesMatch() const
    {
        return EngineSnapshot (processor) == EngineSnapshot (plain.state) && EngineSnapshot (processor.getChainState()) == EngineSnapshot (plain.state);
    }
};
} // namespace ProcessorTest
