/*
 * Splits a command's arguments into positional ones and option values, checking them against the
 * command's option table. The constructor does all the parsing in one pass, and the query methods
 * only read what it stored. Option values stay as text until a caller hands them to the number
 * parsers, which check form and range. Bad input goes to failUsage, and the code after those calls
 * relies on it not returning.
 */
#include "Args.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace BrisvaneHost
{
Args::Args (const juce::String& commandName, const juce::StringArray& arguments, const std::vector<OptionSpec>& options)
    : command (commandName)
{
    auto findOption = [&options] (const juce::String& name) -> const OptionSpec*
    {
        for (const auto& option : options)
            if (name == option.name)
                return &option;

        return nullptr;
    };

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        // A single dash does not mark an option, so "-5" is positional. A bare "--" is positional
        // too and does not end option parsing.
        if (! argument.startsWith ("--") || argument == "--")
        {
            positional.add (argument);
            continue;
        }

        auto name = argument.substring (2);
        std::optional<juce::String> inlineValue;

        // Only the first equals sign splits: "--out=a=b" gives the name "out" and the value "a=b".
        // "--out=" yields an empty value that still counts as given, which is why this is an
        // optional.
        if (name.containsChar ('='))
        {
            inlineValue = name.fromFirstOccurrenceOf ("=", false, false);
            name = name.upToFirstOccurrenceOf ("=", false, false);
        }

        const auto* option = findOption (name);

        if (option == nullptr)
            failUsage ("unknown option --" + name + " for '" + command + "' (see brisvane-host help)");

        juce::String value;

        if (option->takesValue())
        {
            // The following argument is taken whatever it looks like, so "--out --rate" stores
            // "--rate" as the value. Advancing i keeps it from being parsed again.
            if (inlineValue.has_value())
                value = *inlineValue;
            else if (i + 1 < arguments.size())
                value = arguments[++i];
            else
                failUsage ("option --" + name + " needs a value");
        }
        else if (inlineValue.has_value())
        {
            failUsage ("option --" + name + " takes no value");
        }

        // This creates the entry if needed, so a flag without a value ends up holding one empty
        // string and has() finds it.
        auto& list = values[name];

        if (option->occurs != OptionSpec::repeatable && ! list.isEmpty())
            failUsage ("option --" + name + " is given more than once");

        list.add (value);
    }
}

bool Args::has (const juce::String& name) const
{
    return values.find (name) != values.end();
}

std::optional<juce::String> Args::get (const juce::String& name) const
{
    const auto it = values.find (name);

    if (it == values.end() || it->second.isEmpty())
        return std::nullopt;

    // For a repeatable option the last value given wins; getAll returns them in order.
    return it->second[it->second.size() - 1];
}

juce::StringArray Args::getAll (const juce::String& name) const
{
    const auto it = values.find (name);
    return it != values.end() ? it->second : juce::StringArray();
}

void Args::expectPositional (int n, const juce::String& what) const
{
    if (positional.size() < n)
        failUsage ("'" + command + "' needs " + what + " (see brisvane-host help)");

    // positional[n] is the first argument beyond the expected n.
    if (positional.size() > n)
        failUsage ("'" + command + "' got an unexpected argument: " + positional[n].quoted());
}

//==============================================================================
std::optional<double> parseNumber (const juce::String& text)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty())
        return std::nullopt;

    const auto utf8 = trimmed.toStdString();
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old value would
    // spoil the check below.
    errno = 0;
    const double value = std::strtod (utf8.c_str(), &end);

    // The whole text must be consumed, so "12abc" fails. "1e999" fails on range, and "inf" and
    // "nan" on the finite test.
    if (end == utf8.c_str() || *end != '\0' || errno == ERANGE || ! std::isfinite (value))
        return std::nullopt;

    return value;
}

int parseIntOption (const juce::String& option, const juce::String& text, int minimum, int maximum)
{
    const auto value = parseNumber (text);

    // The test is on the value, not the spelling: "1e3" and "8.0" pass, "2.5" does not.
    if (! value.has_value() || *value != std::floor (*value))
        failUsage ("--" + option + " needs a whole number, not " + text.quoted());

    // Comparing as double before the cast refuses a value such as 1e12, which an int could not
    // hold. Both limits are themselves allowed.
    if (*value < minimum || *value > maximum)
        failUsage ("--" + option + " " + text + " is out of range (" + juce::String (minimum) + " to "
                   + juce::String (maximum) + ")");

    return (int) *value;
}

double parseNumberOption (const juce::String& option, const juce::String& text, double minimum, double maximum)
{
    const auto value = parseNumber (text);

    if (! value.has_value())
        failUsage ("--" + option + " needs a number, not " + text.quoted());

    if (*value < minimum || *value > maximum)
        failUsage ("--" + option + " " + text + " is out of range (" + juce::String (minimum) + " to "
                   + juce::String (maximum) + ")");

    return *value;
}
} // namespace BrisvaneHost
