/*
 * Loads a VST3 bundle in stages: checks on the path, a scan for plug-in descriptions, then the
 * creation of one instance. The first stage that fails leaves its reason in error and ends the
 * loading. The other methods work directly on that instance, so isLoaded() must be true before
 * they are called. Parameters are looked up by name and set through text, and layout requests
 * start from the instance's current layout.
 */
#include "HostedPlugin.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <optional>
#include <sys/utsname.h>

namespace Hosting
{
namespace
{
    /** Why the bundle cannot hold a module for this machine, or nothing when it can. */
    juce::String checkBundle (const juce::File& bundle)
    {
        // The tests run from the path inwards, so the message names the outermost thing that is
        // wrong; an empty string means that the module file exists, not that it will load.
        const auto path = bundle.getFullPathName();

        if (! bundle.exists())
            return "no such bundle: " + path;

        if (! bundle.hasFileExtension (".vst3"))
            return "not a VST3 bundle (the name must end in .vst3): " + path;

        if (! bundle.isDirectory())
            return "not a VST3 bundle: " + path
                   + " is a file; on Linux a .vst3 is a folder holding Contents/x86_64-linux/<name>.so";

        const auto module = moduleFileOf (bundle);

        if (! module.existsAsFile())
            return "the bundle " + path + " has no module for this machine: " + module.getRelativePathFrom (bundle)
                   + " is missing";

        return {};
    }

    /** The processor's layout with its main input and output replaced; nothing when it lacks
        either bus. */
    std::optional<juce::AudioProcessor::BusesLayout> withMainBuses (const juce::AudioProcessor& processor,
                                                                    const juce::AudioChannelSet& input,
                                                                    const juce::AudioChannelSet& output)
    {
        auto layout = processor.getBusesLayout();

        if (layout.inputBuses.isEmpty() || layout.outputBuses.isEmpty())
            return std::nullopt;

        // Index 0 is the main bus, present on both sides after the test above. Further buses, such
        // as a sidechain, keep their current layout.
        layout.inputBuses.getReference (0) = input;
        layout.outputBuses.getReference (0) = output;
        return layout;
    }
} // namespace

//==============================================================================
HostedPlugin::HostedPlugin (const juce::File& bundle)
{
    error = checkBundle (bundle);

    if (error.isNotEmpty())
        return;

    const auto module = moduleFileOf (bundle);
    // The format manager takes ownership of the format, so the raw pointer is not deleted here and
    // stays valid as long as formats does.
    auto* vst3 = new juce::VST3PluginFormat();
    formats.addFormat (vst3);

    juce::OwnedArray<juce::PluginDescription> found;
    vst3->findAllTypesForFile (found, bundle.getFullPathName());

    if (found.isEmpty())
    {
        // An empty scan carries no reason of its own, so the module is opened a second time just
        // to find one.
        error = "cannot load the VST3 module " + module.getFullPathName() + ": " + explainUnloadableModule (bundle);
        return;
    }

    // Only the first class found is used. It is copied because found deletes its entries when the
    // constructor returns.
    description = *found[0];

    juce::String creationError;
    instance = formats.createPluginInstance (description, 48000.0, 512, creationError);

    if (instance == nullptr)
        error = "the module " + module.getFullPathName() + " would not create its plug-in"
                + (creationError.isNotEmpty() ? ": " + creationError : juce::String());
}

HostedPlugin::~HostedPlugin()
{
    if (instance != nullptr)
        instance->releaseResources();

    instance.reset();
}

juce::AudioProcessorParameter* HostedPlugin::findParameter (const juce::String& name) const
{
    // The first match wins if two parameters share a name. The 1024 is the longest name asked for,
    // so that ordinary names are not shortened before the comparison.
    for (auto* parameter : instance->getParameters())
        if (parameter->getName (1024) == name)
            return parameter;

    return nullptr;
}

void HostedPlugin::setPlainValue (const juce::String& name, double plainValue)
{
    // A plain 6.0 becomes the text "6", which the parameter converts to the normalised 0 to 1
    // value that setValueNotifyingHost expects.
    if (auto* parameter = findParameter (name))
        parameter->setValueNotifyingHost (parameter->getValueForText (exactNumberText (plainValue)));
}

juce::String HostedPlugin::getValueText (const juce::String& name) const
{
    if (auto* parameter = findParameter (name))
        return parameter->getText (parameter->getValue(), 1024);

    return {};
}

bool HostedPlugin::supportsLayout (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output) const
{
    const auto layout = withMainBuses (*instance, input, output);
    // The instance is not asked at all when it lacks a main input or output; the answer is then
    // false.
    return layout.has_value() && instance->checkBusesLayoutSupported (*layout);
}

bool HostedPlugin::setLayout (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output)
{
    const auto layout = withMainBuses (*instance, input, output);
    return layout.has_value() && instance->setBusesLayout (*layout);
}

juce::MemoryBlock HostedPlugin::getState() const
{
    juce::MemoryBlock state;
    instance->getStateInformation (state);
    return state;
}

void HostedPlugin::setState (const juce::MemoryBlock& state)
{
    instance->setStateInformation (state.getData(), (int) state.getSize());
}

Steinberg::Vst::IComponent* HostedPlugin::getComponent() const
{
    // getExtensions calls back the visit method that fits the instance's format, so component
    // stays null unless a VST3 client is reported.
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    };

