// Command-line parsing shared by the subcommands: positional arguments, "--name value" and
// "--name=value" options checked against a per-command table, and strict number parsing.
#pragma once

#include "HostError.h"

#include <juce_core/juce_core.h>

#include <map>
#include <optional>
#include <vector>

namespace BrisvaneHost
{
/** One option a subcommand accepts: what the parser checks, and the help text and manual page
    show (Main.cpp's table of commands holds every one). */
struct OptionSpec
{
    enum Occurs
    {
        optional,
        required, // shown without brackets; the command itself says what is missing
        repeatable
    };

    const char* name;    // without the leading "--"
    const char* value;   // what its value is called in the synopsis ("FILE.wav"); nullptr for a flag
    const char* meaning; // one line of the help and the manual page
    Occurs occurs = optional;

    bool takesValue() const noexcept { return value != nullptr; }
};

class Args
{
public:
    /** Splits the arguments after the subcommand's name. Throws a usage HostError for an
        unknown option, a missing value or a non-repeatable option given twice. */
    Args (const juce::String& command, const juce::StringArray& arguments, const std::vector<OptionSpec>& options);

    const juce::StringArray& getPositional() const noexcept { return positional; }

    bool has (const juce::String& name) const;

    /** The value of a single-valued option, or nothing when it was not given. */
    std::optional<juce::String> get (const juce::String& name) const;

    /** Every value of a repeatable option, in command-line order. */
    juce::StringArray getAll (const juce::String& name) const;

    /** Throws unless there are exactly n positional arguments; what names them for the message. */
    void expectPositional (int n, const juce::String& what) const;

private:
    juce::String command;
    juce::StringArray positional;
    std::map<juce::String, juce::StringArray> values;
};

/** The whole text as a finite decimal number, surrounding white space allowed; "6", "-5.5",
    "1e-3". Anything else (empty, "6dB", "nan", "inf") gives nothing. */
std::optional<double> parseNumber (const juce::String& text);

/** A whole number in [minimum, maximum], or a usage HostError naming the option. */
int parseIntOption (const juce::String& option, const juce::String& text, int minimum, int maximum);

/** A finite number in [minimum, maximum], or a usage HostError naming the option. */
double parseNumberOption (const juce::String& option, const juce::String& text, double minimum, double maximum);
} // namespace BrisvaneHost
