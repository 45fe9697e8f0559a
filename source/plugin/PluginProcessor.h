// The audio processor that the VST3 client creates: parameters, bus layout, the saturation
// signal path and the two peak levels that the editor's meters read.
#pragma once

#include "Lv2HostSync.h"
#include "engine/ChainState.h"
#include "presets/PresetManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

class BrisvaneProcessor : public juce::AudioProcessor
{
public:
    BrisvaneProcessor();
    ~BrisvaneProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    //==============================================================================
    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    /** "bypass", so that in a VST3 host the host's bypass and the plug-in's are one parameter.
        Null in an LV2 host: JUCE's LV2 client would write the host's `enabled` port into the
        parameter on every block. There the port bypasses through processBlockBypassed, and
        lv2HostSync takes each change of it into the parameter. */
    juce::AudioProcessorParameter* getBypassParameter() const override;

    /** Defined with the editor (editor/PluginEditor.cpp): the processor's own code knows nothing
        of the editor. */
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    juce::AudioProcessorValueTreeState apvts;
    PresetManager presetManager;

    /** Largest absolute sample at the input stage and at the output since the editor last took
        them. Written by the audio thread once per block (relaxed load and store), taken by the
        editor's timer with an exchange to 0. */
    std::atomic<float> inputPeak{ 0.0f };
    std::atomic<float> outputPeak{ 0.0f };

    /** The LV2 host's side of the parameters, made only when JUCE's LV2 client creates the
        processor; null otherwise. */
    Lv2HostSync* getLv2HostSync() noexcept { return lv2HostSync.get(); }

private:
    std::atomic<float>* bypassValue = nullptr;
    std::atomic<float>* inputValue = nullptr;
    std::atomic<float>* driveValue = nullptr;
    std::atomic<float>* outputValue = nullptr;

    /** The signal path's state (engine/ChainState.h): tone (both channels' filters), the
        three ramps inputSmoother, driveSmoother and outputGainSmoother, currentSampleRate and
        dcCoefficient. Touched only on the audio thread. */
    ChainState chain;

    std::unique_ptr<Lv2HostSync> lv2HostSync;

    /** The filter design on its own: the ten biquads for the chain's stored sample rate,
        coefficients only, memories left as they are. prepareToPlay runs the same step within the
        chain's preparation (ChainState::prepare), after storing the rate and clearing the
        memories. */
    void configureFilters() noexcept;

    /** The three sound parameters, read once each from the raw atomics. */
    ChainParameters currentParameters() const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrisvaneProcessor)
};
