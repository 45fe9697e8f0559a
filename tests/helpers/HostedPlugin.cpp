/*
 * Loads a VST3 bundle into one hosted instance and drives it through parameter names, bus layouts
 * and raw component state. The constructor does all the loading, and a failure leaves the instance
 * null with the reason in the error text. Methods that reach the instance dereference it
 * unchecked, so a caller confirms the load first.
 */
#include "HostedPlugin.h"

#include "RawVst3Module.h"

#include <cstdio>

HostedPlugin::HostedPlugin (const juce::File& bundle)
{
    // The format manager takes ownership of the format; the raw pointer stays only for the scan
    // below.
    auto* vst3 = new juce::VST3PluginFormat();
    formats.addFormat (vst3);

    juce::OwnedArray<juce::PluginDescription> found;
    vst3->findAllTypesForFile (found, bundle.getFullPathName());

    if (found.isEmpty())
    {
        error = "no VST3 plug-in found in " + bundle.getFullPathName();
        return;
    }

    // Copied because the scan's array deletes its descriptions when the constructor returns.
    description = *found[0];
    instance = formats.createPluginInstance (description, 48000.0, 512, error);

    if (instance == nullptr && error.isEmpty())
        error = "the module would not create an instance";
}

HostedPlugin::~HostedPlugin()
{
    if (instance != nullptr)
        instance->releaseResources();

    instance.reset();
}

// The match is exact, and the first of several equal names wins.
juce::AudioProcessorParameter* HostedPlugin::findParameter (const juce::String& name) const
{
    for (auto* parameter : instance->getParameters())
        if (parameter->getName (1024) == name)
            return parameter;

    return nullptr;
}

// For example, 6 becomes the text "6", which the parameter turns into its normalised value. An
// unknown name changes nothing.
void HostedPlugin::setPlainValue (const juce::String& name, double plainValue)
{
    if (auto* parameter = findParameter (name))
        parameter->setValueNotifyingHost (parameter->getValueForText (exactNumberText (plainValue)));
}

juce::String HostedPlugin::getValueText (const juce::String& name) const
{
    if (auto* parameter = findParameter (name))
        return parameter->getText (parameter->getValue(), 1024);

    return {};
}

bool HostedPlugin::setLayout (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output)
{
    // Starting from the current layout keeps buses after the first as they are.
    auto layout = instance->getBusesLayout();

    if (layout.inputBuses.isEmpty() || layout.outputBuses.isEmpty())
        return false;

    layout.inputBuses.getReference (0) = input;
    layout.outputBuses.getReference (0) = output;
    return instance->setBusesLayout (layout);
}

// The visitor's pointer stays null unless the instance reports a VST3 client. The caller gets no
// reference of its own.
Steinberg::Vst::IComponent* HostedPlugin::getComponent() const
{
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    };

    Visitor visitor;
    instance->getExtensions (visitor);
    return visitor.component;
}

std::optional<juce::MemoryBlock> HostedPlugin::getComponentState() const
{
    auto* component = getComponent();

    if (component == nullptr)
        return std::nullopt;

    RawVst3::MemoryStream stream;

    if (component->getState (&stream) != Steinberg::kResultOk)
        return std::nullopt;

    return stream.getData();
}

bool HostedPlugin::setComponentState (const juce::MemoryBlock& state) const
{
    auto* component = getComponent();

    if (component == nullptr)
        return false;

    RawVst3::MemoryStream stream (state);
    return component->setState (&stream) == Steinberg::kResultOk;
}

//==============================================================================
void processInBlocks (juce::AudioProcessor& processor, juce::AudioBuffer<float>& audio, int blockSize)
{
    juce::MidiBuffer midi;

    // With 1000 samples and blocks of 512, the passes take 512 and 488. The block size must be
    // above zero for the loop to advance.
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const int n = juce::jmin (blockSize, audio.getNumSamples() - start);
        // This buffer refers to the caller's samples, so processing it changes them in place.
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, n);
        processor.processBlock (block, midi);
        // Keeps events the processor emitted from entering the next block.
        midi.clear();
    }
}

juce::String exactNumberText (double value)
{
    // Seventeen significant digits identify a double exactly.
    char text[64];
    std::snprintf (text, sizeof (text), "%.17g", value);
    return text;
}