    Visitor visitor;
    instance->getExtensions (visitor);
    return visitor.component;
}

//==============================================================================
juce::File moduleFileOf (const juce::File& bundle)
{
    struct utsname machine
    {
    };
    // On an x86_64 machine Synth.vst3 gives Synth.vst3/Contents/x86_64-linux/Synth.so; the same
    // folder is assumed if uname fails.
    const juce::String arch = ::uname (&machine) == 0 ? juce::String (machine.machine) : juce::String ("x86_64");

    return bundle.getChildFile ("Contents")
        .getChildFile (arch + "-linux")
        .getChildFile (bundle.getFileNameWithoutExtension() + ".so");
}

juce::String explainUnloadableModule (const juce::File& bundle)
{
    const auto module = moduleFileOf (bundle);
    juce::MemoryBlock head;

    if (! module.existsAsFile())
        return module.getFullPathName() + " is missing";

    {
        juce::FileInputStream in (module);

        if (! in.openedOk())
            return "the file cannot be read (" + in.getStatus().getErrorMessage() + ")";

        in.readIntoMemoryBlock (head, 4);
    }

    // The literal is split because E is a hex digit: written in one piece, the escape would
    // swallow it.
    if (head.getSize() < 4 || std::memcmp (head.getData(), "\x7f"
                                                           "ELF",
                                           4)
                                  != 0)
        return "it is not a shared library (no ELF header)";

    ::dlerror();
    // The dlerror() call above clears any older message, so the one read below belongs to this
    // dlopen. RTLD_NOW resolves all functions at once, which makes an undefined symbol fail here
    // instead of at its first call.
    void* handle = ::dlopen (module.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);

    if (handle == nullptr)
    {
        const char* message = ::dlerror();
        return message != nullptr ? juce::String (message) : juce::String ("the dynamic loader refused it");
    }

    // Looked up before dlclose and kept only as a yes or no, since the address may be invalid once
    // the library is closed.
    const bool hasFactory = ::dlsym (handle, "GetPluginFactory") != nullptr;
    ::dlclose (handle);

    return hasFactory ? "its ModuleEntry failed, or its factory lists no audio effect class"
                      : "it exports no GetPluginFactory, so it is not a VST3 module";
}

juce::String exactNumberText (double value)
{
    char text[64];
    // Seventeen significant digits identify any double: 0.1 becomes 0.10000000000000001. The
    // longest result has 24 characters, well within the buffer.
    std::snprintf (text, sizeof (text), "%.17g", value);
    return text;
}
} // namespace Hosting
