#include "PluginProcessor.h"

#include "PluginEditor.h"
#include "SaturationStages.h"

namespace
{
    // Hosts have been seen to pass 0 or garbage before they know their rate; design for the
    // default rate then, rather than divide by zero.
    double usableSampleRate (double sampleRate) noexcept
    {
        return (std::isfinite (sampleRate) && sampleRate > 0.0) ? sampleRate : 44100.0;
    }

    /** One channel's sample through the whole chain. g, pre, d, comp and outGain are the frame's
        values, shared by both channels; the two peaks are the block's running maxima. */
    inline float processSample (ToneChannel& c,
                                float x,
                                float g,
                                float pre,
                                float d,
                                float comp,
                                float outGain,
                                double dcCoefficient,
                                float& inPeak,
                                float& outPeak) noexcept
    {
        using namespace Saturation;

        // Input gain; this is what the input meter shows.
        const float a = g * limitInput (x);
        inPeak = std::max (std::abs (a), inPeak);

        // Drive pre-gain, then pre-emphasis: +3 dB lows, -2 dB highs.
        const float v = a * pre;
        const float s = c.preHighShelf.process (c.preLowShelf.process (c.highPass.process (v)));

        // Saturator, mixed with the clean signal by the drive amount.
        const float sat = saturate (s);
        const float m = driveMix (s, sat, d);

        // De-emphasis (the exact inverse of the pre-emphasis), then the DC blocker.
        const float u = c.postHighShelf.process (c.postLowShelf.process (m));
        const double y = c.dcBlocker.process ((double) u, dcCoefficient);

        // Level compensation, output gain and the soft clipper.
        const float o = softClip ((float) y * comp * outGain);
        outPeak = std::max (std::abs (o), outPeak);
        return o;
    }
} // namespace

//==============================================================================
BrisvaneProcessor::BrisvaneProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , apvts (*this, nullptr, "PARAMS", createParameterLayout())
    , presetManager (apvts)
{
    bypassValue = apvts.getRawParameterValue ("bypass");
    inputValue = apvts.getRawParameterValue ("input");
    driveValue = apvts.getRawParameterValue ("drive");
    outputValue = apvts.getRawParameterValue ("output");

    // Every new instance starts on the first factory preset, "Init (Bypass)".
    if (! PresetManager::factory().empty())
        presetManager.applyFactoryPreset (0);
}

BrisvaneProcessor::~BrisvaneProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout BrisvaneProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "bypass", 1 }, "Bypass", false));

    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "input", 1 },
                                                             "Input",
                                                             juce::NormalisableRange<float> (0.0f, 24.0f, 0.1f, 1.0f),
                                                             0.0f,
                                                             juce::AudioParameterFloatAttributes().withLabel ("dB")));

    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "drive", 1 },
                                                             "Drive",
                                                             juce::NormalisableRange<float> (0.0f, 1.0f, 0.001f, 1.0f),
                                                             0.15f));

    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "output", 1 },
                                                             "Output",
                                                             juce::NormalisableRange<float> (-20.0f, 12.0f, 0.1f, 1.0f),
                                                             0.0f,
                                                             juce::AudioParameterFloatAttributes().withLabel ("dB")));
    return layout;
}

//==============================================================================
const juce::String BrisvaneProcessor::getName() const { return "Brisvane"; }

void BrisvaneProcessor::prepareToPlay (double sampleRate, int)
{
    currentSampleRate = usableSampleRate (sampleRate);

    // Filters: new coefficients for the rate, empty memories.
    dcCoefficient = ToneDesign::dcCoefficient (currentSampleRate);
    tone[0].clear();
    tone[1].clear();
    configureFilters();

    // Ramps: new length, snapped to the current parameter values.
    inputSmoother.reset (currentSampleRate, rampSeconds);
    inputSmoother.setCurrentAndTargetValue (inputValue->load());
    driveSmoother.reset (currentSampleRate, rampSeconds);
    driveSmoother.setCurrentAndTargetValue (driveValue->load());
    outputGainSmoother.reset (currentSampleRate, rampSeconds);
    outputGainSmoother.setCurrentAndTargetValue (Saturation::gainFromDb (outputValue->load()));
}

