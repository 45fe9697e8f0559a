/*
 * Loads a VST3 module with dlopen and drives its component and controller through the raw VST3
 * interfaces. Module runs the library's entry function and hands out the factory; Effect creates
 * the component from that factory at once and the controller at the first request. State passes
 * between the two as bytes in a MemoryStream, which each side reads from the start. Effect holds a
 * reference to the factory and calls code inside the library, so it must be destroyed before its
 * Module. Free functions read a library's ELF symbol table and find the XML text inside a saved
 * state.
 */
#include "RawVst3Module.h"

#include "hosting/HostedPlugin.h"

#include <cstring>
#include <dlfcn.h>
#include <elf.h>

namespace RawVst3
{
using namespace Steinberg;

// The size comes from the result, because an array parameter is only a pointer here and its sizeof
// would be that of a pointer.
ClassId toClassId (const TUID tuid) noexcept
{
    ClassId id{};
    std::memcpy (id.data(), tuid, id.size());
    return id;
}

juce::String toHex (const ClassId& id)
{
    juce::StringArray bytes;

    // Padding keeps two digits per byte: the values 5 and 171 become "05 AB".
    for (auto b : id)
        bytes.add (juce::String::toHexString ((int) b).paddedLeft ('0', 2).toUpperCase());

    return bytes.joinIntoString (" ");
}

juce::String fromUtf16 (const char16* text)
{
    // Reads up to the terminating zero, so the text must have one.
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
}

Vst::ParamID paramIdOf (const char* id) noexcept
{
    // The mask clears the top bit and so keeps the ID within 0 to 0x7fffffff, the range VST3
    // leaves to plug-ins. The text "ab" hashes to 97 * 31 + 98 = 3105 and stays so; a hash of -1
    // becomes 0x7fffffff.
    return (Vst::ParamID) juce::String (id).hashCode() & 0x7fffffffu;
}

// Returns nullopt for a file that can't be read or isn't laid out as expected, but an empty list
// for a 64-bit ELF file without a dynamic symbol table. Callers can thus tell a failed read from a
// library that exports nothing.
std::optional<juce::StringArray> readDefinedDynamicSymbols (const juce::File& sharedLibrary)
{
    juce::MemoryBlock file;

    if (! sharedLibrary.loadFileAsData (file) || file.getSize() < sizeof (Elf64_Ehdr))
        return std::nullopt;

    const auto* bytes = static_cast<const unsigned char*> (file.getData());
    const auto size = file.getSize();

    Elf64_Ehdr header;
    // ELF structures are copied out with memcpy because their offsets in the file need not suit
    // the alignment of the types.
    std::memcpy (&header, bytes, sizeof (header));

    if (std::memcmp (header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64
        || header.e_shentsize != sizeof (Elf64_Shdr) || header.e_shoff + (size_t) header.e_shnum * sizeof (Elf64_Shdr) > size)
        return std::nullopt;

    // Does no check of its own: it relies on the table test above and on an index below e_shnum.
    auto sectionAt = [&] (size_t index)
    {
        Elf64_Shdr section;
        std::memcpy (&section, bytes + header.e_shoff + index * sizeof (Elf64_Shdr), sizeof (section));
        return section;
    };

    for (size_t i = 0; i < header.e_shnum; ++i)
    {
        const auto symbols = sectionAt (i);

        if (symbols.sh_type != SHT_DYNSYM)
            continue;

        if (symbols.sh_link >= header.e_shnum || symbols.sh_entsize != sizeof (Elf64_Sym)
            || symbols.sh_offset + symbols.sh_size > size)
            return std::nullopt;

        // For a dynamic symbol table, sh_link is the index of the section that holds its names.
        const auto strings = sectionAt (symbols.sh_link);

        if (strings.sh_offset + strings.sh_size > size)
            return std::nullopt;

        juce::StringArray names;

        for (size_t s = 0; s < symbols.sh_size / sizeof (Elf64_Sym); ++s)
        {
            Elf64_Sym symbol;
            std::memcpy (&symbol, bytes + symbols.sh_offset + s * sizeof (Elf64_Sym), sizeof (symbol));

            const auto binding = ELF64_ST_BIND (symbol.st_info);

            // Undefined symbols are imports, and local ones can't be linked against from outside.
            // The reserved first entry of the table is undefined too and drops out here.
            if (symbol.st_shndx == SHN_UNDEF || binding == STB_LOCAL || symbol.st_name >= strings.sh_size)
                continue;

            const auto* name = reinterpret_cast<const char*> (bytes + strings.sh_offset + symbol.st_name);
            // The length stops at the end of the string table, should the last name lack its zero.
            names.add (juce::String (juce::CharPointer_UTF8 (name), strnlen (name, strings.sh_size - symbol.st_name)));
        }

        return names;
    }

    return juce::StringArray();
}

//==============================================================================
tresult PLUGIN_API MemoryStream::read (void* buffer, int32 numBytes, int32* numBytesRead)
{
    // A seek may have gone past the end, where the difference is negative; it then counts as
    // nothing available. With 10 bytes and position 8, a request for 4 yields 2 and moves to 10. A
    // short read still returns kResultTrue, so callers must look at numBytesRead.
    const auto available = juce::jmax ((juce::int64) 0, (juce::int64) data.getSize() - position);
    const auto n = (int32) juce::jlimit ((juce::int64) 0, available, (juce::int64) numBytes);

    if (n > 0)
        std::memcpy (buffer, static_cast<const char*> (data.getData()) + position, (size_t) n);

    position += n;

    if (numBytesRead != nullptr)
        *numBytesRead = n;

    return kResultTrue;
}

tresult PLUGIN_API MemoryStream::write (void* buffer, int32 numBytes, int32* numBytesWritten)
{
    // Must come before the conversion to size_t, which would turn a negative count into a huge
    // one.
    if (numBytes < 0)
        return kInvalidArgument;

    const auto end = (size_t) position + (size_t) numBytes;

    // Grows only when needed, so overwriting in the middle keeps the tail. New space is zeroed:
    // with 10 bytes and position 12, writing 3 gives 15 bytes, with zeros at 10 and 11.
    if (end > data.getSize())
        data.setSize (end, true);

    std::memcpy (static_cast<char*> (data.getData()) + position, buffer, (size_t) numBytes);
    position = (juce::int64) end;

    if (numBytesWritten != nullptr)
        *numBytesWritten = numBytes;

    return kResultTrue;
}

tresult PLUGIN_API MemoryStream::seek (int64 pos, int32 mode, int64* result)
{
    juce::int64 target = pos;

    if (mode == kIBSeekCur)
        target = position + pos;
    else if (mode == kIBSeekEnd)
        target = (juce::int64) data.getSize() + pos;
    else if (mode != kIBSeekSet)
        return kInvalidArgument;

    // A refused seek leaves the position and the caller's result untouched. Going past the end is
    // allowed. From the end, -4 in a stream of 10 bytes gives 6.
    if (target < 0)
        return kResultFalse;

    position = target;

    if (result != nullptr)
        *result = position;

    return kResultTrue;
}

tresult PLUGIN_API MemoryStream::tell (int64* pos)
{
    if (pos == nullptr)
        return kInvalidArgument;

    *pos = position;
    return kResultTrue;
}

tresult PLUGIN_API MemoryStream::queryInterface (const TUID queryIid, void** obj)
{
    if (FUnknownPrivate::iidEqual (queryIid, FUnknown_iid) || FUnknownPrivate::iidEqual (queryIid, IBStream_iid))
    {
        // The caller receives a reference of its own and must release it.
        addRef();
        *obj = static_cast<IBStream*> (this);
        return kResultOk;
    }

    *obj = nullptr;
    return kNoInterface;
}

//==============================================================================
tresult PLUGIN_API HostApplication::getName (Vst::String128 name)
{
    const juce::String text ("brisvane-integration-tests");
    const auto utf16 = text.toUTF16();
    // Zeroing the whole array supplies the terminator; copying at most 127 units keeps the last
    // one zero.
    std::memset (name, 0, sizeof (Vst::String128));
    std::memcpy (name, utf16.getAddress(), juce::jmin ((size_t) 127, (size_t) text.length()) * sizeof (char16));
    return kResultOk;
}

tresult PLUGIN_API HostApplication::createInstance (TUID, TUID, void** obj)
{
    *obj = nullptr;
    return kNotImplemented;
}

tresult PLUGIN_API HostApplication::queryInterface (const TUID queryIid, void** obj)
{
    if (FUnknownPrivate::iidEqual (queryIid, FUnknown_iid) || FUnknownPrivate::iidEqual (queryIid, Vst::IHostApplication_iid))
    {
        *obj = static_cast<Vst::IHostApplication*> (this);
        return kResultOk;
    }

    *obj = nullptr;
    return kNoInterface;
}

//==============================================================================
Module::Module (const juce::File& bundle)
{
    const auto file = Hosting::moduleFileOf (bundle);
    // RTLD_NOW makes unresolved symbols fail here rather than at a later call. RTLD_LOCAL keeps
    // the module's symbols from resolving references in libraries loaded afterwards.
    handle = ::dlopen (file.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);

    if (handle == nullptr)
    {
        // Reading dlerror also clears it, so the message is fetched once and kept.
        const char* message = ::dlerror();
        error = "dlopen " + file.getFullPathName() + ": " + (message != nullptr ? message : "failed");
        return;
    }

    entry = reinterpret_cast<EntryFunction> (::dlsym (handle, "ModuleEntry"));
    exit = reinterpret_cast<ExitFunction> (::dlsym (handle, "ModuleExit"));
    factory = reinterpret_cast<FactoryFunction> (::dlsym (handle, "GetPluginFactory"));

    if (entry == nullptr || exit == nullptr || factory == nullptr)
    {
        error = "the module lacks ModuleEntry, ModuleExit or GetPluginFactory";
        return;
    }

    // Remembered so that the destructor calls ModuleExit only after an entry that succeeded.
    entered = entry (handle);

    if (! entered)
        error = "ModuleEntry returned false";
}

Module::~Module()
{
    // Has to run before dlclose, which may unmap the function's code.
    if (entered)
        exit();

    if (handle != nullptr)
        ::dlclose (handle);
}

// An additional entry call that leaves the entered flag alone. The destructor still exits once at
// most, so the caller balances this with callModuleExit.
bool Module::callModuleEntry()
{
    return entry != nullptr && entry (handle);
}

bool Module::callModuleExit()
{
    return exit != nullptr && exit();
}

IPtr<IPluginFactory> Module::getFactory()
{
    if (factory == nullptr)
        return {};

    // The factory function returns a reference already counted for the caller; owned takes it over
    // without adding another.
    return owned (factory());
}

//==============================================================================
Effect::Effect (IPluginFactory& f, const ClassId& componentId)
    : factory (f)
{
    Vst::IComponent* created = nullptr;

    // The ID is passed as its raw bytes behind a string pointer type, not as text.
    if (factory.createInstance (reinterpret_cast<FIDString> (componentId.data()), Vst::IComponent_iid, reinterpret_cast<void**> (&created))
            != kResultOk
        || created == nullptr)
        return;

    component = owned (created);

    if (component->initialize (&host) != kResultOk)
    {
        // Dropping the component here keeps the destructor from terminating something that never
        // initialized.
        component = nullptr;
        return;
    }

    processor = queryAs<Vst::IAudioProcessor> (component, Vst::IAudioProcessor_iid);
}

// Undoes the setup in reverse: disconnect while both sides are alive, terminate the controller and
// then the component, and only then release the references.
Effect::~Effect()
{
    if (componentConnection != nullptr && controllerConnection != nullptr)
    {
        componentConnection->disconnect (controllerConnection);
        controllerConnection->disconnect (componentConnection);
    }

    if (controller != nullptr)
        controller->terminate();

    if (component != nullptr)
        component->terminate();

    controllerConnection = nullptr;
    componentConnection = nullptr;
    controller = nullptr;
    processor = nullptr;
    component = nullptr;
}

Vst::IEditController* Effect::getController()
{
    // Covers two cases: a controller made earlier is returned again, and without a component the
    // result is null.
    if (controller != nullptr || component == nullptr)
        return controller.get();

    TUID controllerId{};

    if (component->getControllerClassId (controllerId) != kResultOk)
        return nullptr;

    Vst::IEditController* created = nullptr;

    if (factory.createInstance (controllerId, Vst::IEditController_iid, reinterpret_cast<void**> (&created)) != kResultOk
        || created == nullptr)
        return nullptr;

    controller = owned (created);

    if (controller->initialize (&host) != kResultOk)
    {
        controller = nullptr;
        return nullptr;
    }

    componentConnection = queryAs<Vst::IConnectionPoint> (component, Vst::IConnectionPoint_iid);
    controllerConnection = queryAs<Vst::IConnectionPoint> (controller, Vst::IConnectionPoint_iid);

    if (componentConnection != nullptr && controllerConnection != nullptr)
    {
        componentConnection->connect (controllerConnection);
        controllerConnection->connect (componentConnection);
    }

    // What a host does after connecting: the controller learns the component's state.
    if (auto state = getState())
    {
        MemoryStream stream (*state);
        controller->setComponentState (&stream);
    }

    return controller.get();
}

std::optional<juce::MemoryBlock> Effect::getState()
{
    return getComponentState (component.get());
}

// Gives the state to the component first and then to an existing controller, as a host does. The
// result speaks for the component alone. A controller created later gets the state in
// getController instead.
bool Effect::setState (const juce::MemoryBlock& state)
{
    if (component == nullptr)
        return false;

    MemoryStream stream (state);
    const bool ok = component->setState (&stream) == kResultOk;

    if (ok && controller != nullptr)
    {
        // The component's reading has moved the position, so without this the controller would
        // start where the component stopped.
        stream.rewind();
        controller->setComponentState (&stream);
    }

    return ok;
}

//==============================================================================
std::optional<juce::MemoryBlock> getComponentState (Vst::IComponent* component)
{
    if (component == nullptr)
        return std::nullopt;

    MemoryStream stream;

    if (component->getState (&stream) != kResultOk)
        return std::nullopt;

    return stream.getData();
}

bool setComponentState (Vst::IComponent* component, const juce::MemoryBlock& state)
{
    if (component == nullptr)
        return false;

    MemoryStream stream (state);
    return component->setState (&stream) == kResultOk;
}

// Expects four marker bytes, a four-byte little-endian length, the text and one closing byte that
// the length doesn't count.
std::optional<StateBlob> findStateBlob (const juce::MemoryBlock& componentState)
{
    static constexpr unsigned char magic[] = { 0x56, 0x43, 0x32, 0x21 };
    const auto* bytes = static_cast<const unsigned char*> (componentState.getData());
    const auto size = componentState.getSize();

    // Adding to the offset, rather than subtracting from the size, avoids unsigned wraparound for
    // states shorter than 8 bytes.
    for (size_t offset = 0; offset + 8 <= size; ++offset)
    {
        if (std::memcmp (bytes + offset, magic, sizeof (magic)) != 0)
            continue;

        StateBlob blob;
        blob.offset = offset;
        // Length bytes 2C 01 00 00 give 44 + 256 = 300. Each byte is widened to unsigned first, so
        // that shifting a high byte can't reach a sign bit.
        blob.length = (juce::uint32) bytes[offset + 4] | ((juce::uint32) bytes[offset + 5] << 8)
                      | ((juce::uint32) bytes[offset + 6] << 16) | ((juce::uint32) bytes[offset + 7] << 24);

        // The first marker decides: if its text and closing byte don't fit, the search ends. At
        // offset 0, a length of 5 needs 14 bytes.
        if (offset + 8 + (size_t) blob.length + 1 > size)
            return std::nullopt;

        blob.xmlText = juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + offset + 8), (int) blob.length);
        // Reported rather than required, so the caller can judge a blob whose closing byte isn't
        // zero.
        blob.endsWithZero = bytes[offset + 8 + blob.length] == 0;
        return blob;
    }

    return std::nullopt;
}
} // namespace RawVst3
