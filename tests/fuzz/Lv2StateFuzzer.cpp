// libFuzzer target: the LV2 module's state restore as a host calls it: the descriptor that
// lv2_descriptor gives (source/plugin/Lv2Entry.cpp), its state interface's restore, with the
// module's own filter in front of JUCE's LV2 client, and its save. An input whose first byte is
// odd is the rest wrapped as JUCE's client stores a state (a blob in base64 of JUCE's alphabet,
// an atom:String under its key), so that mutations reach the XML; an even one is the rest as
// the value itself, under the state key or the program key (the first byte's bit 1) and typed
// atom:String or atom:Int (bit 2), so that the filter is fuzzed. After each input:
//   - a value under another key than the state's, or of another type, made no restore succeed;
//   - the module saves one value, an atom:String under the state key, that its filter passes;
//   - the processor accepts the blob in it, and every parameter is then finite and in range;
//   - restored through the module into a second instance, it is saved again byte for byte.
#include "FuzzSupport.h"
#include "plugin/Lv2StateFilter.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <string>
#include <vector>

extern "C" const LV2_Descriptor* lv2_descriptor (uint32_t index);

namespace
{
/** The host's URID map: URIs numbered from 1 in the order they are first asked for. */
struct UridMap
{
    std::vector<std::string> uris;
    LV2_URID_Map map{ this, [] (LV2_URID_Map_Handle handle, const char* uri) -> LV2_URID
                      {
                          auto& table = static_cast<UridMap*> (handle)->uris;

                          for (size_t i = 0; i < table.size(); ++i)
                              if (table[i] == uri)
                                  return (LV2_URID) i + 1;

                          table.emplace_back (uri);
                          return (LV2_URID) table.size();
                      } };

    LV2_URID id (const std::string& uri) { return map.map (map.handle, uri.c_str()); }
};

/** The text MemoryBlock::toBase64Encoding makes of the bytes, with the zero byte JUCE's client
    stores after it: the size in decimal, a dot, then JUCE's alphabet over the bytes' bits, six at
    a time from the lowest bit of the first byte. JUCE takes them a bit at a time, which is most
    of an input's cost here; this takes a byte at a time, and is checked against JUCE's own at
    the start. */
std::string juceBase64Text (const void* data, size_t size)
{
    static constexpr char alphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    const auto* bytes = static_cast<const uint8_t*> (data);
    const size_t characters = (size * 8 + 5) / 6;

    auto text = std::to_string (size) + ".";
    text.reserve (text.size() + characters + 1);

    uint32_t bits = 0;
    int bitsHeld = 0;
    size_t next = 0;

    for (size_t i = 0; i < characters; ++i)
    {
        if (bitsHeld < 6 && next < size)
        {
            bits |= (uint32_t) bytes[next++] << bitsHeld;
            bitsHeld += 8;
        }

        text += alphabet[bits & 63];
        bits >>= 6;
        bitsHeld -= 6;
    }

    text += '\0';
    return text;
}

/** One value as a host keeps it in a session and hands it back on restore. */
struct Value
{
    LV2_URID key = 0;
    LV2_URID type = 0;
    std::string bytes;
};

/** A host with two instances of the module, made once and used for the whole run. */
struct Host
{
    UridMap urids;
    const LV2_URID stateKey = urids.id (BRISVANE_LV2_URI ":StateString");
    const LV2_URID programKey = urids.id (BRISVANE_LV2_URI ":Program");
    const LV2_URID stringType = urids.id (LV2_ATOM__String);
    const LV2_URID intType = urids.id (LV2_ATOM__Int);

    const LV2_Feature mapFeature{ LV2_URID__map, &urids.map };
    const LV2_Feature* const features[2] = { &mapFeature, nullptr };

    const LV2_Descriptor* descriptor = lv2_descriptor (0);
    const LV2_State_Interface* state = descriptor != nullptr ? static_cast<const LV2_State_Interface*> (descriptor->extension_data (LV2_STATE__interface)) : nullptr;

    LV2_Handle subject = instantiate();
    LV2_Handle witness = instantiate();

    /** The start setting, as JUCE's client stores it. */
    const Value start = stateText (Fuzz::startBlob());

    /** True while the subject's last save was the start text: it still holds the start. */
    bool subjectAtStart = false;

    LV2_Handle instantiate() const
    {
        if (state == nullptr)
            Fuzz::fail ("the LV2 module has no state interface");

        auto* handle = descriptor->instantiate (descriptor, 48000.0, "/", features);

        if (handle == nullptr)
            Fuzz::fail ("the LV2 module made no instance");

        return handle;
    }

