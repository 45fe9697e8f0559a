// The LV2 module's entry point: JUCE's plug-in descriptor, with its state interface behind a
// check of the saved text. Compiled into the LV2 module only.
//
// JUCE's LV2 client saves the state blob as the text MemoryBlock::toBase64Encoding makes: the
// blob's size in decimal, a dot, then ceil (size * 8 / 6) characters of JUCE's own alphabet. On
// restore it hands whatever text the host gives to MemoryBlock::fromBase64Encoding, which first
// allocates the size the text claims. A negative size becomes a huge size_t, and the
// std::bad_alloc that follows leaves the plug-in through the host's C code and ends the host; a
// large one allocates gigabytes. So the text reaches JUCE only when it has exactly the form JUCE
// writes, for a blob no larger than any the processor accepts; any other value is withheld, which
// JUCE answers with "no such property" and no change.
#include "state/UntrustedXml.h"

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>

#include <cstring>

// JUCE's own lv2_descriptor, renamed where its LV2 client is compiled (cmake/Plugin.cmake).
extern "C" const LV2_Descriptor* juceLv2Descriptor (uint32_t index);

namespace
{
// The processor's state blob: 8 bytes of framing, the XML text, a zero byte.
constexpr size_t maxBlobBytes = UntrustedXml::maxTextBytes + 9;

constexpr char base64Alphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

/** True when the value, up to its first zero byte (where JUCE stops reading it), is the text
    MemoryBlock::toBase64Encoding writes for a blob of at most maxBlobBytes. */
bool isJuceStateText (const char* value, size_t valueBytes) noexcept
{
    const size_t length = strnlen (value, valueBytes);
    size_t i = 0;
    size_t blobBytes = 0;

    for (; i < length && value[i] >= '0' && value[i] <= '9'; ++i)
    {
        blobBytes = blobBytes * 10 + (size_t) (value[i] - '0');

        if (blobBytes > maxBlobBytes)
            return false;
    }

    if (i == 0 || i >= length || value[i] != '.')
        return false;

    const size_t characters = length - (i + 1);

    if (characters != (blobBytes * 8 + 5) / 6)
        return false;

    for (++i; i < length; ++i)
        if (std::memchr (base64Alphabet, value[i], sizeof (base64Alphabet) - 1) == nullptr)
            return false;

    return true;
}

/** The host's retrieve function and its handle, as JUCE's restore gets them through ours. */
struct HostRetrieve
{
    LV2_State_Retrieve_Function retrieve;
    LV2_State_Handle handle;
};

const void* retrieveChecked (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
{
    const auto& host = *static_cast<const HostRetrieve*> (handle);
    const void* value = host.retrieve (host.handle, key, size, type, flags);

    // JUCE also asks for a program number, which it would pass to setCurrentProgram; with our
    // single program that does nothing, so withholding it (it is no text) changes nothing either.
    if (value == nullptr || size == nullptr || ! isJuceStateText (static_cast<const char*> (value), *size))
        return nullptr;

    return value;
}

struct CheckedDescriptor
{
    const LV2_Descriptor* juce = juceLv2Descriptor (0);
    const LV2_State_Interface* juceState = juce != nullptr && juce->extension_data != nullptr
                                               ? static_cast<const LV2_State_Interface*> (juce->extension_data (LV2_STATE__interface))
                                               : nullptr;
    LV2_State_Interface state{};
    LV2_Descriptor descriptor{};
};

const CheckedDescriptor& checkedDescriptor();

LV2_State_Status restoreChecked (LV2_Handle instance,
                                 LV2_State_Retrieve_Function retrieve,
                                 LV2_State_Handle handle,
                                 uint32_t flags,
                                 const LV2_Feature* const* features)
{
    HostRetrieve host{ retrieve, handle };
    return checkedDescriptor().juceState->restore (instance, retrieveChecked, &host, flags, features);
}

const void* extensionData (const char* uri)
{
    const auto& checked = checkedDescriptor();

    if (std::strcmp (uri, LV2_STATE__interface) == 0)
        return &checked.state;

    return checked.juce->extension_data (uri);
}

const CheckedDescriptor& checkedDescriptor()
{
    static const CheckedDescriptor checked = []
    {
        CheckedDescriptor result;

        if (result.juce != nullptr && result.juceState != nullptr)
        {
            result.state = { result.juceState->save, restoreChecked };
            result.descriptor = *result.juce;
            result.descriptor.extension_data = extensionData;
        }

        return result;
    }();

    return checked;
}
} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    const auto& checked = checkedDescriptor();
    return index == 0 && checked.descriptor.URI != nullptr ? &checked.descriptor : nullptr;
}
