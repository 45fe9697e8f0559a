#include "FuzzSupport.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace Fuzz
{
namespace
{
    const char* const ids[] = { "bypass", "input", "drive", "output" };

    // Away from every default and from the first factory row, so a change shows.
    const float startValues[] = { 1.0f, 6.5f, 0.42f, -7.5f };
    const char* const startName = "Fuzz Start";

    char homeFolder[] = "/tmp/brisvane-fuzz-home-XXXXXX";

    juce::MemoryBlock& startBlob()
    {
        static juce::MemoryBlock blob;
        return blob;
    }

    void removeHome()
    {
        juce::File (homeFolder).deleteRecursively();
    }

    float valueOf (BrisvaneProcessor& processor, const char* id)
    {
        return processor.apvts.getRawParameterValue (id)->load();
    }
} // namespace

void fail (const char* message)
{
    std::fprintf (stderr, "\n*** Brisvane fuzz check failed: %s\n", message);
    std::abort();
}

void initialise()
{
    if (::mkdtemp (homeFolder) == nullptr)
        fail ("cannot make a temporary HOME");

    ::setenv ("HOME", homeFolder, 1);
    ::unsetenv ("XDG_CONFIG_HOME");
    std::atexit (removeHome);

    // Lives as long as the process; the processors below are used until exit.
    static auto* juceRuntime = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juceRuntime);

    // The known setting every input starts from, as a blob this build wrote itself.
    BrisvaneProcessor source;

    for (size_t i = 0; i < 4; ++i)
    {
        auto* parameter = source.apvts.getParameter (ids[i]);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (startValues[i]));
    }

    source.presetManager.setActivePresetName (startName);
    source.getStateInformation (startBlob());
}

BrisvaneProcessor& subject()
{
    static auto* processor = new BrisvaneProcessor();
    return *processor;
}

BrisvaneProcessor& witness()
{
    static auto* processor = new BrisvaneProcessor();
    return *processor;
}

void reset (BrisvaneProcessor& processor)
{
    processor.setStateInformation (startBlob().getData(), (int) startBlob().getSize());

    if (! isUntouched (processor))
        fail ("the start blob does not restore the start setting");
}

bool isUntouched (BrisvaneProcessor& processor)
{
    for (size_t i = 0; i < 4; ++i)
    {
        auto* parameter = processor.apvts.getParameter (ids[i]);

        if (valueOf (processor, ids[i]) != parameter->convertFrom0to1 (parameter->convertTo0to1 (startValues[i])))
            return false;
    }

    return processor.presetManager.getActivePresetName() == startName;
}

void checkParametersAreSane (BrisvaneProcessor& processor)
{
    for (auto* id : ids)
    {
        auto* parameter = processor.apvts.getParameter (id);
        const auto value = valueOf (processor, id);
        const auto& range = parameter->getNormalisableRange();

        if (! std::isfinite (value))
            fail (juce::String (id + juce::String (" is not finite")).toRawUTF8());

        if (value < range.start || value > range.end)
            fail ((id + juce::String (" is outside its range: ") + juce::String (value)).toRawUTF8());

        const auto normalised = parameter->getValue();

        if (! std::isfinite (normalised) || normalised < 0.0f || normalised > 1.0f)
            fail ((id + juce::String (" has a host value outside 0..1")).toRawUTF8());
    }
}

void checkSameSetting (BrisvaneProcessor& a, BrisvaneProcessor& b)
{
    for (auto* id : ids)
        if (valueOf (a, id) != valueOf (b, id))
            fail ((id + juce::String (" differs after a state round trip: ") + juce::String (valueOf (a, id))
                   + " became " + juce::String (valueOf (b, id)))
                      .toRawUTF8());

    if (a.presetManager.getActivePresetName() != b.presetManager.getActivePresetName())
        fail ("presetName differs after a state round trip");
}

void checkStateRoundTrip()
{
    juce::MemoryBlock blob;
    subject().getStateInformation (blob);

    reset (witness());
    witness().setStateInformation (blob.getData(), (int) blob.getSize());

    checkParametersAreSane (witness());
    checkSameSetting (subject(), witness());
}
} // namespace Fuzz
