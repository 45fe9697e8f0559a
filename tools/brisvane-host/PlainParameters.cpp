/*
 * Reads a loaded plug-in's parameters once and converts between their plain values and the 0..1
 * values the module works with. The constructor probes the texts at both ends of each parameter
 * and picks one of three schemes: numeric text, step index or bare 0..1. toNormalised and toPlain
 * follow that choice, and setPlainValue uses both, one to set the value and the other to check
 * where it landed. The entries keep raw pointers to parameters owned by the plug-in instance, so
 * the plug-in must outlive this object. The const methods can still change the module through
 * those pointers.
 */
#include "PlainParameters.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace BrisvaneHost
{
namespace
{
    /** JUCE's VST3 client numbers a parameter by the hash of its textual ID, with the top
        bit cleared when it is built Studio One compatible (the default). */
    bool textualIdMatches (const juce::String& text, const juce::String& vst3Id)
    {
        if (text.isEmpty() || vst3Id.isEmpty() || ! vst3Id.containsOnly ("0123456789"))
            return false;

        // Both sides are compared as unsigned 32-bit numbers, because an ID can exceed the range
        // of int. For a hash of 0x80000005 the IDs 2147483653 and, with the top bit cleared, 5
        // both match.
        const auto hash = (juce::uint32) text.hashCode();
        const auto id = (juce::uint32) vst3Id.getLargeIntValue();
        return id == hash || id == (hash & 0x7fffffffu);
    }

    int decimalsOf (const juce::String& numberText)
    {
        // Cuts the text after its number first, so a dot in the unit does not count: "-3.25 dB"
        // gives "-3.25" and then 2, while "6 dB" gives 0.
        const auto number = numberText.trim().initialSectionContainingOnly ("+-0123456789.eE");
        return number.containsChar ('.') ? number.fromFirstOccurrenceOf (".", false, false)
                                               .initialSectionContainingOnly ("0123456789")
                                               .length()
                                         : 0;
    }

    juce::String describeRange (const HostedParameter& p)
    {
        const auto unit = p.label.isNotEmpty() ? " " + p.label : juce::String();
        return PlainParameters::formatPlain (p.minimum) + " to " + PlainParameters::formatPlain (p.maximum) + unit;
    }
} // namespace

//==============================================================================
PlainParameters::PlainParameters (const Hosting::HostedPlugin& plugin)
{
    // Has to come before getInstance, which is used below without a further check.
    if (! plugin.isLoaded())
        failRuntime (plugin.getError());

    auto& instance = plugin.getInstance();
    const auto& hosted = instance.getParameters();
    const auto* bypass = instance.getBypassParameter();

    for (int i = 0; i < hosted.size(); ++i)
    {
        HostedParameter p;
        p.parameter = hosted[i];
        p.index = i;
        p.name = p.parameter->getName (1024);
        p.label = p.parameter->getLabel();
        p.isHostBypass = p.parameter == bypass;

        if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (p.parameter))
            p.vst3Id = withId->getParameterID();

        // The module gives only the hash, so the textual ID is found by hashing likely spellings
        // of the name. "Output Gain" is tried as "output gain", "Output Gain" and "outputgain";
        // the first match wins, and with none stringId stays empty.
        for (const auto& candidate : { p.name.toLowerCase(), p.name, p.name.toLowerCase().removeCharacters (" ") })
        {
            if (textualIdMatches (candidate, p.vst3Id))
            {
                p.stringId = candidate;
                break;
            }
        }

        p.numSteps = p.parameter->getNumSteps();
        const bool discrete = p.parameter->isDiscrete() && p.numSteps >= 2;
        const auto low = parseLeadingNumber (p.parameter->getText (0.0f, 1024));
        const auto high = parseLeadingNumber (p.parameter->getText (1.0f, 1024));

        // Both end texts must start with a finite number; "-inf" at one end is enough to leave
        // this branch. A choice with texts such as "2x" and "8x" counts as numeric and gets the
        // range 2 to 8, not step indices.
        if (low.has_value() && high.has_value())
        {
            p.numericText = true;
            // A module may show its larger number at 0, so the ends are sorted. The direction is
            // not lost, as the module's own text conversion handles it.
            p.minimum = std::min (*low, *high);
            p.maximum = std::max (*low, *high);
            p.isSwitch = discrete && p.numSteps == 2;
        }
        else if (discrete)
        {
            p.numericText = false;
            p.minimum = 0.0;
            p.maximum = p.numSteps - 1;
            p.isSwitch = p.numSteps == 2;
        }
        else
        {
            // Texts that are not numbers on a continuous parameter: address it by 0..1.
            p.numericText = false;
            // Clears the step count the module reported, because toNormalised and toPlain take 2
            // or more to mean a step index.
            p.numSteps = 0;
            p.minimum = 0.0;
            p.maximum = 1.0;
        }

        parameters.push_back (p);
    }
}

