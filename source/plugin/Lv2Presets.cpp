#include "Lv2Presets.h"

#include "PluginProcessor.h"
#include "state/ParameterIds.h"

#include <iostream>

namespace
{
const juce::String pluginUri{ JucePlugin_LV2URI };

/** The preset's IRI: the row number, two digits, so that the IRIs sort in table order (hosts
    order their menus themselves: Ardour by name, lilv's tools as its store holds them). Hosts
    keep it in their sessions: it never changes. */
juce::String presetUri (int row) { return pluginUri + ":preset-" + juce::String (row).paddedLeft ('0', 2); }

/** A Turtle string literal. */
juce::String quoted (const juce::String& text)
{
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"").replace ("\n", "\\n") + "\"";
}

/** The text JUCE's LV2 client stores and restores for the processor's state after choosing the
    row in the editor: the values and "presetName" it sets, and no bypass, which a restore then
    leaves as it is (HostState::restore keeps a parameter the blob does not name). */
juce::String stateTextAfterChoosing (BrisvaneProcessor& processor, int index)
{
    processor.presetManager.applyFactoryPreset (index);

    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());

    if (xml == nullptr)
        return {};

    if (auto* bypass = xml->getChildByAttribute ("id", ParameterIds::bypass))
        xml->removeChildElement (bypass, true);

    juce::MemoryBlock withoutBypass;
    juce::AudioProcessor::copyXmlToBinary (*xml, withoutBypass);
    return withoutBypass.toBase64Encoding();
}
} // namespace

namespace Lv2Presets
{
bool write (const juce::File& bundleFolder)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    BrisvaneProcessor processor;

    juce::String manifest, presets;
    const auto stateKey = "<" + pluginUri + ":StateString>";
    presets << "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
               "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
               "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
               "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
               "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
               "\n"
            << stateKey << "\n"
            << "\ta rdf:Property ;\n"
               "\trdfs:label \"state\" ;\n"
               "\trdfs:comment \"The plug-in's state, as its state interface saves and restores it.\" .\n";

    const auto& table = PresetManager::factory();

    for (int index = 0; index < (int) table.size(); ++index)
    {
        const auto uri = "<" + presetUri (index + 1) + ">";
        const auto name = quoted (juce::String::fromUTF8 (table[(size_t) index].name));
        const auto state = stateTextAfterChoosing (processor, index);

        if (state.isEmpty())
        {
            std::cerr << "Lv2Presets: no state for factory preset " << index + 1 << "\n";
            return false;
        }

        manifest << "\n"
                 << uri << "\n"
                 << "\ta pset:Preset ;\n"
                 << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
                 << "\trdfs:label " << name << " ;\n"
                 << "\trdfs:seeAlso <presets.ttl> .\n";

        presets << "\n"
                << uri << "\n"
                << "\ta pset:Preset ;\n"
                << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
                << "\trdfs:label " << name << " ;\n"
                << "\tstate:state [\n"
                << "\t\t" << stateKey << " " << quoted (state) << "\n"
                << "\t] .\n";
    }

    const auto manifestFile = bundleFolder.getChildFile ("manifest.ttl");
    const auto presetsFile = bundleFolder.getChildFile ("presets.ttl");

    // JUCE's manifest declares the prefixes used here (lv2, pset, rdfs).
    if (! manifestFile.existsAsFile() || ! manifestFile.appendText (manifest, false, false, "\n")
        || ! presetsFile.replaceWithText (presets, false, false, "\n"))
    {
        std::cerr << "Lv2Presets: cannot write the presets into " << bundleFolder.getFullPathName() << "\n";
        return false;
    }

    return true;
}
} // namespace Lv2Presets