void BrisvaneProcessor::configureFilters() noexcept
{
    for (auto& channel : tone)
        ToneDesign::designChannel (channel, currentSampleRate);
}

void BrisvaneProcessor::releaseResources() {}

void BrisvaneProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    if (numChannels <= 0 || numSamples <= 0)
        return;

    // Hard bypass: the buffer, the filters, the ramps and the peaks are left exactly as they are.
    if (bypassValue != nullptr && bypassValue->load() >= 0.5f)
        return;

    inputSmoother.setTargetValue (inputValue->load());
    driveSmoother.setTargetValue (driveValue->load());
    outputGainSmoother.setTargetValue (Saturation::gainFromDb (outputValue->load()));

    float* left = buffer.getWritePointer (0);
    float* right = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;

    float blockInputPeak = 0.0f;
    float blockOutputPeak = 0.0f;
    const double r = dcCoefficient;

    // g, pre and comp depend only on the input and drive ramps; while those stand still the
    // frame reuses the last values instead of calling pow and sqrt again (same inputs, same
    // results, so this changes no bit of the output).
    float lastInputDb = std::numeric_limits<float>::quiet_NaN();
    float lastDrive = std::numeric_limits<float>::quiet_NaN();
    float g = 0.0f, pre = 1.0f, comp = 1.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        const float inputDb = inputSmoother.getNextValue();
        const float d = driveSmoother.getNextValue();
        const float outGain = outputGainSmoother.getNextValue();

        if (inputDb != lastInputDb || d != lastDrive)
        {
            lastInputDb = inputDb;
            lastDrive = d;
            pre = Saturation::preGain (d);

            if (inputDb > -100.0f)
            {
                g = std::pow (10.0f, inputDb * 0.05f);
                comp = Saturation::compensation (g, pre);
            }
            else
            {
                g = 0.0f;
                comp = 1.0f;
            }
        }

        left[i] = processSample (tone[0], left[i], g, pre, d, comp, outGain, r, blockInputPeak, blockOutputPeak);

        if (right != nullptr)
            right[i] = processSample (tone[1], right[i], g, pre, d, comp, outGain, r, blockInputPeak, blockOutputPeak);
    }

    // One writer, one reader that exchanges to 0: a relaxed load and store is all it takes.
    inputPeak.store (std::max (blockInputPeak, inputPeak.load (std::memory_order_relaxed)), std::memory_order_relaxed);
    outputPeak.store (std::max (blockOutputPeak, outputPeak.load (std::memory_order_relaxed)), std::memory_order_relaxed);
}

//==============================================================================
double BrisvaneProcessor::getTailLengthSeconds() const { return 0.0; }
bool BrisvaneProcessor::acceptsMidi() const { return false; }
bool BrisvaneProcessor::producesMidi() const { return false; }

juce::AudioProcessorParameter* BrisvaneProcessor::getBypassParameter() const
{
    if (! apvts.state.isValid())
        return nullptr;

    return apvts.getParameter ("bypass");
}

juce::AudioProcessorEditor* BrisvaneProcessor::createEditor() { return new BrisvaneEditor (*this); }
bool BrisvaneProcessor::hasEditor() const { return true; }

int BrisvaneProcessor::getNumPrograms() { return 1; }
int BrisvaneProcessor::getCurrentProgram() { return 0; }
void BrisvaneProcessor::setCurrentProgram (int) {}
const juce::String BrisvaneProcessor::getProgramName (int) { return {}; }
void BrisvaneProcessor::changeProgramName (int, const juce::String&) {}

//==============================================================================
bool BrisvaneProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mainOut = layouts.getMainOutputChannelSet();
    const auto mainIn = layouts.getMainInputChannelSet();

    if (mainOut != juce::AudioChannelSet::stereo() && mainOut != juce::AudioChannelSet::mono())
        return false;

    return mainIn == mainOut;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new BrisvaneProcessor();
}
