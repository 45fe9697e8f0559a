/*
 * Loads one VST3 bundle through JUCE and lets its parameters be set and read in their own units.
 * The constructor checks the bundle, creates the instance and calls readParameters, which works
 * out each parameter's range and textual ID from what the module reports. toNormalised and toPlain
 * convert between that range and the 0..1 the module works in, and setPlainValue uses them to set
 * a value and confirm it by reading it back. The HostedParameter entries point into the instance,
 * so they are valid only as long as it lives. When loading fails, explainUnloadableModule looks
 * for the reason.
 */
#include "HostedPlugin.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/utsname.h>

namespace BrisvaneHost
{
namespace
{
    /** Where JUCE looks for the module inside a bundle on Linux:
        NAME.vst3/Contents/<machine>-linux/NAME.so. */
    juce::File moduleFileFor (const juce::File& bundle)
    {
        struct utsname machine
        {
        };
        // The folder is named after the machine the host runs on, so Brisvane.vst3 on x86_64 gives
        // Contents/x86_64-linux/Brisvane.so. The fixed name is used only if uname fails.
        const juce::String arch = ::uname (&machine) == 0 ? juce::String (machine.machine) : juce::String ("x86_64");

        return bundle.getChildFile ("Contents")
            .getChildFile (arch + "-linux")
            .getChildFile (bundle.getFileNameWithoutExtension() + ".so");
    }

    /** JUCE's VST3 client numbers a parameter by the hash of its textual ID, with the top
        bit cleared when it is built Studio One compatible (the default). */
    bool textualIdMatches (const juce::String& text, const juce::String& vst3Id)
    {
        // An ID that is not purely digits cannot be such a hash, and an empty text must not match
        // by chance.
        if (text.isEmpty() || vst3Id.isEmpty() || ! vst3Id.containsOnly ("0123456789"))
            return false;

        const auto hash = (juce::uint32) text.hashCode();
        const auto id = (juce::uint32) vst3Id.getLargeIntValue();
        // A text whose hash is 0x9abcdef0 matches the ID 0x9abcdef0 and also 0x1abcdef0, the same
        // number without its top bit.
        return id == hash || id == (hash & 0x7fffffffu);
    }

    // Digits after the point in a displayed value: "-5.50 dB" gives 2 and "6 dB" gives 0.
    // setPlainValue takes the display's precision from it.
    int decimalsOf (const juce::String& numberText)
    {
        const auto number = numberText.trim().initialSectionContainingOnly ("+-0123456789.eE");
        return number.containsChar ('.') ? number.fromFirstOccurrenceOf (".", false, false)
                                               .initialSectionContainingOnly ("0123456789")
                                               .length()
                                         : 0;
    }

    juce::String describeRange (const HostedParameter& p)
    {
        const auto unit = p.label.isNotEmpty() ? " " + p.label : juce::String();
        return HostedPlugin::formatPlain (p.minimum) + " to " + HostedPlugin::formatPlain (p.maximum) + unit;
    }
} // namespace

//==============================================================================
HostedPlugin::HostedPlugin (const juce::File& bundle)
{
    const auto path = bundle.getFullPathName();

    if (! bundle.exists())
        failRuntime ("no such bundle: " + path);

    if (! bundle.hasFileExtension (".vst3"))
        failRuntime ("not a VST3 bundle (the name must end in .vst3): " + path);

    if (! bundle.isDirectory())
        failRuntime ("not a VST3 bundle: " + path
                     + " is a file; on Linux a .vst3 is a folder holding Contents/x86_64-linux/<name>.so");

    const auto module = moduleFileFor (bundle);

    if (! module.existsAsFile())
        failRuntime ("the bundle " + path + " has no module for this machine: "
                     + module.getRelativePathFrom (bundle) + " is missing");

    // The format manager owns the format from the next line on; the pointer stays usable for the
    // scan below.
    auto* vst3 = new juce::VST3PluginFormat();
    formats.addFormat (vst3);

    juce::OwnedArray<juce::PluginDescription> found;
    vst3->findAllTypesForFile (found, path);

    // The scan gives an empty list and no reason when the module does not load, so the reason is
    // looked for separately.
    if (found.isEmpty())
        failRuntime ("cannot load the VST3 module " + module.getFullPathName() + ": " + explainUnloadableModule (bundle));

    // Only the first plug-in in the module is used.
    description = *found[0];

    juce::String error;
    instance = formats.createPluginInstance (description, 48000.0, 512, error);

    if (instance == nullptr)
        failRuntime ("the module " + module.getFullPathName() + " would not create its plug-in"
                     + (error.isNotEmpty() ? ": " + error : juce::String()));

    readParameters();
}

HostedPlugin::~HostedPlugin()
{
    if (instance != nullptr)
        instance->releaseResources();

    // Destroyed here, before any member, so that the instance goes before the format manager
    // whatever order they are declared in.
    instance.reset();
}

void HostedPlugin::readParameters()
{
    const auto& hosted = instance->getParameters();
    // This may be null, in which case no parameter is marked as the bypass.
    const auto* bypass = instance->getBypassParameter();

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

        // The module gives only the number, not the text it was hashed from, so likely spellings
        // are tried: "Hi Cut" is tested as "hi cut", "Hi Cut" and "hicut". The first that matches
        // is kept; without a match stringId stays empty, and findParameterByStringId can still
        // match the hash.
        for (const auto& candidate : { p.name.toLowerCase(), p.name, p.name.toLowerCase().removeCharacters (" ") })
        {
            if (textualIdMatches (candidate, p.vst3Id))
            {
                p.stringId = candidate;
                break;
            }
        }

        p.numSteps = p.parameter->getNumSteps();
        // At least two steps are required because the conversions divide by numSteps - 1.
        const bool discrete = p.parameter->isDiscrete() && p.numSteps >= 2;
        // The range is read from the texts at both ends of the travel. "-24.0" and "24.0" give -24
        // to 24, and min and max below also cover a parameter that runs downwards. If either end
        // is not a finite number, such as "-inf", the texts are not used.
        const auto low = parseLeadingNumber (p.parameter->getText (0.0f, 1024));
        const auto high = parseLeadingNumber (p.parameter->getText (1.0f, 1024));

        if (low.has_value() && high.has_value())
        {
            p.numericText = true;
            p.minimum = std::min (*low, *high);
            p.maximum = std::max (*low, *high);
            p.isSwitch = discrete && p.numSteps == 2;
        }
        else if (discrete)
        {
            // Choices shown as words are addressed by step index: four choices run from 0 to 3,
            // and an Off/On switch from 0 to 1.
            p.numericText = false;
            p.minimum = 0.0;
            p.maximum = p.numSteps - 1;
            p.isSwitch = p.numSteps == 2;
        }
        else
        {
            // Texts that are not numbers on a continuous parameter: address it by 0..1.
            p.numericText = false;
            // JUCE reports a very large step count for a continuous parameter. Zero keeps the
            // value out of the step branches in toNormalised, toPlain and setPlainValue.
            p.numSteps = 0;
            p.minimum = 0.0;
            p.maximum = 1.0;
        }

        parameters.push_back (p);
    }
}

