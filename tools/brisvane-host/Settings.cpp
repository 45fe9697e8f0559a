/*
 * Turns the command line's settings options into a Settings value and later plays it onto a loaded
 * plug-in. The work is split in two: fromArgs settles the files, the factory preset's name and the
 * --set syntax, while applyTo looks ids and names up among the plug-in's parameters. The state
 * file is read into memory in the first half, but the user preset file is parsed in the second, so
 * it must still be readable then. Bad input leaves through failUsage or failRuntime, and the code
 * after those calls relies on their not returning.
 */
#include "Settings.h"

#include "presets/PresetManager.h"
#include "state/ParameterIds.h"

#include <iostream>

namespace BrisvaneHost
{
namespace
{
    // Other words give nothing rather than an error, so that parseAssignment can report the whole
    // --set text.
    std::optional<double> parseSwitchWord (const juce::String& text)
    {
        const auto word = text.trim().toLowerCase();

        if (word == "on" || word == "true" || word == "yes")
            return 1.0;

        if (word == "off" || word == "false" || word == "no")
            return 0.0;

        return std::nullopt;
    }

    // The result points into the table that PresetManager::factory() hands out, so it is valid
    // only while that table lives. The comparison is case-sensitive; findFactoryPreset adds the
    // looser match.
    const FactoryPreset* findFactoryRow (const juce::String& exactName)
    {
        for (const auto& row : PresetManager::factory())
            if (exactName == row.name)
                return &row;

        return nullptr;
    }

