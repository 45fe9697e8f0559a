// The settings a render (or a state dump) starts from, applied through the module's own
// parameters in a fixed order: --state-in, then --preset, then --preset-file, then each --set.
#pragma once

#include "Args.h"
#include "Paths.h"
#include "PlainParameters.h"
#include "StateFiles.h"

#include <iosfwd>
#include <optional>
#include <vector>

namespace BrisvaneHost
{
/** One "--set NAME=VALUE", split and parsed; the name is resolved against the module later. */
struct ParameterAssignment
{
    juce::String text; // as given, for messages
    juce::String name;
    double value = 0.0;
    bool isSwitchWord = false; // "on", "off", "true"... only for a switch
};

/** One child of a user preset file that has both an "id" and a "value" attribute. */
struct PresetFileEntry
{
    juce::String id;
    juce::String valueText;
};

struct Settings
{
    std::optional<juce::File> stateIn;
    std::optional<StateFile> state;            // read and checked from stateIn
    std::optional<juce::String> factoryPreset; // the table's exact name
    std::optional<juce::File> presetFile;
    std::vector<ParameterAssignment> assignments;

    /** Checks what can be checked without the module: the --set syntax, the factory preset's
        name, that the files exist; then the command's outputs against every input (Paths.h),
        and only then reads the state file and checks it whole. Throws a HostError. */
    static Settings fromArgs (const Args&, const std::vector<NamedPath>& outputs);

    /** Applies everything in order and says what it did on out; skipped preset-file entries
        are reported on stderr. Throws a HostError for a name or value the module refuses. */
    void applyTo (Hosting::HostedPlugin&, const PlainParameters&, std::ostream& out) const;
};

/** "input=6", "drive = 0.35", "bypass=on". Throws a usage HostError for anything else. */
ParameterAssignment parseAssignment (const juce::String& text);

/** The entries of a user preset file (XML, root "PARAMS" in any letter case), in document
    order. Throws a HostError for a missing file, text that is not XML or another root. */
std::vector<PresetFileEntry> readPresetFile (const juce::File&);

/** The name of the factory row that name picks: the exact name, else the only one that
    matches ignoring letter case. Nothing when there is none. */
std::optional<juce::String> findFactoryPreset (const juce::String& name);
} // namespace BrisvaneHost