//==============================================================================
const HostedParameter* HostedPlugin::findParameter (const juce::String& nameOrId) const
{
    const auto wanted = nameOrId.trim();

    if (wanted.isEmpty())
        return nullptr;

    // An exact ID wins over everything else, so a parameter whose name happens to equal another's
    // ID does not hide it. Names and known IDs in any letter case come next, then the hash of the
    // lower-cased text and the bare VST3 number.
    if (auto* byId = findParameterByStringId (wanted))
        return byId;

    for (const auto& p : parameters)
        if (p.name.equalsIgnoreCase (wanted) || (p.stringId.isNotEmpty() && p.stringId.equalsIgnoreCase (wanted)))
            return &p;

    for (const auto& p : parameters)
        if (textualIdMatches (wanted.toLowerCase(), p.vst3Id) || (p.vst3Id.isNotEmpty() && p.vst3Id == wanted))
            return &p;

    return nullptr;
}

const HostedParameter* HostedPlugin::findParameterByStringId (const juce::String& id) const
{
    // The hash test finds parameters whose ID readParameters could not guess from the name.
    for (const auto& p : parameters)
        if ((p.stringId.isNotEmpty() && p.stringId == id) || textualIdMatches (id, p.vst3Id))
            return &p;

    return nullptr;
}

//==============================================================================
float HostedPlugin::toNormalised (const HostedParameter& p, double plainValue) const
{
    // The module turns the text into a position itself, so a scale that is not linear needs no
    // knowledge of it here. All 17 digits are passed, as a rounded text could land on a
    // neighbouring value.
    if (p.numericText)
        return juce::jlimit (0.0f, 1.0f, p.parameter->getValueForText (formatExact (plainValue)));

    // Steps are evenly spaced: with five of them, step 2 is 2 / 4 = 0.5, and toPlain gets back
    // round (0.5 * 4) = 2.
    if (p.numSteps >= 2)
        return (float) juce::jlimit (0.0, 1.0, plainValue / (p.numSteps - 1));

    return (float) juce::jlimit (0.0, 1.0, plainValue);
}

double HostedPlugin::toPlain (const HostedParameter& p, float normalised) const
{
    if (p.numericText)
    {
        if (const auto value = parseLeadingNumber (getText (p, normalised)))
            return *value;

        // Reached when the ends show numbers but this position does not. It assumes a linear
        // scale: 0.75 in -24 to 24 gives -24 + 0.75 * 48 = 12.
        return p.minimum + normalised * (p.maximum - p.minimum);
    }

    if (p.numSteps >= 2)
        return std::round (normalised * (p.numSteps - 1));

    return normalised;
}

juce::String HostedPlugin::getText (const HostedParameter& p, float normalised) const
{
    return p.parameter->getText (normalised, 1024);
}

