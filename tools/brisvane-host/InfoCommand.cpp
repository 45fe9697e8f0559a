// brisvane-host info: what a host sees when it scans and opens the module.
#include "Args.h"
#include "Commands.h"
#include "PlainParameters.h"
#include "Settings.h"

#include <iostream>

namespace BrisvaneHost
{
namespace
{
    // One layout question, with the words to print kept beside the channel sets, so that the JSON
    // and the text output name a layout alike.
    struct LayoutProbe
    {
        const char* input;
        const char* output;
        juce::AudioChannelSet inputSet, outputSet;
    };

    // Both outputs list the answers in this order. The index matters: accepted in runInfo is
    // filled by walking this array and later read with the same i, so an entry may be added or
    // moved here without touching the rest.
    const LayoutProbe layoutProbes[] = {
        { "stereo", "stereo", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo() },
        { "mono", "mono", juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono() },
        { "mono", "stereo", juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo() },
        { "stereo", "mono", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono() },
    };

    // Takes a 0..1 value, so the default and the current value go through the same path.
    juce::String valueText (const PlainParameters& parameters, const HostedParameter& p, float normalised)
    {
        auto text = parameters.getText (p, normalised);

        // A switch or choice is set by its step index, which its text does not reveal, so the
        // index follows in brackets: text "On" with plain value 1 gives "On (1)". A numeric text
        // is followed by the unit instead, as in "6.0 dB".
        if (! p.numericText)
            return text + " (" + PlainParameters::formatPlain (parameters.toPlain (p, normalised)) + ")";

        return p.label.isNotEmpty() ? text + " " + p.label : text;
    }

    // Returns an array with one object per bus, in bus order. Channels and layout are those the
    // bus has now, so a disabled bus shows zero channels whatever it could carry when enabled.
    juce::var describeBuses (juce::AudioProcessor& processor, bool isInput)
    {
        juce::Array<juce::var> list;

        for (int i = 0; i < processor.getBusCount (isInput); ++i)
        {
            auto* bus = processor.getBus (isInput, i);
            // DynamicObject is reference counted. Wrapping the raw pointer in a var below takes
            // ownership, so it must not be deleted here.
            auto* item = new juce::DynamicObject();
            item->setProperty ("name", bus->getName());
            item->setProperty ("layout", bus->getCurrentLayout().getDescription());
            item->setProperty ("channels", bus->getNumberOfChannels());
            item->setProperty ("enabledByDefault", bus->isEnabledByDefault());
            list.add (juce::var (item));
        }

        return list;
    }

