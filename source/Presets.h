// Presets: the factory table shared by every instance, and PresetManager, through which every
// preset operation reaches the parameter state.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

/** One factory preset: a name and the three sound parameters. Bypass is never part of it. */
struct FactoryPreset
{
    const char* name;
    float inputDb;
    float drive;
    float outputDb;
};

class PresetManager
{
public:
    /** Keeps the reference, works out the user preset folder and creates it if it is missing. */
    explicit PresetManager (juce::AudioProcessorValueTreeState& state);

    /** The 47 factory rows, built once on first use and never changed. Safe from any thread. */
    static const std::vector<FactoryPreset>& factory();

    /** Applies row index + 1: input, drive and output, each in its own change gesture, then the
        name. An index outside the table changes nothing. Message thread. */
    void applyFactoryPreset (int index);

    /** The "presetName" property; "Init (Unity)" when the state has none. */
    juce::String getActivePresetName() const;

    /** Sets "presetName" without undo. The host hears of it only through the saved state. */
    void setActivePresetName (const juce::String& name);

    const juce::File& getPresetFolder() const noexcept { return presetFolder; }

private:
    void setParameterWithGesture (const juce::String& id, float value);

    juce::AudioProcessorValueTreeState& apvts;
    juce::File presetFolder;

    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};