    /** A blob as JUCE's client stores it: its base64 text with the zero byte, an atom:String. */
    Value stateText (const juce::MemoryBlock& blob) const
    {
        return { stateKey, stringType, juceBase64Text (blob.getData(), blob.getSize()) };
    }

    LV2_State_Status restore (LV2_Handle instance, const Value& value) const
    {
        return state->restore (
            instance,
            [] (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void*
            {
                const auto& v = *static_cast<const Value*> (handle);

                if (key != v.key)
                    return nullptr;

                *size = v.bytes.size();
                *type = v.type;
                *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
                return v.bytes.data();
            },
            const_cast<Value*> (&value),
            0,
            features);
    }

    /** The one value the instance saves, checked: an atom:String under the state key that the
        module's own filter lets through. */
    Value save (LV2_Handle instance) const
    {
        std::vector<Value> stored;

        state->save (
            instance,
            [] (LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t) -> LV2_State_Status
            {
                static_cast<std::vector<Value>*> (handle)->push_back ({ key, type, std::string (static_cast<const char*> (value), size) });
                return LV2_STATE_SUCCESS;
            },
            &stored,
            LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
            features);

        if (stored.size() != 1 || stored[0].key != stateKey || stored[0].type != stringType)
            Fuzz::fail ("the LV2 module saved something other than one state text");

        if (! Lv2StateFilter::isJuceStateText (stored[0].bytes.data(), stored[0].bytes.size()))
            Fuzz::fail ("the LV2 module's own state text does not pass its filter");

        return stored[0];
    }
};

/** The blob inside a state text the module saved (and so one JUCE's decoder reads safely). */
juce::MemoryBlock blobOf (const Value& text)
{
    juce::MemoryBlock blob;
    blob.fromBase64Encoding (text.bytes.c_str());
    return blob;
}

Host& host()
{
    static auto* h = []
    {
        // The encoder writes what JUCE writes, for every length of the last group of bits.
        for (size_t size = 0; size <= Fuzz::startBlob().getSize(); size += size < 16 ? 1 : Fuzz::startBlob().getSize() - 16)
        {
            const juce::MemoryBlock part (Fuzz::startBlob().getData(), size);
            const auto text = part.toBase64Encoding();

            if (juceBase64Text (part.getData(), size) != std::string (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1))
                Fuzz::fail ("the fuzzer's base64 text is not JUCE's");
        }

        auto* made = new Host();

        // The start text, restored through the module, gives the start setting and is saved
        // again unchanged, in either instance.
        for (auto* instance : { made->subject, made->witness })
        {
            made->restore (instance, made->start);
            const auto saved = made->save (instance);
            Fuzz::restoreOwnState (Fuzz::subject(), blobOf (saved));

            if (! Fuzz::isUntouched (Fuzz::subject()) || saved.bytes != made->start.bytes)
                Fuzz::fail ("the start text does not restore the start setting through the LV2 module");
        }

        made->subjectAtStart = true;

        return made;
    }();

    return *h;
}

Value valueOf (const uint8_t* data, size_t size)
{
    auto& h = host();

    if ((data[0] & 1) != 0)
        return h.stateText (Fuzz::framedBlob (data + 1, size - 1));

    return { (data[0] & 2) != 0 ? h.programKey : h.stateKey,
             (data[0] & 4) != 0 ? h.intType : h.stringType,
             std::string (reinterpret_cast<const char*> (data + 1), size - 1) };
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    auto& h = host();
    const auto value = valueOf (data, size);

    // Each input starts from the start setting; putting it back is skipped while the subject
    // still holds it, as after every input it refused.
    if (! h.subjectAtStart)
        h.restore (h.subject, h.start);

    const auto status = h.restore (h.subject, value);

    if (status == LV2_STATE_SUCCESS && (value.key != h.stateKey || value.type != h.stringType))
        Fuzz::fail ("a value JUCE's client does not store for its state reached it");

    const auto saved = h.save (h.subject);
    h.subjectAtStart = saved.bytes == h.start.bytes;

    // The start text's round trip was checked once, at the start.
    if (h.subjectAtStart)
        return 0;

    Fuzz::restoreOwnState (Fuzz::subject(), blobOf (saved));
    Fuzz::checkParametersAreSane (Fuzz::subject());

    // Whatever the second instance held before (the last input's setting), once it restores
    // the saved text it saves that text again, byte for byte: the same setting and name.
    h.restore (h.witness, saved);

    if (h.save (h.witness).bytes != saved.bytes)
        Fuzz::fail ("the state the LV2 module saved restores to another state");

    return 0;
}
