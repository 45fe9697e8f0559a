// PresetManager: the factory table shared by every instance (FactoryPresets.cpp) and the user
// preset files, and the operations through which every preset reaches the parameters.
#pragma once

#include "FactoryPreset.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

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

    /** Sets "presetName" without undo, cut to HostState::maxPresetNameLength characters as a
        restore cuts it. The host hears of it only through the saved state. */
    void setActivePresetName (const juce::String& name);

    const juce::File& getPresetFolder() const noexcept { return presetFolder; }

    /** Held around every read and write of the state tree itself, here and in the processor's
        state calls. A restore replaces the tree whole, and some hosts save and restore from a
        thread of their own while presets are applied, saved or loaded on the message thread;
        JUCE's own lock in replaceState does not cover "presetName", which this class reads and
        writes on the tree directly. Taken before JUCE's lock, never after it; preset work
        changes no parameter while holding it; the audio thread never takes it. */
    juce::CriticalSection& getStateTreeLock() const noexcept { return stateTreeLock; }

    //==============================================================================
    // User presets: one "<name>.tvpre" file each in the preset folder. Message thread.

    /** The file of a user preset: its legal file name plus ".tvpre", inside the preset folder. */
    juce::File getUserPresetFile (const juce::String& name) const;

    /** The name a typed text is saved under: trimmed, made a legal file name, and given " (User)"
        when it is exactly a factory preset's name. Empty means there is nothing to save. */
    static juce::String makeUserPresetName (const juce::String& typed);

    /** The user presets in display order (natural order, letter case ignored): every
        "*.tvpre" file whose name, without the extension, leads back to it through
        getUserPresetFile. */
    juce::StringArray getUserPresetNames() const;

    /** Applies the preset's file and makes it the active preset. A missing or unreadable file, or
        one that is not a preset, changes nothing. */
    void loadUserPreset (const juce::String& name);

    /** Writes the current setting to the preset's file, replacing it whole or not at all, and
        makes it the active preset. False when nothing was written. */
    bool saveUserPreset (const juce::String& name);

    /** Deletes the preset's file; the parameters stay and the active name becomes "Custom". */
    void deleteUserPreset (const juce::String& name);

private:
    void setParameterWithGesture (juce::RangedAudioParameter& parameter, float value);
    void setParameterWithGesture (const juce::String& id, float value);

    juce::AudioProcessorValueTreeState& apvts;
    juce::File presetFolder;
    mutable juce::CriticalSection stateTreeLock;

    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};
