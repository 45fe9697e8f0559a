#include "FuzzSupport.h"

#include "state/HostState.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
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

    juce::MemoryBlock& startBlobStorage()
    {
        static juce::MemoryBlock blob;
        return blob;
    }

    /** The tree a processor holds once the start blob is restored into it. */
    juce::ValueTree& startTree()
    {
        static juce::ValueTree tree;
        return tree;
    }

    /** True while the subject's last saved state was the start blob: it still holds the start. */
    bool subjectSavedTheStart = false;

    void removeHome()
    {
        juce::File (homeFolder).deleteRecursively();
    }

    /** A processor's four parameters and the values the audio thread reads, looked up once:
        every input reads them several times, and a lookup by ID is a search of strings. */
    struct Parameters
    {
        std::array<juce::RangedAudioParameter*, 4> parameters;
        std::array<std::atomic<float>*, 4> values;
    };

    const Parameters& parametersOf (BrisvaneProcessor& processor)
    {
        static BrisvaneProcessor* owners[2] = {};
        static Parameters found[2];

        for (size_t k = 0; k < 2; ++k)
        {
            if (owners[k] == &processor)
                return found[k];

            if (owners[k] == nullptr)
            {
                owners[k] = &processor;

                for (size_t i = 0; i < 4; ++i)
                {
                    found[k].parameters[i] = processor.apvts.getParameter (ids[i]);
                    found[k].values[i] = processor.apvts.getRawParameterValue (ids[i]);
                }

                return found[k];
            }
        }

        fail ("more processors than the fuzz support looks after");
    }

    /** The subject's blob restored into the witness: accepted, and the same setting. */
    void roundTrip (const juce::MemoryBlock& blob)
    {
        restoreOwnState (witness(), blob);

        checkParametersAreSane (witness());
        checkSameSetting (subject(), witness());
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

        BrisvaneProcessor source;

        for (size_t i = 0; i < 4; ++i)
        {
            auto* parameter = source.apvts.getParameter (ids[i]);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (startValues[i]));
        }

        source.presetManager.setActivePresetName (startName);
        source.getStateInformation (startBlobStorage());

        // The tree as a restore of that blob leaves it: what reset() puts back.
        BrisvaneProcessor restored;
        restoreOwnState (restored, startBlobStorage());

        if (! isUntouched (restored))
            fail ("the start blob does not restore the start setting");

        startTree() = restored.apvts.copyState();

        // Putting the tree back gives the same setting, from the defaults too; and the start's
        // own round trip holds, which checkStateRoundTrip then need not check again.
        reset (subject());

        if (! isUntouched (subject()))
            fail ("putting the start tree back does not give the start setting");

        juce::MemoryBlock blob;
        subject().getStateInformation (blob);

        if (blob != startBlob())
            fail ("the start setting does not save the start blob");

        roundTrip (blob);
        subjectSavedTheStart = true;
    }
} // namespace

void fail (const char* message)
{
    std::fprintf (stderr, "\n*** Brisvane fuzz check failed: %s\n", message);
    std::abort();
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

const juce::MemoryBlock& startBlob() { return startBlobStorage(); }

juce::MemoryBlock framedBlob (const uint8_t* data, size_t size)
{
    juce::MemoryOutputStream blob;
    blob.writeInt (0x21324356);
    blob.writeInt ((int) size);
    blob.write (data, size);
    blob.writeByte (0);
    return blob.getMemoryBlock();
}

void startInput()
{
    if (! subjectSavedTheStart)
        reset (subject());
}

void reset (BrisvaneProcessor& processor)
{
    const juce::ScopedLock lock (processor.presetManager.getStateTreeLock());
    processor.apvts.replaceState (startTree().createCopy());
}

bool isUntouched (BrisvaneProcessor& processor)
{
    for (size_t i = 0; i < 4; ++i)
    {
        auto* parameter = processor.apvts.getParameter (ids[i]);

        if (processor.apvts.getRawParameterValue (ids[i])->load() != parameter->convertFrom0to1 (parameter->convertTo0to1 (startValues[i])))
            return false;
    }

    return processor.presetManager.getActivePresetName() == startName;
}

void checkParametersAreSane (BrisvaneProcessor& processor)
{
    const auto& p = parametersOf (processor);

    for (size_t i = 0; i < 4; ++i)
    {
        const auto value = p.values[i]->load();
        const auto& range = p.parameters[i]->getNormalisableRange();

        if (! std::isfinite (value))
            fail ((ids[i] + juce::String (" is not finite")).toRawUTF8());

        if (value < range.start || value > range.end)
            fail ((ids[i] + juce::String (" is outside its range: ") + juce::String (value)).toRawUTF8());

        const auto normalised = p.parameters[i]->getValue();

        if (! std::isfinite (normalised) || normalised < 0.0f || normalised > 1.0f)
            fail ((ids[i] + juce::String (" has a host value outside 0..1")).toRawUTF8());
    }
}

void checkSameSetting (BrisvaneProcessor& a, BrisvaneProcessor& b)
{
    const auto& pa = parametersOf (a);
    const auto& pb = parametersOf (b);

    for (size_t i = 0; i < 4; ++i)
    {
        const auto va = pa.values[i]->load();
        const auto vb = pb.values[i]->load();

        if (va != vb)
            fail ((ids[i] + juce::String (" differs after a state round trip: ") + juce::String (va) + " became " + juce::String (vb)).toRawUTF8());
    }

    if (a.presetManager.getActivePresetName() != b.presetManager.getActivePresetName())
        fail ("presetName differs after a state round trip");
}

void restoreOwnState (BrisvaneProcessor& processor, const juce::MemoryBlock& blob)
{
    if (! HostState::restore (processor.apvts, processor.presetManager.getStateTreeLock(), blob.getData(), (int) blob.getSize()))
        fail ("the module's own saved state was refused");
}

void checkSavedTree (BrisvaneProcessor& processor)
{
    const auto& tree = processor.apvts.state;

    if (tree.getNumChildren() != 4)
        fail ("the saved tree has other children than one per parameter");

    if (tree.getProperty (HostState::presetNameKey).toString().length() > HostState::maxPresetNameLength)
        fail ("the saved presetName is longer than a kept one may be");

    const auto bypass = (double) tree.getChildWithProperty ("id", "bypass").getProperty ("value", -1.0);

    if (bypass != 0.0 && bypass != 1.0)
        fail ((juce::String ("the switch is saved as ") + juce::String (bypass)).toRawUTF8());
}

void checkStateRoundTrip()
{
    juce::MemoryBlock blob;
    subject().getStateInformation (blob);
    checkSavedTree (subject());

    // The start blob's round trip was checked once, at the start.
    subjectSavedTheStart = blob == startBlob();

    if (! subjectSavedTheStart)
        roundTrip (blob);
}
} // namespace Fuzz

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    Fuzz::initialise();
    return 0;
}
