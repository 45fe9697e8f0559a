#include "StateFiles.h"

#include "HostError.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>

namespace BrisvaneHost
{
namespace
{
    constexpr juce::uint32 binaryXmlMagic = 0x21324356;

    // The module's state is a few hundred bytes; nothing near this is a state of it.
    constexpr juce::int64 largestState = 1 << 20;

    // What JUCE's VST3 client appends to the module's state: eight zero bytes, its private data
    // (a value tree; empty for a module with its own bypass parameter), the private data's size
    // as 64 bits, and this name.
    constexpr char juceTrailerName[] = "JUCEPrivateData";
    constexpr size_t juceTrailerNameLength = sizeof (juceTrailerName) - 1;

    /** The XML inside JUCE's binary framing at the start of data, or nothing with the reason.
        framedSize is set to the bytes the framing takes, 9 more than its XML text. */
    std::unique_ptr<juce::XmlElement> unframe (const juce::uint8* data, size_t size, size_t& framedSize, juce::String& problem)
    {
        if (size < 9 || juce::ByteOrder::littleEndianInt (data) != binaryXmlMagic)
        {
            problem = "it does not start with JUCE's binary XML header";
            return nullptr;
        }

        const auto length = (size_t) juce::ByteOrder::littleEndianInt (data + 4);

        if (length == 0 || length > size - 9)
        {
            problem = "its header claims " + juce::String ((juce::int64) length) + " bytes of XML, but "
                      + juce::String ((juce::int64) size - 9) + " follow";
            return nullptr;
        }

        const auto* text = reinterpret_cast<const char*> (data + 8);

        if (data[8 + length] != 0 || std::memchr (text, 0, length) != nullptr
            || ! juce::CharPointer_UTF8::isValidString (text, (int) length))
        {
            problem = "its XML text is damaged";
            return nullptr;
        }

        auto xml = juce::parseXML (juce::String::fromUTF8 (text, (int) length));

        if (xml == nullptr)
            problem = "its XML does not parse";

        framedSize = 9 + length;
        return xml;
    }

    /** Why these bytes are not the module's own state; empty when they are. */
    juce::String checkModuleState (const juce::MemoryBlock& state)
    {
        const auto* data = static_cast<const juce::uint8*> (state.getData());
        size_t framed = 0;
        juce::String problem;
        const auto xml = unframe (data, state.getSize(), framed, problem);

        if (xml == nullptr)
            return problem;

        // The module reads its root element in any letter case.
        if (! xml->getTagName().equalsIgnoreCase ("PARAMS"))
            return "its root element is <" + xml->getTagName() + ">, not <PARAMS>";

        const auto rest = state.getSize() - framed;

        if (rest == 0)
            return {};

        const auto* trailer = data + framed;
        const auto nameAt = state.getSize() - juceTrailerNameLength;
        const auto privateSize = rest >= 16 + juceTrailerNameLength ? juce::ByteOrder::littleEndianInt64 (data + nameAt - 8) : 0;

        if (rest < 16 + juceTrailerNameLength || std::memcmp (data + nameAt, juceTrailerName, juceTrailerNameLength) != 0
            || juce::ByteOrder::littleEndianInt64 (trailer) != 0 || privateSize != rest - 16 - juceTrailerNameLength)
            return juce::String ((juce::int64) rest) + " bytes follow the state that are not the trailer of JUCE's VST3 client";

        return {};
    }

    [[noreturn]] void refuse (const juce::File& file, const juce::String& problem)
    {
        failRuntime ("--state-in: " + file.getFullPathName() + " is not a state of this module or of this host: " + problem);
    }
} // namespace

StateFile readStateFile (const juce::File& file)
{
    juce::FileInputStream in (file);

    if (! in.openedOk())
        failRuntime ("--state-in: cannot read " + file.getFullPathName() + " (" + in.getStatus().getErrorMessage() + ")");

    // Read to its end, whatever its size says (a pipe says 0), but never more than a state can be.
    StateFile state;
    const auto got = in.readIntoMemoryBlock (state.forHost, largestState + 1);
    state.fileSize = (juce::int64) got;

    if (got == 0)
        failRuntime ("--state-in: " + file.getFullPathName() + " is empty");

    if ((juce::int64) got > largestState)
        refuse (file, "it is larger than " + juce::String (largestState / 1024) + " KiB");

    const auto* data = static_cast<const juce::uint8*> (state.forHost.getData());
    size_t framed = 0;
    juce::String problem;
    const auto xml = unframe (data, got, framed, problem);

    if (xml != nullptr && xml->hasTagName ("VST3PluginState"))
    {
        // This host's own file: exactly the framing, and the module's state in <IComponent>.
        if (framed != got)
            refuse (file, juce::String ((juce::int64) (got - framed)) + " bytes follow its XML");

        int components = 0;

        for (auto* child : xml->getChildIterator())
        {
            juce::MemoryBlock decoded;

            if (! child->hasTagName ("IComponent") && ! child->hasTagName ("IEditController"))
                refuse (file, "its <VST3PluginState> holds <" + child->getTagName() + ">");

            if (! decoded.fromBase64Encoding (child->getAllSubText()))
                refuse (file, "its <" + child->getTagName() + "> is not in JUCE's base-64 form");

            if (child->hasTagName ("IComponent"))
            {
                ++components;

                if (const auto inner = checkModuleState (decoded); inner.isNotEmpty())
                    refuse (file, "the module's state in its <IComponent> is damaged: " + inner);
            }
        }

        if (components != 1)
            refuse (file, "its <VST3PluginState> holds " + juce::String (components) + " <IComponent> elements, not one");

        return state;
    }

    if (const auto inner = checkModuleState (state.forHost); inner.isNotEmpty())
        refuse (file, xml != nullptr && inner.startsWith ("its root") ? "its root element is <" + xml->getTagName() + ">, not <PARAMS> or <VST3PluginState>" : inner);

    // The module's own state, as a DAW stores it: wrapped the way JUCE's hosting wants it.
    juce::XmlElement wrapper ("VST3PluginState");
    wrapper.createNewChildElement ("IComponent")->addTextElement (state.forHost.toBase64Encoding());
    state.forHost.reset();
    juce::AudioProcessor::copyXmlToBinary (wrapper, state.forHost);
    state.isComponentState = true;
    return state;
}
} // namespace BrisvaneHost
