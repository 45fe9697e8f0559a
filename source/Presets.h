// Presets: the factory table shared by every instance, PresetManager (through which every preset
// operation reaches the parameter state), and the careful reading of XML from outside.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <vector>

/** One factory preset: a name and the three sound parameters. Bypass is never part of it. */
struct FactoryPreset
{
    const char* name;
    float inputDb;
    float drive;
    float outputDb;
};

/** Reading the XML of a host's state blob or of a preset file, which may come from anywhere.
    JUCE 7's parser recurses once per nesting level, pools every attribute name, expands a DTD's
    entities, follows SYSTEM entities to files, reads past the end of malformed UTF-8 and never
    returns from a processing instruction followed by text inside an element; so text is handed
    to it only when it is small, holds few tags, no DTD, no processing instruction after the
    prolog, no unknown reference, and is well-formed UTF-8. Our own texts are a few hundred
    bytes with seven tags. See docs/fuzzing.md. */
namespace UntrustedXml
{
constexpr size_t maxTextBytes = 256 * 1024;

/** Counted as '<' characters: an upper bound on the elements, and so on the nesting depth. */
constexpr size_t maxTags = 1024;

/** True when the text (up to its first zero byte) is well-formed UTF-8 within the limits
    above, with no DTD, no processing instruction after the first element's start, and no
    reference but the five named entities and character references of real characters. */
bool isSafeToParse (const char* utf8, size_t numBytes) noexcept;

/** Parses text that passed isSafeToParse; nothing otherwise or when it does not parse. No file
    is ever read for it. */
std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

/** The value of a decimal number ("-3", "0.25", "2.", ".5", "1e-3", white space around it
    allowed), read the same whatever the process's locale is. Nothing for anything else: an
    empty text, trailing garbage, hexadecimal, "nan", "inf". A number too large for a double
    comes back as the largest double of its sign, so that it is limited like any large one. */
std::optional<double> readNumber (const juce::String& text);

/** The value limited to the parameter's range, still in double so that a huge number never
    meets the float conversion. */
double limitToRange (const juce::RangedAudioParameter& parameter, double value) noexcept;
} // namespace UntrustedXml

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
