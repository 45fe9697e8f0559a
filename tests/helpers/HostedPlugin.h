// The built module loaded through JUCE's VST3 hosting, the way a DAW built on JUCE loads it,
// with parameters addressed by the names the host shows and set in their own units.
#pragma once

#include "TestEnvironment.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include "RawVst3Module.h"

#include <memory>
#include <optional>

class HostedPlugin
{
public:
    /** Scans the bundle and creates one instance; check isLoaded() (getError() says why not). */
    explicit HostedPlugin (const juce::File& bundle = TestEnvironment::builtBundle());
    ~HostedPlugin();

    bool isLoaded() const noexcept { return instance != nullptr; }
    const juce::String& getError() const noexcept { return error; }
    const juce::PluginDescription& getDescription() const noexcept { return description; }

    juce::AudioPluginInstance& get() const noexcept { return *instance; }

    /** The hosted parameter of that name (as the host lists it), or nullptr. */
    juce::AudioProcessorParameter* findParameter (const juce::String& name) const;

    /** Sets a plain value (6 for 6 dB) through the module's own text-to-value conversion, as
        host automation of a typed value does. */
    void setPlainValue (const juce::String& name, double plainValue);

    /** The module's text for the parameter's current value. */
    juce::String getValueText (const juce::String& name) const;

    /** Sets one main input and one main output layout; false when the module refuses it. */
    bool setLayout (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output);

    /** The component behind the instance, for the raw VST3 state calls a DAW makes. */
    Steinberg::Vst::IComponent* getComponent() const;

    /** IComponent::getState / setState through the raw interface. */
    std::optional<juce::MemoryBlock> getComponentState() const;
    bool setComponentState (const juce::MemoryBlock&) const;

private:
    juce::AudioPluginFormatManager formats;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String error;
};

/** Processes the buffer in place through the processor, in blocks of blockSize (the last one
    shorter), the way a host's audio callback does. The processor must be prepared. */
void processInBlocks (juce::AudioProcessor& processor, juce::AudioBuffer<float>& audio, int blockSize);

/** The text %.17g of a number: what a plain value is handed to the module's value-from-text as,
    so the module converts exactly that number. */
juce::String exactNumberText (double value);
