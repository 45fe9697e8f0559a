// The state blob the host keeps in its project: the parameter tree, "presetName" included, in
// JUCE's binary XML framing.
#include "HostState.h"

#include "UntrustedXml.h"

#include <algorithm>
#include <vector>

namespace
{
const juce::Identifier idKey{ "id" };
const juce::Identifier valueKey{ "value" };
const juce::Identifier paramType{ "PARAM" };

// The framing of AudioProcessor::copyXmlToBinary: magic, length, text, zero byte.
constexpr juce::uint32 blobMagic = 0x21324356;
constexpr int blobHeaderBytes = 8;

/** True when the text that getXmlFromBinary would parse from this blob is safe to hand to
    JUCE's parser. The bytes looked at are those it takes: after the header, the smaller of
    the rest and the length field. A blob it would refuse passes; it refuses it again. */
bool blobTextIsSafe (const void* data, int sizeInBytes) noexcept
{
    if (data == nullptr)
        return false;

    if (sizeInBytes <= blobHeaderBytes || juce::ByteOrder::littleEndianInt (data) != blobMagic)
        return true;

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (length <= 0)
        return true;

    return UntrustedXml::isSafeToParse (static_cast<const char*> (data) + blobHeaderBytes,
                                        (size_t) juce::jmin (sizeInBytes - blobHeaderBytes, length));
}

// Our elements have two attributes at most; this leaves room for anything a later version adds.
constexpr int maxAttributesPerElement = 64;

/** True when no element, however deep, has an attribute that makes the blob plainly not ours.
    Refused are:
      - two attributes of one name (XML forbids it), so which one the writer meant is unknown;
      - an attribute named "base64:...": JUCE's mark of a binary property, and nothing of ours
        is binary (ValueTree::fromXml would allocate whatever size its value declares);
      - more attributes than maxAttributesPerElement (XmlElement finds the i-th by walking). */
bool canBecomeState (const juce::XmlElement& root)
{
    std::vector<const juce::XmlElement*> pending{ &root };
    std::vector<juce::String> names;

    while (! pending.empty())
    {
        const auto* element = pending.back();
        pending.pop_back();

        const auto count = element->getNumAttributes();

        if (count > maxAttributesPerElement)
            return false;

        names.clear();

        for (int i = 0; i < count; ++i)
        {
            const auto& name = element->getAttributeName (i);

            if (name.startsWith ("base64:") || std::find (names.begin(), names.end(), name) != names.end())
                return false;

            names.push_back (name);
        }

        for (const auto* child : element->getChildIterator())
            pending.push_back (child);
    }

    return true;
}

/** The value a child gives its parameter, as JUCE 7's replaceState would read it, except that:
      - a child without "value" sets the default, and now says so in the tree;
      - a "value" that is not a number, NaN or infinite keeps the current value (JUCE would
        read text as 0 and take "nan" as NaN, and keep the text for the next save);
      - a number is limited to the range and stored as a number, so JUCE neither parses the
        text again (its reader overflows an int on an exponent like "0e99999999999") nor
        meets a double too large for a float;
      - a switch stores the 0 or 1 it takes (on from 0.5, as juce::AudioParameterBool reads
        its value), never "1e-30" or "0.4". */
double valueFrom (const juce::XmlElement& child, const juce::RangedAudioParameter& parameter, double current)
{
    if (! child.hasAttribute (valueKey))
        return parameter.convertFrom0to1 (parameter.getDefaultValue());

    const auto number = UntrustedXml::readNumber (child.getStringAttribute (valueKey));

    if (! number.has_value())
        return current;

    const auto limited = UntrustedXml::limitToRange (parameter, *number);

    if (dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr)
        return (float) limited >= 0.5f ? 1.0 : 0.0;

    return limited;
}

/** The tree a restore keeps, made from the blob's root element: "presetName", cut to
    maxPresetNameLength, and one "PARAM" child with "id" and "value" per parameter, the form
    write() gives. Everything else in the blob (other attributes, children that name no
    parameter, their children, the earlier children of a parameter named twice) is dropped:
    nothing reads it, and carried on it could make the next blob break the limits this one
    kept, as escaped text grows when written and the children added for missing parameters
    add tags. So the next blob is at most about a kilobyte, with seven '<', whatever came in.
    JUCE binds every child whose "id" names a parameter, whatever its tag, and of several the
    last; that one is the parameter's child here, in its place. A parameter without one keeps
    its value (JUCE would append a child without "value" and so reset it to its default). */
juce::ValueTree keptTreeOf (const juce::XmlElement& xml, juce::AudioProcessorValueTreeState& apvts)
{
    std::vector<std::pair<const juce::XmlElement*, juce::RangedAudioParameter*>> bound;

    for (const auto* child : xml.getChildIterator())
    {
        auto* parameter = apvts.getParameter (child->getStringAttribute (idKey));

        if (parameter == nullptr)
            continue;

        bound.erase (std::remove_if (bound.begin(), bound.end(), [parameter] (const auto& b)
                                     { return b.second == parameter; }),
                     bound.end());
        bound.emplace_back (child, parameter);
    }

    juce::ValueTree kept (apvts.state.getType());

    if (xml.hasAttribute (HostState::presetNameKey))
        kept.setProperty (HostState::presetNameKey, HostState::keptPresetName (xml.getStringAttribute (HostState::presetNameKey)), nullptr);

    const auto addChild = [&kept] (const juce::RangedAudioParameter& parameter, double value)
    {
        juce::ValueTree child (paramType);
        child.setProperty (idKey, parameter.paramID, nullptr);
        child.setProperty (valueKey, value, nullptr);
        kept.appendChild (child, nullptr);
    };

    // The plain value JUCE compares a restored one with; the same value is no change.
    const auto currentValue = [&apvts] (const juce::RangedAudioParameter& parameter)
    { return (double) apvts.getRawParameterValue (parameter.paramID)->load(); };

    for (const auto& [child, parameter] : bound)
        addChild (*parameter, valueFrom (*child, *parameter, currentValue (*parameter)));

    for (auto* p : apvts.processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p);

        if (parameter != nullptr && std::none_of (bound.begin(), bound.end(), [parameter] (const auto& b)
                                                  { return b.second == parameter; }))
            addChild (*parameter, currentValue (*parameter));
    }

    return kept;
}
} // namespace

namespace HostState
{
juce::String keptPresetName (const juce::String& name)
{
    return name.length() > maxPresetNameLength ? name.substring (0, maxPresetNameLength) : name;
}

void write (juce::AudioProcessorValueTreeState& apvts, juce::CriticalSection& treeLock, juce::MemoryBlock& destData)
{
    const std::unique_ptr<juce::XmlElement> xml = [&]
    {
        const juce::ScopedLock lock (treeLock);
        return apvts.copyState().createXml();
    }();

    if (xml == nullptr)
        return;

    juce::AudioProcessor::copyXmlToBinary (*xml, destData);
}

bool restore (juce::AudioProcessorValueTreeState& apvts, juce::CriticalSection& treeLock, const void* data, int sizeInBytes)
{
    if (! blobTextIsSafe (data, sizeInBytes))
        return false;

    const std::unique_ptr<juce::XmlElement> xml (juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes));

    // Some hosts restore from a thread of their own while preset work runs on the message thread.
    const juce::ScopedLock lock (treeLock);

    // "params" is accepted too; the kept tree has the state's own type, so the next blob says
    // "PARAMS".
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString()) || ! canBecomeState (*xml))
        return false;

    apvts.replaceState (keptTreeOf (*xml, apvts));
    return true;
}
} // namespace HostState
