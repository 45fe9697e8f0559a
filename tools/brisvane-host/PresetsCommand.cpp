// brisvane-host presets: the factory table that --preset picks from (the plug-in's own table,
// from the shared code this host links).
#include "Args.h"
#include "Commands.h"
#include "presets/PresetManager.h"

#include <iostream>

namespace BrisvaneHost
{
int runPresets (const Args& args)
{
    args.expectPositional (0, "no arguments");

    int row = 1;

    for (const auto& preset : PresetManager::factory())
    {
        std::cout << juce::String (row++).paddedLeft (' ', 3) << "  " << juce::String (preset.name).paddedRight (' ', 22)
                  << "input " << juce::String (preset.inputDb, 1).paddedLeft (' ', 5) << " dB   drive "
                  << juce::String (preset.drive, 3) << "   output " << juce::String (preset.outputDb, 1).paddedLeft (' ', 5)
                  << " dB\n";
    }

    return exitOk;
}
} // namespace BrisvaneHost
