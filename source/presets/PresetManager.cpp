#include "PresetManager.h"

#include "PresetFiles.h"
#include "state/HostState.h"
#include "state/ParameterIds.h"
#include "state/UntrustedXml.h"

namespace
{
const juce::String presetExtension{ ".tvpre" };

juce::File userPresetFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Tovarin")
        .getChildFile ("Brisvane")
        .getChildFile ("Presets");
}
} // namespace

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& state)
    : apvts (state)
    , presetFolder (userPresetFolder())
{
    // A folder that cannot be created only means there are no user presets; saving reports it.
    presetFolder.createDirectory();
}

void PresetManager::setParameterWithGesture (juce::RangedAudioParameter& parameter, float value)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
    parameter.endChangeGesture();
}

void PresetManager::setParameterWithGesture (const juce::String& id, float value)
{
    if (auto* parameter = apvts.getParameter (id))
        setParameterWithGesture (*parameter, value);
}

void PresetManager::applyFactoryPreset (int index)
{
    const auto& table = factory();

    if (index < 0 || index >= (int) table.size())
        return;

    const auto& row = table[(size_t) index];

    setParameterWithGesture (ParameterIds::input, row.inputDb);
    setParameterWithGesture (ParameterIds::drive, row.drive);
    setParameterWithGesture (ParameterIds::output, row.outputDb);
    setActivePresetName (row.name);
}

juce::String PresetManager::getActivePresetName() const
{
    const juce::ScopedLock lock (stateTreeLock);
    return apvts.state.getProperty (HostState::presetNameKey, "Init (Unity)").toString();
}

void PresetManager::setActivePresetName (const juce::String& name)
{
    const juce::ScopedLock lock (stateTreeLock);
    apvts.state.setProperty (HostState::presetNameKey, HostState::keptPresetName (name), nullptr);
}

//==============================================================================
juce::File PresetManager::getUserPresetFile (const juce::String& name) const
{
    // Joined as a path rather than with getChildFile, which takes a name starting with '~' for a
    // home folder ("~Mix.tvpre" would land in the working directory).
    return juce::File (presetFolder.getFullPathName() + juce::File::getSeparatorString()
                       + juce::File::createLegalFileName (name) + presetExtension);
}

juce::String PresetManager::makeUserPresetName (const juce::String& typed)
{
    auto name = juce::File::createLegalFileName (typed.trim());

    if (name.isEmpty())
        return name;

    for (const auto& row : factory())
        if (name == juce::String (juce::CharPointer_UTF8 (row.name)))
            return name + " (User)";

    return name;
}

juce::StringArray PresetManager::getUserPresetNames() const
{
    juce::StringArray names;

    for (const auto& file : presetFolder.findChildFiles (juce::File::findFiles, false, "*" + presetExtension))
    {
        const auto name = file.getFileNameWithoutExtension();

        // Only names that lead back to their own file. A file named by hand with a character a
        // saved name never has ("Mix: Final"), bytes that are not UTF-8, or nothing before the
        // extension would be listed under a name that loads and deletes nothing (or another
        // file); such files stay where they are, unlisted.
        if (name.isNotEmpty() && getUserPresetFile (name) == file)
            names.add (name);
    }

    names.sortNatural();
    return names;
}

void PresetManager::loadUserPreset (const juce::String& name)
{
    const auto text = PresetFiles::readPresetText (getUserPresetFile (name));

    if (! text.has_value())
        return;

    const auto xml = UntrustedXml::parse (*text);

    if (xml == nullptr)
        return;

    const auto& tag = xml->getTagName();
    const auto stateType = [this]
    {
        const juce::ScopedLock lock (stateTreeLock);
        return apvts.state.getType().toString();
    }();

    if (! tag.equalsIgnoreCase (stateType) && ! tag.equalsIgnoreCase ("PARAMS"))
        return;

    for (const auto* child : xml->getChildIterator())
    {
        if (! child->hasAttribute ("id") || ! child->hasAttribute ("value"))
            continue;

        auto* parameter = apvts.getParameter (child->getStringAttribute ("id"));

        if (parameter == nullptr)
            continue;

        // A value that is not a number (or is NaN or infinite) is skipped like a missing one;
        // any number is limited to the range before it becomes a float.
        const auto value = UntrustedXml::readNumber (child->getStringAttribute ("value"));

        if (! value.has_value())
            continue;

        setParameterWithGesture (*parameter, (float) UntrustedXml::limitToRange (*parameter, *value));
    }

    setActivePresetName (name);
}

bool PresetManager::saveUserPreset (const juce::String& name)
{
    const auto file = getUserPresetFile (name);

    // A name with no legal character left would make the hidden file ".tvpre".
    if (juce::File::createLegalFileName (name).isEmpty())
        return false;

    presetFolder.createDirectory();

    const auto xml = [this]
    {
        const juce::ScopedLock lock (stateTreeLock);
        return apvts.copyState().createXml();
    }();

    if (xml == nullptr)
        return false;

    xml->removeAttribute (HostState::presetNameKey);

    juce::MemoryOutputStream text;
    xml->writeTo (text, juce::XmlElement::TextFormat());

    if (! PresetFiles::replaceFileWhole (file, text.getData(), text.getDataSize()))
        return false;

    setActivePresetName (name);
    return true;
}

void PresetManager::deleteUserPreset (const juce::String& name)
{
    const auto file = getUserPresetFile (name);

    // File::deleteFile would remove an empty folder of that name too; a folder is no preset.
    if (! file.isDirectory())
        file.deleteFile();

    setActivePresetName ("Custom");
}
