/*
 * Reads back a preset file or a state blob and returns the first problem as text, or an empty
 * string when there is none.
 */
#include "SavedDataChecks.h"

#include "state/UntrustedXml.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace SavedData
{
juce::String presetFileProblem (const juce::File& file)
{
    if (! file.existsAsFile())
        return "missing";

    // Reported apart from a parse failure, since an empty file would yield no XML either.
    if (file.getSize() == 0)
        return "empty";

    const auto xml = juce::parseXML (file);

    if (xml == nullptr)
        return "not XML (" + juce::String (file.getSize()) + " bytes)";

    if (! xml->hasTagName ("PARAMS"))
        return "root is " + xml->getTagName();

    juce::StringArray expected{ "bypass", "input", "drive", "output" };
    int children = 0;

    for (const auto* child : xml->getChildIterator())
    {
        ++children;

        if (! child->hasTagName ("PARAM"))
            return "child " + child->getTagName();

        const auto id = child->getStringAttribute ("id");

        // The list holds only ids not yet seen, so a second "input" stops here just as an unknown
        // name does.
        if (! expected.contains (id))
            return "unexpected or repeated id '" + id + "'";

        expected.removeString (id);
        const auto value = UntrustedXml::readNumber (child->getStringAttribute ("value"));

        if (! value.has_value() || ! std::isfinite (*value))
            return id + " has value '" + child->getStringAttribute ("value") + "'";
    }

    // Only distinct, expected ids get this far, so the count is 0 to 4; a file with just "bypass"
    // and "input" gives "2 children".
    if (children != 4)
        return juce::String (children) + " children";

    return {};
}

juce::String stateBlobProblem (const juce::MemoryBlock& blob)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());

    if (xml == nullptr)
        return "no XML in the blob";

    for (const auto* child : xml->getChildIterator())
    {
        // Only the root's direct children are examined, and one without a value attribute is no
        // problem.
        if (! child->hasAttribute ("value"))
            continue;

        const auto text = child->getStringAttribute ("value");
        const auto value = UntrustedXml::readNumber (text);

        if (! value.has_value() || ! std::isfinite (*value))
            return child->getStringAttribute ("id") + " = '" + text + "'";
    }

    return {};
}
} // namespace SavedData