    /** A plain table: columns padded to their widest cell. */
    void printTable (std::ostream& out, const std::vector<juce::StringArray>& rows, const juce::String& indent)
    {
        // Two passes are needed: a column's width is known only after every row, headings
        // included, has been measured.
        std::vector<int> widths;

        for (const auto& row : rows)
            for (int c = 0; c < row.size(); ++c)
            {
                // c rises by one from 0, so a single push_back is enough to make room for it. Rows
                // may therefore differ in length, and a longer one simply adds columns.
                if ((int) widths.size() <= c)
                    widths.push_back (0);

                widths[(size_t) c] = std::max (widths[(size_t) c], row[c].length());
            }

        for (const auto& row : rows)
        {
            juce::String line (indent);

            // Two spaces separate the columns: with a widest cell of 4, the cell "id" is padded to
            // 6 characters. The last cell of a row gets no padding.
            for (int c = 0; c < row.size(); ++c)
                line << (c + 1 < row.size() ? row[c].paddedRight (' ', widths[(size_t) c] + 2) : row[c]);

            // When the last cell is empty, the padding of the cell before it would be left at the
            // end of the line.
            out << line.trimEnd() << "\n";
        }
    }
} // namespace

int runInfo (const Args& args)
{
    // Comes first because the next statement reads positional argument 0.
    args.expectPositional (1, "a bundle: brisvane-host info BUNDLE");

    // A bundle that cannot be loaded throws a HostError here, before anything is printed, and main
    // turns it into the message and the exit code. The references below point into this object, so
    // it has to outlive them.
    const Hosting::HostedPlugin plugin (resolvePath (args.getPositional()[0]));
    const PlainParameters parameters (plugin);
    auto& instance = plugin.getInstance();
    const auto& description = plugin.getDescription();

    // Layouts are asked for before the instance is prepared, as a host does when it sets up a track.
    std::vector<bool> accepted;

    for (const auto& probe : layoutProbes)
        accepted.push_back (plugin.supportsLayout (probe.inputSet, probe.outputSet));

    // The JSON branch returns before the text output starts, so that standard output holds one
    // JSON object and nothing else.
    if (args.has ("json"))
    {
        auto* root = new juce::DynamicObject();
        root->setProperty ("name", description.name);
        root->setProperty ("vendor", description.manufacturerName);
        root->setProperty ("version", description.version);
        root->setProperty ("category", description.category);
        root->setProperty ("format", description.pluginFormatName);
        root->setProperty ("bundle", description.fileOrIdentifier);
        // The ID is a signed integer and is shown as its unsigned bit pattern without leading
        // zeros: 255 gives "ff", -1 gives "ffffffff".
        root->setProperty ("uniqueId", juce::String::toHexString (description.uniqueId));
        root->setProperty ("isInstrument", description.isInstrument);

        auto* buses = new juce::DynamicObject();
        buses->setProperty ("inputs", describeBuses (instance, true));
        buses->setProperty ("outputs", describeBuses (instance, false));
        root->setProperty ("buses", juce::var (buses));

        // The array is copied when it is set as a property, so it has to be complete before
        // setProperty. The same holds for params below.
        juce::Array<juce::var> layouts;

        for (size_t i = 0; i < std::size (layoutProbes); ++i)
        {
            auto* item = new juce::DynamicObject();
            item->setProperty ("input", layoutProbes[i].input);
            item->setProperty ("output", layoutProbes[i].output);
            // Indexing a vector<bool> yields a proxy object, not a bool. The cast is needed for
            // the conversion to a var.
            item->setProperty ("accepted", (bool) accepted[i]);
            layouts.add (juce::var (item));
        }

        root->setProperty ("layouts", layouts);
        root->setProperty ("acceptsMidi", instance.acceptsMidi());
        root->setProperty ("producesMidi", instance.producesMidi());
        root->setProperty ("programs", instance.getNumPrograms());

        juce::Array<juce::var> params;

        for (const auto& p : parameters)
        {
            auto* item = new juce::DynamicObject();
            item->setProperty ("index", p.index);
            item->setProperty ("name", p.name);
            item->setProperty ("id", p.stringId);
            item->setProperty ("vst3Id", p.vst3Id);
            item->setProperty ("label", p.label);
            item->setProperty ("min", p.minimum);
            item->setProperty ("max", p.maximum);
            // The parameter holds its default as 0..1. It is converted to plain units here so that
            // it can be compared directly with min, max and value.
            item->setProperty ("default", parameters.toPlain (p, p.parameter->getDefaultValue()));
            item->setProperty ("defaultText", parameters.getText (p, p.parameter->getDefaultValue()));
            item->setProperty ("value", parameters.getPlainValue (p));
            item->setProperty ("valueText", parameters.getText (p, p.parameter->getValue()));
            // The raw 0..1 value stands beside the plain one, so a reader of the JSON can see how
            // the module maps its range.
            item->setProperty ("normalisedValue", p.parameter->getValue());
            // 0 stands for a continuous parameter. A real step count is given only when the module
            // calls the parameter discrete.
            item->setProperty ("steps", p.parameter->isDiscrete() ? p.numSteps : 0);
            item->setProperty ("automatable", p.parameter->isAutomatable());
            item->setProperty ("hostBypass", p.isHostBypass);
            params.add (juce::var (item));
        }

        root->setProperty ("parameters", params);
        std::cout << juce::JSON::toString (juce::var (root)) << "\n";
        return exitOk;
    }

    auto& out = std::cout;
    out << "Plug-in     " << description.name << "\n"
        << "Vendor      " << description.manufacturerName << "\n"
        << "Version     " << description.version << "\n"
        << "Category    " << description.category << "\n"
        << "Format      " << description.pluginFormatName << (description.isInstrument ? " instrument" : " effect")
        << ", unique ID " << juce::String::toHexString (description.uniqueId) << "\n"
        << "Bundle      " << description.fileOrIdentifier << "\n\n";

    out << "Buses\n";

    // Inputs come first, then outputs, and the number restarts at 0 for each direction, as JUCE's
    // bus indices do.
    for (const bool isInput : { true, false })
        for (int i = 0; i < instance.getBusCount (isInput); ++i)
        {
            auto* bus = instance.getBus (isInput, i);
            out << "  " << (isInput ? "input  " : "output ") << i << "  " << bus->getName().quoted() << "  "
                << bus->getCurrentLayout().getDescription().toLowerCase()
                << (bus->isEnabledByDefault() ? "" : " (off by default)") << "\n";
        }

    out << "\nLayouts\n";

    // "stereo" has six characters, so padding to 6 lines up the arrows and the answers.
    for (size_t i = 0; i < std::size (layoutProbes); ++i)
        out << "  " << juce::String (layoutProbes[i].input).paddedRight (' ', 6) << " -> "
            << juce::String (layoutProbes[i].output).paddedRight (' ', 6) << "  " << (accepted[i] ? "accepted" : "refused")
            << "\n";

    out << "\nMIDI        input " << (instance.acceptsMidi() ? "yes" : "no") << ", output "
        << (instance.producesMidi() ? "yes" : "no") << "\n"
        << "Programs    " << instance.getNumPrograms() << "\n\n";

    out << "Parameters (" << parameters.size() << ")\n";

    std::vector<juce::StringArray> rows;
    // The headings are an ordinary row and count towards the column widths. The last column, for
    // the notes, has no heading.
    rows.push_back ({ "#", "name", "id", "vst3 id", "label", "min", "max", "default", "current", "" });

    for (const auto& p : parameters)
    {
        // Collects only what is out of the ordinary. A continuous, automatable parameter that is
        // not the host bypass has no notes, and its line ends after the current value.
        juce::StringArray notes;

        if (p.isHostBypass)
            notes.add ("host bypass");

        if (p.parameter->isDiscrete())
            notes.add (juce::String (p.numSteps) + " steps");

        if (! p.parameter->isAutomatable())
            notes.add ("not automatable");

        // The cells must follow the order of the headings above. A missing ID or label is shown as
        // "-" so that the gap can't be mistaken for a shifted column.
        rows.push_back ({ juce::String (p.index),
                          p.name,
                          p.stringId.isNotEmpty() ? p.stringId : juce::String ("-"),
                          p.vst3Id,
                          p.label.isNotEmpty() ? p.label : juce::String ("-"),
                          PlainParameters::formatPlain (p.minimum),
                          PlainParameters::formatPlain (p.maximum),
                          valueText (parameters, p, p.parameter->getDefaultValue()),
                          valueText (parameters, p, p.parameter->getValue()),
                          notes.joinIntoString (", ") });
    }

    printTable (out, rows, "  ");
    return exitOk;
}
} // namespace BrisvaneHost
