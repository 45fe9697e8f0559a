// The built module opened with dlopen and driven through the raw VST3 interfaces of the SDK
// that JUCE bundles, with no JUCE hosting code in between: what the integration tests use to see
// the factory, the classes, the entry points and the state exactly as a host sees them.
#pragma once

#include <juce_core/juce_core.h>

// The SDK's headers do not build cleanly under JUCE's recommended warnings.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wzero-as-null-pointer-constant", "-Wsign-conversion", "-Wextra-semi", "-Wnon-virtual-dtor", "-Wunused-parameter")
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstunits.h>
#include <pluginterfaces/vst/vstspeaker.h>
#include <pluginterfaces/vst/vsttypes.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <array>
#include <optional>

namespace RawVst3
{
using ClassId = std::array<unsigned char, 16>;

/** The classes the module's factory lists: Brisvane's audio processor (the component) and its
    edit controller. */
inline const ClassId processorClassId{ 0xAB, 0xCD, 0xEF, 0x01, 0x91, 0x82, 0xFA, 0xEB, 0x54, 0x4F, 0x56, 0x52, 0x42, 0x72, 0x73, 0x76 };
inline const ClassId controllerClassId{ 0xAB, 0xCD, 0xEF, 0x01, 0x12, 0x34, 0xAB, 0xCD, 0x54, 0x4F, 0x56, 0x52, 0x42, 0x72, 0x73, 0x76 };

ClassId toClassId (const Steinberg::TUID tuid) noexcept;

/** "AB CD EF 01 ..." for messages. */
juce::String toHex (const ClassId&);

/** A String128 / char16 text as a juce::String. */
juce::String fromUtf16 (const Steinberg::char16* text);

/** JUCE's client numbers each parameter by the hash of its textual ID, top bit cleared. */
Steinberg::Vst::ParamID paramIdOf (const char* id) noexcept;

/** The defined symbols in the dynamic symbol table (.dynsym) of an ELF64 shared library,
    read from the file itself; nothing when it is not one. */
std::optional<juce::StringArray> readDefinedDynamicSymbols (const juce::File& sharedLibrary);

/** The queried interface, or nullptr; the result holds its own reference. */
template <typename Interface>
Steinberg::IPtr<Interface> queryAs (Steinberg::FUnknown* object, const Steinberg::TUID iid)
{
    Interface* result = nullptr;

    if (object == nullptr || object->queryInterface (iid, reinterpret_cast<void**> (&result)) != Steinberg::kResultOk)
        return {};

    return Steinberg::owned (result);
}

// The SDK's interfaces have no virtual destructors: objects are released, never deleted
// through them.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor")

//==============================================================================
/** A growable in-memory IBStream, as a host hands one to getState and setState. */
class MemoryStream final : public Steinberg::IBStream
{
public:
    MemoryStream() = default;
    explicit MemoryStream (const juce::MemoryBlock& initialData)
        : data (initialData)
    {
    }
    ~MemoryStream() = default;

    const juce::MemoryBlock& getData() const noexcept { return data; }
    void rewind() noexcept { position = 0; }

    Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override;
    Steinberg::tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override;
    Steinberg::tresult PLUGIN_API seek (Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override;
    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* pos) override;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID queryIid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return (Steinberg::uint32) ++refCount; }
    Steinberg::uint32 PLUGIN_API release() override { return (Steinberg::uint32) --refCount; } // owned by the test

private:
    juce::MemoryBlock data;
    juce::int64 position = 0;
    std::atomic<int> refCount{ 1 };
};

/** The smallest IHostApplication: a name, and no objects to create. */
class HostApplication final : public Steinberg::Vst::IHostApplication
{
public:
    ~HostApplication() = default;

    Steinberg::tresult PLUGIN_API getName (Steinberg::Vst::String128 name) override;
    Steinberg::tresult PLUGIN_API createInstance (Steinberg::TUID, Steinberg::TUID, void** obj) override;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID queryIid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; } // static lifetime in the test
};

JUCE_END_IGNORE_WARNINGS_GCC_LIKE

//==============================================================================
/** dlopen of the bundle's module, its three entry points, and the factory. Opening calls
    ModuleEntry once and closing calls ModuleExit once, as a host does; the test may nest
    more calls in between. */
class Module
{
public:
    explicit Module (const juce::File& bundle);
    ~Module();

    bool isOpen() const noexcept { return handle != nullptr && entered; }
    const juce::String& getError() const noexcept { return error; }
    void* getNativeHandle() const noexcept { return handle; }

    bool callModuleEntry();
    bool callModuleExit();

    /** GetPluginFactory; the result holds the reference that call gave. */
    Steinberg::IPtr<Steinberg::IPluginFactory> getFactory();

private:
    using EntryFunction = bool (PLUGIN_API*) (void*);
    using ExitFunction = bool (PLUGIN_API*)();
    using FactoryFunction = Steinberg::IPluginFactory*(PLUGIN_API*) ();

    void* handle = nullptr;
    EntryFunction entry = nullptr;
    ExitFunction exit = nullptr;
    FactoryFunction factory = nullptr;
    bool entered = false;
    juce::String error;
};

//==============================================================================
/** One effect as a host builds it from the factory: the component, initialised, and on
    request its edit controller, initialised and connected to it. */
class Effect
{
public:
    Effect (Steinberg::IPluginFactory&, const ClassId& componentId);
    ~Effect();

    bool isValid() const noexcept { return component != nullptr; }

    Steinberg::Vst::IComponent* getComponent() const noexcept { return component.get(); }
    Steinberg::Vst::IAudioProcessor* getProcessor() const noexcept { return processor.get(); }

    /** Creates, initialises and connects the controller, and hands it the component's state. */
    Steinberg::Vst::IEditController* getController();

    std::optional<juce::MemoryBlock> getState();
    bool setState (const juce::MemoryBlock&);

private:
    Steinberg::IPluginFactory& factory;
    HostApplication host;
    Steinberg::IPtr<Steinberg::Vst::IComponent> component;
    Steinberg::IPtr<Steinberg::Vst::IAudioProcessor> processor;
    Steinberg::IPtr<Steinberg::Vst::IEditController> controller;
    Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> componentConnection, controllerConnection;
};

/** IComponent::getState and setState through a MemoryStream, as a host saves and restores a
    component; nothing, or false, without a component or when it refuses. */
std::optional<juce::MemoryBlock> getComponentState (Steinberg::Vst::IComponent*);
bool setComponentState (Steinberg::Vst::IComponent*, const juce::MemoryBlock&);

//==============================================================================
/** The plug-in's own state blob inside a component state: JUCE's binary XML framing
    (magic 56 43 32 21, little-endian length n, n bytes of XML, a zero byte). */
struct StateBlob
{
    size_t offset = 0;       // where the magic starts inside the component state
    juce::uint32 length = 0; // n
    juce::String xmlText;
    bool endsWithZero = false;
};

/** Finds the first magic number in the data and reads the framing after it. */
std::optional<StateBlob> findStateBlob (const juce::MemoryBlock& componentState);
} // namespace RawVst3
