// The parameters of the plug-in loaded through the shared hosting code (tools/hosting), seen in
// their own units (dB, 0..1, 0/1). Every subcommand reads and sets them through this class.
#pragma once

#include "HostError.h"
#include "hosting/HostedPlugin.h"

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

/** The hosted plug-in's parameters as the module reports them, with their plain ranges. */
class PlainParameters
{
public:
    /** Reads the parameters of a loaded plug-in. Throws a HostError with the plug-in's own error
        (what is wrong with the path, the bundle or the module) when it did not load. */
    explicit PlainParameters (const Hosting::HostedPlugin&);

    auto begin() const noexcept { return parameters.begin(); }
    auto end() const noexcept { return parameters.end(); }
    int size() const noexcept { return (int) parameters.size(); }

    /** By textual ID (exact, then ignoring case), name (ignoring case) or VST3 ParamID;
        nullptr when nothing matches. */
    const HostedParameter* find (const juce::String& nameOrId) const;

    /** By the plug-in's textual ID only, letter case counting, as the plug-in's own preset
        loader looks parameters up. */
    const HostedParameter* findByStringId (const juce::String& id) const;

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
    void setPlainValue (const HostedParameter&, double plainValue, const juce::String& source) const;

    /** One line per parameter: "Input 6.0 dB | Drive 0.350 | ...". */
    juce::String describeSettings() const;

    /** A plain value for messages: up to six significant digits. */
    static juce::String formatPlain (double value);

    /** The leading decimal number of a text such as "6.0" or "-3.0 dB". */
    static std::optional<double> parseLeadingNumber (const juce::String& text);

private:
    std::vector<HostedParameter> parameters;
};
} // namespace BrisvaneHost
