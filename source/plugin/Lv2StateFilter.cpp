// The saved state. JUCE's LV2 client saves the state blob as the text
// MemoryBlock::toBase64Encoding makes, as an atom:String under "<plug-in URI>:StateString". On
// restore it first asks for "<plug-in URI>:Program", and hands any 4-byte atom:Int it gets to
// setCurrentProgram; then it hands whatever text it gets under the state key to
// MemoryBlock::fromBase64Encoding, which first allocates the size the text claims. A negative
// size becomes a huge size_t, and the std::bad_alloc that follows leaves the plug-in through
// the host's C code and ends the host; a large one allocates gigabytes. So a value reaches JUCE
// only when it is exactly what JUCE writes for a blob no larger than any the processor accepts;
// any other is withheld, which JUCE answers with "no such property" and no change.
#include "Lv2StateFilter.h"

#include "state/UntrustedXml.h"

#include <lv2/atom/atom.h>

#include <cstring>
#include <string>

namespace
{
// The processor's state blob: 8 bytes of framing, the XML text, a zero byte.
constexpr size_t maxBlobBytes = UntrustedXml::maxTextBytes + 9;

constexpr char base64Alphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

/** The host's retrieve function and its handle, with the keys to compare with, as JUCE's
    restore gets them through the filter. */
struct HostRetrieve
{
    LV2_State_Retrieve_Function retrieve;
    LV2_State_Handle handle;
    Lv2StateFilter::Keys keys;
};

const void* retrieveFiltered (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
{
    const auto& host = *static_cast<const HostRetrieve*> (handle);

    if (key != host.keys.state)
        return nullptr;

    size_t valueSize = 0;
    uint32_t valueType = 0;
    uint32_t valueFlags = 0;
    const void* value = host.retrieve (host.handle, key, &valueSize, &valueType, &valueFlags);

    if (value == nullptr || valueType != host.keys.string
        || ! Lv2StateFilter::isJuceStateText (static_cast<const char*> (value), valueSize))
        return nullptr;

    if (size != nullptr)
        *size = valueSize;

    if (type != nullptr)
        *type = valueType;

    if (flags != nullptr)
        *flags = valueFlags;

    return value;
}
} // namespace

namespace Lv2StateFilter
{
Keys mapKeys (const LV2_URID_Map& map, const char* pluginUri)
{
    // The key JUCE's client stores the text under (juce_LV2_Client.cpp).
    const auto stateUri = std::string (pluginUri) + ":StateString";
    return { map.map (map.handle, stateUri.c_str()), map.map (map.handle, LV2_ATOM__String) };
}

bool isJuceStateText (const char* value, size_t valueBytes) noexcept
{
    if (value == nullptr)
        return false;

    const size_t length = strnlen (value, valueBytes);
    size_t i = 0;
    size_t blobBytes = 0;

    for (; i < length && value[i] >= '0' && value[i] <= '9'; ++i)
    {
        blobBytes = blobBytes * 10 + (size_t) (value[i] - '0');

        if (blobBytes > maxBlobBytes)
            return false;
    }

    // JUCE writes the size as an unsigned number does: "0", or no leading zero.
    if (i == 0 || (value[0] == '0' && i > 1) || i >= length || value[i] != '.')
        return false;

    const size_t characters = length - (i + 1);

    if (characters != (blobBytes * 8 + 5) / 6)
        return false;

    for (++i; i < length; ++i)
        if (std::memchr (base64Alphabet, value[i], sizeof (base64Alphabet) - 1) == nullptr)
            return false;

    return true;
}

LV2_State_Status restore (const LV2_State_Interface& juceState,
                          LV2_Handle juceInstance,
                          const Keys& keys,
                          LV2_State_Retrieve_Function retrieve,
                          LV2_State_Handle handle,
                          uint32_t flags,
                          const LV2_Feature* const* features)
{
    HostRetrieve host{ retrieve, handle, keys };
    return juceState.restore (juceInstance, retrieveFiltered, &host, flags, features);
}
} // namespace Lv2StateFilter
