// A VST3 bundle loaded through JUCE's hosting, as a DAW built on JUCE loads it: one instance,
// its description, and its parameters addressed by the names the host shows. The tests and
// brisvane-host load the built module through this class.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace Hosting
{
class HostedPlugin
{
public:
    /** Scans the bundle and creates one instance at 48 kHz with blocks of 512. Check isLoaded():
        getError() then says what is wrong with the path, the bundle or the module. */
    explicit HostedPlugin (const juce::File& bundle);
    ~HostedPlugin();

    bool isLoaded() const noexcept { return instance != nullptr; }
    const juce::String& getError() const noexcept { return error; }

    juce::AudioPluginInstance& getInstance() const noexcept { return *instance; }
    const juce::PluginDescription& getDescription() const noexcept { return description; }

    /** The hosted parameter of that name (exactly as the host lists it), or nullptr. */
    juce::AudioProcessorParameter* findParameter (const juce::String& name) const;

    /** Sets a plain value (6 for 6 dB) through the module's own text-to-value conversion, as
        host automation of a typed value does. Nothing happens for an unknown name. */
    void setPlainValue (const juce::String& name, double plainValue);

    /** The module's text for the parameter's current value; empty for an unknown name. */
    juce::String getValueText (const juce::String& name) const;

    /** Whether the module accepts one main input and one main output bus of these layouts, and
        switching to them; both only while the instance is not prepared. */
    bool supportsLayout (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output) const;
    bool setLayout (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output);

    /** The state as the host stores it, and restoring it (get/setStateInformation). */
    juce::MemoryBlock getState() const;
    void setState (const juce::MemoryBlock&);

    /** The VST3 component behind the instance, for the raw calls a DAW makes (IComponent's
        getState and setState); nullptr if the instance has none. */
    Steinberg::Vst::IComponent* getComponent() const;

private:
    juce::AudioPluginFormatManager formats;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE (HostedPlugin)
};

/** Where JUCE looks for the module inside a bundle on Linux:
    NAME.vst3/Contents/<machine>-linux/NAME.so. */
juce::File moduleFileOf (const juce::File& bundle);

/** Opens the bundle's module only to explain why JUCE could not load it: the dynamic loader's
    message, or what is missing. */
juce::String explainUnloadableModule (const juce::File& bundle);

/** The text %.17g of a number: what a plain value is handed to the module's value-from-text as,
    since it reproduces the double exactly and the module converts the very number it was given. */
juce::String exactNumberText (double value);
} // namespace Hosting