//==============================================================================
const HostedParameter* PlainParameters::find (const juce::String& nameOrId) const
{
    const auto wanted = nameOrId.trim();

    if (wanted.isEmpty())
        return nullptr;

    // The order settles clashes: an exact textual ID wins over another parameter whose name
    // matches when case is ignored. Hashes and the decimal ParamID come last.
    if (auto* byId = findByStringId (wanted))
        return byId;

    for (const auto& p : parameters)
        if (p.name.equalsIgnoreCase (wanted) || (p.stringId.isNotEmpty() && p.stringId.equalsIgnoreCase (wanted)))
            return &p;

    for (const auto& p : parameters)
        if (textualIdMatches (wanted.toLowerCase(), p.vst3Id) || (p.vst3Id.isNotEmpty() && p.vst3Id == wanted))
            return &p;

    return nullptr;
}

const HostedParameter* PlainParameters::findByStringId (const juce::String& id) const
{
    for (const auto& p : parameters)
        if ((p.stringId.isNotEmpty() && p.stringId == id) || textualIdMatches (id, p.vst3Id))
            return &p;

    return nullptr;
}

//==============================================================================
float PlainParameters::toNormalised (const HostedParameter& p, double plainValue) const
{
    if (p.numericText)
        return juce::jlimit (0.0f, 1.0f, p.parameter->getValueForText (Hosting::exactNumberText (plainValue)));

    // Step 2 of a choice with 4 steps becomes 2 / 3 = 0.667, and toPlain turns that back into
    // round (0.667 * 3) = 2.
    if (p.numSteps >= 2)
        return (float) juce::jlimit (0.0, 1.0, plainValue / (p.numSteps - 1));

    return (float) juce::jlimit (0.0, 1.0, plainValue);
}

double PlainParameters::toPlain (const HostedParameter& p, float normalised) const
{
    if (p.numericText)
    {
        if (const auto value = parseLeadingNumber (getText (p, normalised)))
            return *value;

        // Reached when a text between the ends has no leading number; the value is then taken as
        // linear across the range.
        return p.minimum + normalised * (p.maximum - p.minimum);
    }

    if (p.numSteps >= 2)
        return std::round (normalised * (p.numSteps - 1));

    return normalised;
}

juce::String PlainParameters::getText (const HostedParameter& p, float normalised) const
{
    return p.parameter->getText (normalised, 1024);
}

void PlainParameters::setPlainValue (const HostedParameter& p, double plainValue, const juce::String& source) const
{
    const auto prefix = source.isNotEmpty() ? source + ": " : juce::String();

    // Must precede the range test: NaN compares false with both bounds and would pass it.
    if (! std::isfinite (plainValue))
        failUsage (prefix + p.name + " needs a finite number");

    // Allows for rounding in the caller's arithmetic and grows with the range: -24 to 24 gives
    // 4.8e-8. What slips past a bound by this little is clamped before it is converted.
    const double tolerance = 1.0e-9 * std::max (1.0, p.maximum - p.minimum);

    if (plainValue < p.minimum - tolerance || plainValue > p.maximum + tolerance)
        failUsage (prefix + "value " + formatPlain (plainValue) + " for " + p.name + " is out of range ("
                   + describeRange (p) + ")");

    if (! p.numericText && p.numSteps >= 2 && plainValue != std::round (plainValue))
        failUsage (prefix + p.name + " takes a whole step from " + formatPlain (p.minimum) + " to "
                   + formatPlain (p.maximum) + ", not " + formatPlain (plainValue));

    const float normalised = toNormalised (p, juce::jlimit (p.minimum, p.maximum, plainValue));
    p.parameter->setValueNotifyingHost (normalised);

    // Read the value back through the module's own text: it must show the number we asked
    // for, to the precision it displays (the module snaps values to its step size).
    const double landed = getPlainValue (p);
    // Half a unit of the last digit shown. For a text of "6.0" that is 0.05, so a request for 6.04
    // passes and one for 6.2 fails. The parameter has already been set by then and is not put
    // back.
    const double resolution = p.numericText ? 0.5 * std::pow (10.0, -decimalsOf (getText (p, p.parameter->getValue()))) : 0.0;

    if (std::abs (landed - plainValue) > resolution + tolerance)
        failRuntime (prefix + "the module did not take " + p.name + " = " + formatPlain (plainValue) + ": it reports "
                     + formatPlain (landed));
}

juce::String PlainParameters::describeSettings() const
{
    juce::StringArray items;

    for (const auto& p : parameters)
    {
        auto item = p.name + " " + getText (p, p.parameter->getValue());

        if (p.label.isNotEmpty())
            item << " " << p.label;

        items.add (item);
    }

    return items.joinIntoString (" | ");
}

//==============================================================================
juce::String PlainParameters::formatPlain (double value)
{
    char text[64];
    // Trailing zeros are dropped, so 6.0 prints as "6" and 0.35 as "0.35".
    std::snprintf (text, sizeof (text), "%.6g", value);
    return text;
}

std::optional<double> PlainParameters::parseLeadingNumber (const juce::String& text)
{
    const auto utf8 = text.trim().toStdString();
    char* end = nullptr;
    const double value = std::strtod (utf8.c_str(), &end);

    // strtod leaves end at the start when it finds no number. It also accepts "inf" and "nan",
    // which the second test turns away.
    if (end == utf8.c_str() || ! std::isfinite (value))
        return std::nullopt;

    return value;
}
} // namespace BrisvaneHost
