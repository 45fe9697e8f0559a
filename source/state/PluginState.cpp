// The state blob the host keeps in its project: the parameter tree, "presetName" included, in
// JUCE's binary XML framing.
#include "PluginState.h"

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

/** True when every element can become part of the state as it stands. Refused are:
      - two attributes of one name (XML forbids it): JUCE keeps both, reads the first and, when
        it writes the tree out again, keeps the last, so the next blob would disagree with the
        parameters;
      - an attribute named "base64:...": ValueTree::fromXml allocates whatever size its value
        declares (a negative one becomes a huge size_t), and nothing of ours is binary;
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

/** Makes a restored tree mean, through JUCE 7's replaceState, what a restore means here:
      - a parameter without a child keeps its value (JUCE would append a child without "value"
        and so reset the parameter to its default);
      - a child without "value" sets the default, and now says so in the tree;
      - a "value" that is not a number, NaN or infinite keeps the current value (JUCE would
        read text as 0 and take "nan" as NaN, and keep the text for the next save);
      - a number is limited to the range and stored as a number, so JUCE neither parses the
        text again (its reader overflows an int on an exponent like "0e99999999999") nor
        meets a double too large for a float.
    JUCE binds every child whose "id" names a parameter, whatever its tag, so all are seen. */
void prepareForReplaceState (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& apvts)
{
    for (auto* p : apvts.processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p);

        if (parameter == nullptr)
            continue;

        // The plain value JUCE compares a restored one with; the same value is no change.
        const auto current = apvts.getRawParameterValue (parameter->paramID)->load();

        bool hasChild = false;

        for (auto child : tree)
        {
            if (child.getProperty (idKey).toString() != parameter->paramID)
                continue;

            hasChild = true;

            if (! child.hasProperty (valueKey))
            {
                child.setProperty (valueKey, parameter->convertFrom0to1 (parameter->getDefaultValue()), nullptr);
                continue;
            }

            const auto& stored = child.getProperty (valueKey);
            const auto number = stored.isString() ? UntrustedXml::readNumber (stored.toString())
                                                  : std::optional<double>();

            if (number.has_value())
                child.setProperty (valueKey, UntrustedXml::limitToRange (*parameter, *number), nullptr);
            else
                child.setProperty (valueKey, current, nullptr);
        }

        if (! hasChild)
        {
            juce::ValueTree child (paramType);
            child.setProperty (idKey, parameter->paramID, nullptr);
            child.setProperty (valueKey, current, nullptr);
            tree.appendChild (child, nullptr);
        }
    }
}
} // namespace

namespace PluginState
{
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

void restore (juce::AudioProcessorValueTreeState& apvts, juce::CriticalSection& treeLock, const void* data, int sizeInBytes)
{
    if (! blobTextIsSafe (data, sizeInBytes))
        return;

    const std::unique_ptr<juce::XmlElement> xml (juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes));

    // Some hosts restore from a thread of their own while preset work runs on the message thread.
    const juce::ScopedLock lock (treeLock);
    const auto stateType = apvts.state.getType().toString();

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (stateType))
        return;

    // "params" is accepted, but the tree keeps its own type, so the next blob says "PARAMS".
    xml->setTagName (stateType);

    if (! canBecomeState (*xml))
        return;

    auto restored = juce::ValueTree::fromXml (*xml);
    prepareForReplaceState (restored, apvts);
    apvts.replaceState (restored);
}
} // namespace PluginState