void HostedPlugin::setPlainValue (const HostedParameter& p, double plainValue, const juce::String& source)
{
    const auto prefix = source.isNotEmpty() ? source + ": " : juce::String();

    // This has to come before the range test, which a NaN would pass because its comparisons are
    // all false.
    if (! std::isfinite (plainValue))
        failUsage (prefix + p.name + " needs a finite number");

    // Allows for rounding at the limits and grows with the range: 4.8e-8 for a range of 48. What
    // lies beyond a limit by less than this is clamped before it is set.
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
    // Half a unit of the last digit shown. If the module shows one decimal this is 0.05, so asking
    // for -5.52 and reading -5.5 passes, while reading -5.6 fails. Steps must match but for the
    // tolerance.
    const double resolution = p.numericText ? 0.5 * std::pow (10.0, -decimalsOf (getText (p, p.parameter->getValue()))) : 0.0;

    // The parameter has been changed by now and is not put back when this fails.
    if (std::abs (landed - plainValue) > resolution + tolerance)
        failRuntime (prefix + "the module did not take " + p.name + " = " + formatPlain (plainValue) + ": it reports "
                     + formatPlain (landed));
}

bool HostedPlugin::supportsLayout (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output)
{
    auto layout = instance->getBusesLayout();

    if (layout.inputBuses.isEmpty() || layout.outputBuses.isEmpty())
        return false;

    // Only the first bus on each side is replaced in this copy; further buses keep their layout.
    // The instance is asked but not changed.
    layout.inputBuses.getReference (0) = input;
    layout.outputBuses.getReference (0) = output;
    return instance->checkBusesLayoutSupported (layout);
}

juce::String HostedPlugin::describeSettings() const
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

juce::MemoryBlock HostedPlugin::getState()
{
    juce::MemoryBlock state;
    instance->getStateInformation (state);
    return state;
}

void HostedPlugin::setState (const juce::MemoryBlock& state)
{
    // The parameter list needs no rereading afterwards: describeSettings asks each parameter for
    // its value at the time of the call.
    instance->setStateInformation (state.getData(), (int) state.getSize());
}

//==============================================================================
juce::String HostedPlugin::formatPlain (double value)
{
    char text[64];
    // Short form for messages, with six significant digits: 1234567 reads 1.23457e+06.
    std::snprintf (text, sizeof (text), "%.6g", value);
    return text;
}

juce::String HostedPlugin::formatExact (double value)
{
    char text[64];
    // 17 significant digits are enough to get the same double back when the text is parsed: 0.1
    // becomes 0.10000000000000001.
    std::snprintf (text, sizeof (text), "%.17g", value);
    return text;
}

std::optional<double> HostedPlugin::parseLeadingNumber (const juce::String& text)
{
    const auto utf8 = text.trim().toStdString();
    char* end = nullptr;
    const double value = std::strtod (utf8.c_str(), &end);

    // Text after the number is ignored, so "-5.5 dB" gives -5.5. Text without a number leaves end
    // at the start, and strtod's own "inf" and "nan" are turned down as not finite.
    if (end == utf8.c_str() || ! std::isfinite (value))
        return std::nullopt;

    return value;
}

//==============================================================================
juce::String explainUnloadableModule (const juce::File& bundle)
{
    // The tests go from the file to its contents to the loader, and the first that fails gives the
    // reason.
    const auto module = moduleFileFor (bundle);
    juce::MemoryBlock head;

    if (! module.existsAsFile())
        return module.getFullPathName() + " is missing";

    {
        // The block closes the file before the loader opens it.
        juce::FileInputStream in (module);

        if (! in.openedOk())
            return "the file cannot be read (" + in.getStatus().getErrorMessage() + ")";

        in.readIntoMemoryBlock (head, 4);
    }

    // The size is tested first so that a file shorter than four bytes is not compared past its
    // end. The literal is in two parts because E is a hexadecimal digit and would otherwise become
    // part of the \x7f escape.
    if (head.getSize() < 4 || std::memcmp (head.getData(), "\x7f"
                                                           "ELF",
                                           4)
                                  != 0)
        return "it is not a shared library (no ELF header)";

    ::dlerror();
    // RTLD_NOW resolves the module's functions at once, so a missing symbol fails here with a
    // message that names it and not at some later call.
    void* handle = ::dlopen (module.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);

    if (handle == nullptr)
    {
        const char* message = ::dlerror();
        return message != nullptr ? juce::String (message) : juce::String ("the dynamic loader refused it");
    }

    const bool hasFactory = ::dlsym (handle, "GetPluginFactory") != nullptr;
    ::dlclose (handle);

    // The first answer is reached by elimination and holds only if JUCE has already found nothing
    // in the module; a module that works would get it too.
    return hasFactory ? "its ModuleEntry failed, or its factory lists no audio effect class"
                      : "it exports no GetPluginFactory, so it is not a VST3 module";
}
} // namespace BrisvaneHost