    // A folder passes exists(), so it needs its own test to get a message that fits. The option is
    // passed in because --state-in and --preset-file both come through here.
    void checkReadableFile (const juce::File& file, const juce::String& option)
    {
        if (! file.exists())
            failRuntime (option + ": no such file: " + file.getFullPathName());

        if (file.isDirectory())
            failRuntime (option + ": " + file.getFullPathName() + " is a folder, not a file");

        if (! file.hasReadAccess())
            failRuntime (option + ": cannot read " + file.getFullPathName());
    }
} // namespace

//==============================================================================
ParameterAssignment parseAssignment (const juce::String& text)
{
    // Must not return: the code after each call counts on an '=' being there, on both halves being
    // filled, or on a value having been set.
    const auto malformed = [&text]
    {
        failUsage ("malformed --set " + text.quoted() + ": expected NAME=VALUE with a number, e.g. --set input=6");
    };

    if (! text.containsChar ('='))
        malformed();

    ParameterAssignment assignment;
    assignment.text = text;
    // The split is at the first '=', so "drive = 0.35" gives "drive" and "0.35", while "a=b=1"
    // leaves "b=1" as the value text.
    assignment.name = text.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto valueText = text.fromFirstOccurrenceOf ("=", false, false).trim();

    if (assignment.name.isEmpty() || valueText.isEmpty())
        malformed();

    // A number is tried first: "bypass=1" is stored as 1.0 without the switch mark, "bypass=on" as
    // 1.0 with it. The mark is what lets applyTo tell the two apart later.
    if (const auto number = parseNumber (valueText))
        assignment.value = *number;
    else if (const auto word = parseSwitchWord (valueText))
    {
        assignment.value = *word;
        assignment.isSwitchWord = true;
    }
    else
        malformed();

    return assignment;
}

std::optional<juce::String> findFactoryPreset (const juce::String& name)
{
    // An exact match wins at once, so rows whose names differ only in letter case can still be
    // picked one by one.
    if (const auto* row = findFactoryRow (name))
        return juce::String (row->name);

    std::optional<juce::String> match;

    for (const auto& row : PresetManager::factory())
    {
        if (name.equalsIgnoreCase (row.name))
        {
            // A second loose match makes the name ambiguous. If the table held "Warm" and "WARM",
            // "warm" would give nothing, while "Warm" would have been settled above.
            if (match.has_value())
                return std::nullopt;

            match = juce::String (row.name);
        }
    }

    return match;
}

std::vector<PresetFileEntry> readPresetFile (const juce::File& file)
{
    // fromArgs has checked the same path, but this function can also be called on its own, and the
    // file may have changed in between.
    checkReadableFile (file, "--preset-file");

    const auto xml = juce::parseXML (file);

    if (xml == nullptr)
        failRuntime ("--preset-file: " + file.getFullPathName() + " is not an XML preset file");

    if (! xml->getTagName().equalsIgnoreCase ("PARAMS"))
        failRuntime ("--preset-file: " + file.getFullPathName() + " has the root element <" + xml->getTagName()
                     + ">, not <PARAMS>");

    std::vector<PresetFileEntry> entries;

    // Children lacking either attribute are dropped here without a message, so they do not appear
    // in applyTo's skipped count.
    for (auto* child : xml->getChildIterator())
        if (child->hasAttribute ("id") && child->hasAttribute ("value"))
            entries.push_back ({ child->getStringAttribute ("id"), child->getStringAttribute ("value") });

    return entries;
}

//==============================================================================
Settings Settings::fromArgs (const Args& args, const std::vector<NamedPath>& outputs)
{
    Settings settings;

    if (const auto path = args.get ("state-in"))
    {
        settings.stateIn = resolvePath (*path);
        checkReadableFile (*settings.stateIn, "--state-in");
    }

    if (const auto name = args.get ("preset"))
    {
        // Keeps the table's spelling, not the user's, because applyTo finds the row again by exact
        // name. An ambiguous name ends in the same error as an unknown one.
        settings.factoryPreset = findFactoryPreset (*name);

        if (! settings.factoryPreset.has_value())
            failUsage ("unknown factory preset " + name->quoted() + " (brisvane-host presets lists the "
                       + juce::String ((int) PresetManager::factory().size()) + " names)");
    }

    if (const auto path = args.get ("preset-file"))
    {
        settings.presetFile = resolvePath (*path);
        checkReadableFile (*settings.presetFile, "--preset-file");
    }

    for (const auto& text : args.getAll ("set"))
        settings.assignments.push_back (parseAssignment (text));

    checkOutputs (outputs, inputsOf (args));

    // applyTo works from these bytes and does not open the state file again; it uses stateIn only
    // for its message.
    if (settings.stateIn.has_value())
        settings.state = readStateFile (*settings.stateIn);

    return settings;
}

void Settings::applyTo (Hosting::HostedPlugin& plugin, const PlainParameters& parameters, std::ostream& out) const
{
    // The state goes first because it carries the module's parameters together; set later, it
    // would overwrite what the presets and --set had put there.
    if (state.has_value())
    {
        plugin.setState (state->forHost);
        out << "state      restored from " << stateIn->getFullPathName() << " (" << state->fileSize << " bytes"
            << (state->isComponentState ? ", a raw component state" : "") << ")\n";
    }

    if (factoryPreset.has_value())
    {
        // Relies on factoryPreset holding a name as findFactoryPreset returns it; any other
        // spelling would find no row, and the assertion is active in debug builds only.
        const auto* row = findFactoryRow (*factoryPreset);
        jassert (row != nullptr);

        // A factory row sets just these three parameters; the others keep what the state or the
        // module itself gave them.
        const std::pair<const char*, float> values[] = { { ParameterIds::input, row->inputDb }, { ParameterIds::drive, row->drive }, { ParameterIds::output, row->outputDb } };

        for (const auto& [id, value] : values)
        {
            const auto* p = parameters.findByStringId (id);

            if (p == nullptr)
                failRuntime ("--preset: the module has no parameter \"" + juce::String (id) + "\"");

            parameters.setPlainValue (*p, value, "--preset " + factoryPreset->quoted());
        }

        out << "preset     " << *factoryPreset << " (factory)\n";
    }

    if (presetFile.has_value())
    {
        // The plug-in's own loader rules: look each "id" up exactly, skip what names no
        // parameter or holds no finite number, and limit the rest to the range.
        int applied = 0, skipped = 0;

        // Entries are applied in document order, so when an id occurs twice the last usable value
        // stays, and both count as applied.
        for (const auto& entry : readPresetFile (*presetFile))
        {
            const auto* p = parameters.findByStringId (entry.id);
            const auto number = parseNumber (entry.valueText);

            if (p == nullptr || ! number.has_value())
            {
                std::cerr << "brisvane-host: --preset-file: skipped id=" << entry.id.quoted() << " value="
                          << entry.valueText.quoted()
                          << (p == nullptr ? " (no such parameter)" : " (not a finite number)") << "\n";
                ++skipped;
                continue;
            }

            // Out-of-range values are limited, not skipped: with a range of 0 to 1, "1.5" is set
            // as 1 and counts as applied. The limit works on plain values, so it comes before the
            // conversion to the normalised 0 to 1 that setValueNotifyingHost takes.
            const auto limited = juce::jlimit (p->minimum, p->maximum, *number);
            p->parameter->setValueNotifyingHost (parameters.toNormalised (*p, limited));
            ++applied;
        }

        out << "preset     " << presetFile->getFullPathName() << " (" << applied << " values applied";

        if (skipped > 0)
            out << ", " << skipped << " skipped";

        out << ")\n";
    }

    // Runs last and in list order, so a --set overrides both presets, and a later one overrides an
    // earlier one for the same parameter.
    for (const auto& assignment : assignments)
    {
        const auto* p = parameters.find (assignment.name);

        if (p == nullptr)
        {
            juce::StringArray known;

            for (const auto& q : parameters)
                known.add (q.stringId.isNotEmpty() ? q.stringId : q.name);

            failUsage ("unknown parameter " + assignment.name.quoted() + " in --set " + assignment.text.quoted()
                       + " (the module has: " + known.joinIntoString (", ") + ")");
        }

        // Without this test "drive=on" would quietly set a numeric parameter to 1. A plain number
        // for a switch is let through to setPlainValue.
        if (assignment.isSwitchWord && ! p->isSwitch)
            failUsage ("--set " + assignment.text + ": " + p->name + " takes a number, not on/off");

        parameters.setPlainValue (*p, assignment.value, "--set " + assignment.text);
    }
}
} // namespace BrisvaneHost
