// A VST3 bundle loaded through JUCE's hosting, as a DAW loads it, with its parameters seen in
// their own units (dB, 0..1, 0/1). Every subcommand works through this class.
#pragma once

#include "HostError.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>
#include <vector>

namespace BrisvaneHost
{
/** One hosted parameter and the plain range the module reports for it. */
struct HostedParameter
{
    juce::AudioProcessorParameter* parameter = nullptr;
    int index = 0;
    juce::String name;
    juce::String label;
    juce::String vst3Id;   // the VST3 ParamID as a decimal number
    juce::String stringId; // the plug-in's own textual ID, when it can be recognised
    bool isHostBypass = false;

    // How plain values map to 0..1. Numeric parameters are converted by the module itself
    // (its value-from-text and text-from-value); a switch or a choice whose texts are not
    // numbers is addressed by its step index, 0 .. numSteps - 1.
    bool numericText = true;
    bool isSwitch = false;
    int numSteps = 0;
    double minimum = 0.0;
    double maximum = 1.0;
};

class HostedPlugin
{
public:
    /** Loads the bundle and creates one instance. Throws a HostError with a message that
        says what is wrong with the path, the bundle or the module. */
    explicit HostedPlugin (const juce::File& bundle);
    ~HostedPlugin();

    juce::AudioPluginInstance& getInstance() noexcept { return *instance; }
    const juce::PluginDescription& getDescription() const noexcept { return description; }

    const std::vector<HostedParameter>& getParameters() const noexcept { return parameters; }

    /** By textual ID (exact, then ignoring case), name (ignoring case) or VST3 ParamID;
        nullptr when nothing matches. */
    const HostedParameter* findParameter (const juce::String& nameOrId) const;

    /** By the plug-in's textual ID only, letter case counting, as the plug-in's own preset
        loader looks parameters up. */
    const HostedParameter* findParameterByStringId (const juce::String& id) const;

    /** The 0..1 value that the plain value maps to, by the module's own conversion. The value
        must lie inside the range (and be a step index for a switch or choice). */
    float toNormalised (const HostedParameter&, double plainValue) const;

    /** The plain value and the module's text of a 0..1 value. */
    double toPlain (const HostedParameter&, float normalised) const;
    juce::String getText (const HostedParameter&, float normalised) const;

    /** The current plain value, e.g. 6.0 for "6.0" dB. */
    double getPlainValue (const HostedParameter& p) const { return toPlain (p, p.parameter->getValue()); }

    /** Sets a plain value through the hosted parameter, as host automation does, and checks
        that the module reports it back. Refuses (usage HostError) a value outside the range
        and, for a switch or choice, a value that is not a step. */
    void setPlainValue (const HostedParameter&, double plainValue, const juce::String& source);

    /** Whether the module accepts the layout of one main input and one main output bus. Only
        while the instance is not prepared. */
    bool supportsLayout (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output);

    /** One line per parameter: "Input 6.0 dB | Drive 0.350 | ...". */
    juce::String describeSettings() const;

    /** The state as the host stores it, and restoring it (the hosted instance's
        get/setStateInformation). */
    juce::MemoryBlock getState();
    void setState (const juce::MemoryBlock&);

    /** A plain value for messages: up to six significant digits. */
    static juce::String formatPlain (double value);

    /** The text a plain value is handed to the module's value-from-text in: %.17g, which
        reproduces the double exactly, so the module converts the very number it was given. */
    static juce::String formatExact (double value);

    /** The leading decimal number of a text such as "6.0" or "-3.0 dB". */
    static std::optional<double> parseLeadingNumber (const juce::String& text);

private:
    void readParameters();

    juce::AudioPluginFormatManager formats;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::vector<HostedParameter> parameters;
};

/** Opens the bundle's module only to explain why JUCE could not load it: the dynamic
    loader's message, or what is missing. */
juce::String explainUnloadableModule (const juce::File& bundle);
} // namespace BrisvaneHost
