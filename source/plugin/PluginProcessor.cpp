#include "PluginProcessor.h"

#include "engine/ChunkedChain.h"
#include "state/HostState.h"
#include "state/ParameterIds.h"
#include "state/Parameters.h"

//==============================================================================
BrisvaneProcessor::BrisvaneProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , apvts (*this, nullptr, "PARAMS", createParameterLayout())
    , presetManager (apvts)
{
    bypassValue = apvts.getRawParameterValue (ParameterIds::bypass);
    inputValue = apvts.getRawParameterValue (ParameterIds::input);
    driveValue = apvts.getRawParameterValue (ParameterIds::drive);
    outputValue = apvts.getRawParameterValue (ParameterIds::output);

    // Every new instance starts on the first factory preset, "Init (Bypass)".
    if (! PresetManager::factory().empty())
        presetManager.applyFactoryPreset (0);

    if (wrapperType == wrapperType_LV2)
        if (auto* bypass = apvts.getParameter (ParameterIds::bypass))
            lv2HostSync = std::make_unique<Lv2HostSync> (*this, *bypass);
}

BrisvaneProcessor::~BrisvaneProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout BrisvaneProcessor::createParameterLayout()
{
    return BrisvaneParameters::createLayout();
}

//==============================================================================
const juce::String BrisvaneProcessor::getName() const { return "Brisvane"; }

ChainParameters BrisvaneProcessor::currentParameters() const noexcept
{
    return { inputValue->load(), driveValue->load(), outputValue->load() };
}

void BrisvaneProcessor::prepareToPlay (double sampleRate, int)
{
    // The usable rate, the filters designed for it with empty memories (configureFilters), and
    // the ramps snapped to the current parameter values.
    chain.prepare (sampleRate, currentParameters());
}

void BrisvaneProcessor::configureFilters() noexcept
{
    chain.configureFilters();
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

    // Channel 0, and channel 1 in stereo; further channels are neither read nor written.
    float* const left = buffer.getWritePointer (0);
    float* const right = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;
    const BlockPeaks peaks = ChunkedChain::process (chain, currentParameters(), left, right, (size_t) numSamples);

    // One writer, one reader that exchanges to 0: a relaxed load and store is all it takes.
    inputPeak.store (std::max (peaks.input, inputPeak.load (std::memory_order_relaxed)), std::memory_order_relaxed);
    outputPeak.store (std::max (peaks.output, outputPeak.load (std::memory_order_relaxed)), std::memory_order_relaxed);
}

//==============================================================================
double BrisvaneProcessor::getTailLengthSeconds() const { return 0.0; }
bool BrisvaneProcessor::acceptsMidi() const { return false; }
bool BrisvaneProcessor::producesMidi() const { return false; }

juce::AudioProcessorParameter* BrisvaneProcessor::getBypassParameter() const
{
    if (! apvts.state.isValid() || wrapperType == wrapperType_LV2)
        return nullptr;

    return apvts.getParameter (ParameterIds::bypass);
}

bool BrisvaneProcessor::hasEditor() const { return true; }

int BrisvaneProcessor::getNumPrograms() { return 1; }
int BrisvaneProcessor::getCurrentProgram() { return 0; }
void BrisvaneProcessor::setCurrentProgram (int) {}
const juce::String BrisvaneProcessor::getProgramName (int) { return {}; }
void BrisvaneProcessor::changeProgramName (int, const juce::String&) {}

//==============================================================================
void BrisvaneProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    HostState::write (apvts, presetManager.getStateTreeLock(), destData);
}

void BrisvaneProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    HostState::restore (apvts, presetManager.getStateTreeLock(), data, sizeInBytes);

    // JUCE tells the host only of the values the restore changed; a host whose controls were
    // elsewhere (an undo, a preset over a changed setting) is to see all of them.
    if (lv2HostSync != nullptr)
        lv2HostSync->reportAllParameters();
}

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
