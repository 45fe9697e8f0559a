#include "Presets.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <limits>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    const juce::Identifier presetNameId { "presetName" };
    const juce::String presetExtension { ".tvpre" };

    juce::File userPresetFolder()
    {
        return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
            .getChildFile ("Tovarin")
            .getChildFile ("Brisvane")
            .getChildFile ("Presets");
    }

    bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

    /** True when the bytes at text start with "<!DOCTYPE", letter case ignored. */
    bool startsDoctype (const char* text, size_t available) noexcept
    {
        static constexpr char doctype[] = "<!DOCTYPE";
        constexpr size_t length = sizeof (doctype) - 1;

        if (available < length)
            return false;

        for (size_t i = 0; i < length; ++i)
            if (juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) (unsigned char) text[i]) != (juce::juce_wchar) doctype[i])
                return false;

        return true;
    }

    //==============================================================================
    // Preset files are small and local, but a name in the folder can be anything: a FIFO would
    // block the message thread in open(), /dev/zero would never end. Only regular files of at
    // most maxTextBytes are read.
    std::optional<juce::String> readPresetText (const juce::File& file)
    {
        struct stat info;

        if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
            return {};

        juce::FileInputStream in (file);

        if (in.failedToOpen())
            return {};

        juce::MemoryBlock data;

        if (in.readIntoMemoryBlock (data, (ssize_t) UntrustedXml::maxTextBytes + 1) > UntrustedXml::maxTextBytes)
            return {};

        // As juce::parseXML (File) reads it: UTF-8, or UTF-16 with a byte-order mark.
        return juce::String::createStringFromData (data.getData(), (int) data.getSize());
    }

    bool writeAll (int fd, const char* data, size_t size) noexcept
    {
        while (size > 0)
        {
            const auto written = ::write (fd, data, size);

            if (written < 0)
            {
                if (errno == EINTR)
                    continue;

                return false;
            }

            data += written;
            size -= (size_t) written;
        }

        return true;
    }

    /** Replaces target with the bytes given, whole or not at all. They go to a new hidden file
        beside it, are flushed to the disk and only then renamed over the target; a save that
        fails or is cut short leaves the old file as it was. The temporary name does not end in
        ".tvpre", so it is never listed as a preset, even when a crash leaves it behind. (JUCE's
        XmlElement::writeTo (File) names its temporary file "<name>_temp<hex>.tvpre", and falls back
        to copying over the target when the rename fails.) */
    bool replaceFileWhole (const juce::File& target, const void* data, size_t size)
    {
        const auto folder = target.getParentDirectory();
        juce::Random random;
        juce::File temporary;
        int fd = -1;

        for (int attempt = 0; attempt < 8 && fd < 0; ++attempt)
        {
            temporary = folder.getChildFile (".save-" + juce::String::toHexString (random.nextInt64()) + ".tmp");
            fd = ::open (temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);

            if (fd < 0 && errno != EEXIST)
                return false;
        }

        if (fd < 0)
            return false;

        auto ok = writeAll (fd, static_cast<const char*> (data), size) && ::fsync (fd) == 0;
        ok = (::close (fd) == 0) && ok;
        ok = ok && ::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;

        if (! ok)
        {
            ::unlink (temporary.getFullPathName().toRawUTF8());
            return false;
        }

        // The rename itself reaches the disk with the folder. Wholeness does not depend on it.
        const auto folderFd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

        if (folderFd >= 0)
        {
            ::fsync (folderFd);
            ::close (folderFd);
        }

        return true;
    }
} // namespace

//==============================================================================
namespace UntrustedXml
{
    bool isSafeToParse (const char* utf8, size_t numBytes) noexcept
    {
        if (utf8 == nullptr || numBytes > maxTextBytes)
            return false;

        size_t tags = 0;

        // Every element JUCE's parser opens, and so every level of its recursion, takes a '<' of
        // its own from the text (even one built from an unknown entity such as "&<a>;" is cut out
        // of the text). A DTD is refused because its entities expand without limit.
        for (size_t i = 0; i < numBytes; ++i)
        {
            if (utf8[i] != '<')
                continue;

            if (++tags > maxTags || startsDoctype (utf8 + i, numBytes - i))
                return false;
        }

        return true;
    }

    std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
    {
        if (! isSafeToParse (text.toRawUTF8(), text.getNumBytesAsUTF8()))
            return {};

        // From a String, JUCE's XmlDocument has no input source: it can open no file.
        return juce::parseXML (text);
    }

    std::optional<double> readNumber (const juce::String& text)
    {
        const auto trimmed = text.trim();
        const char* const start = trimmed.toRawUTF8();
        const char* p = start;

        // [+-] digits [. digits] [e [+-] digits], with at least one digit before the exponent.
        if (*p == '+' || *p == '-')
            ++p;

        int mantissaDigits = 0;

        for (; isDigit (*p); ++p)
            ++mantissaDigits;

        if (*p == '.')
            for (++p; isDigit (*p); ++p)
                ++mantissaDigits;

        if (mantissaDigits == 0)
            return {};

        if (*p == 'e' || *p == 'E')
        {
            ++p;

            if (*p == '+' || *p == '-')
                ++p;

            if (! isDigit (*p))
                return {};

            while (isDigit (*p))
                ++p;
        }

        if (*p != 0)
            return {};

        // strtod in the "C" locale, as JUCE reads numbers: a host that has set a locale with a
        // decimal comma must not change what "0.25" means.
        static const locale_t cLocale = ::newlocale (LC_ALL_MASK, "C", (locale_t) 0);

        if (cLocale == (locale_t) 0)
            return {};

        char* end = nullptr;
        auto value = ::strtod_l (start, &end, cLocale);

        if (end != p)
            return {};

        // Only an overflow gives an infinity here: the text was a (very large) finite number.
        if (! std::isfinite (value))
            value = std::copysign (std::numeric_limits<double>::max(), value);

        return value;
    }

    double limitToRange (const juce::RangedAudioParameter& parameter, double value) noexcept
    {
        const auto& range = parameter.getNormalisableRange();
        return juce::jlimit ((double) range.start, (double) range.end, value);
    }
} // namespace UntrustedXml

//==============================================================================
PresetManager::PresetManager (juce::AudioProcessorValueTreeState& state)
    : apvts (state)
    , presetFolder (userPresetFolder())
{
    // A folder that cannot be created only means there are no user presets; saving reports it.
    presetFolder.createDirectory();
}

const std::vector<FactoryPreset>& PresetManager::factory()
{
    // Row order matters: row 1 is every new instance's setting, and the browser numbers its
    // items by row.
    static const std::vector<FactoryPreset> presets {
        { "Init (Bypass)", 0.0f, 0.0f, 0.0f },
        { "Init (Unity)", 0.0f, 0.15f, 0.0f },
        { "Console Clean", 2.0f, 0.1f, -1.0f },
        { "Console Warm", 4.0f, 0.25f, -3.0f },
        { "Console Body", 6.0f, 0.35f, -5.0f },
        { "Console Big", 8.0f, 0.45f, -6.0f },
        { "Console Silk", 3.0f, 0.2f, -2.0f },
        { "Console Bite", 9.0f, 0.5f, -6.0f },
        { "Console Drive", 10.0f, 0.55f, -7.0f },
        { "Console Glue", 3.0f, 0.15f, -2.0f },
        { "Kick Weight", 3.0f, 0.2f, -3.0f },
        { "Kick Punch", 7.0f, 0.4f, -5.0f },
        { "Snare Body", 5.0f, 0.3f, -4.0f },
        { "Snare Crack", 9.0f, 0.55f, -6.0f },
        { "Clap Presence", 8.0f, 0.45f, -5.0f },
        { "Hi-Hat Smooth", 3.0f, 0.2f, -2.0f },
        { "Drum Bus Glue", 4.0f, 0.25f, -3.0f },
        { "Perc Drive", 10.0f, 0.6f, -7.0f },
        { "Bass Warmth", 4.0f, 0.25f, -3.0f },
        { "Bass Weight", 6.0f, 0.35f, -5.0f },
        { "Bass Drive", 10.0f, 0.55f, -7.0f },
        { "Bass Grit", 13.0f, 0.7f, -9.0f },
        { "Sub Warmth", 5.0f, 0.2f, -4.0f },
        { "Bass Bus Glue", 3.0f, 0.15f, -2.0f },
        { "Lead Smooth", 3.0f, 0.2f, -2.0f },
        { "Lead Warm", 5.0f, 0.3f, -4.0f },
        { "Lead Presence", 7.0f, 0.4f, -5.0f },
        { "Lead Bite", 11.0f, 0.6f, -8.0f },
        { "Lead Aggressive", 14.0f, 0.75f, -10.0f },
        { "Pluck Snap", 8.0f, 0.45f, -5.0f },
        { "Synth Air", 3.0f, 0.2f, -2.0f },
        { "Pad Warmth", 3.0f, 0.15f, -2.0f },
        { "Pad Air", 2.0f, 0.1f, -1.0f },
        { "Pad Glue", 4.0f, 0.25f, -3.0f },
        { "Pad Dark", 5.0f, 0.35f, -4.0f },
        { "Vocal Body", 4.0f, 0.25f, -3.0f },
        { "Vocal Air", 3.0f, 0.15f, -2.0f },
        { "Vocal Presence", 6.0f, 0.35f, -4.0f },
        { "Vocal Drive", 8.0f, 0.45f, -6.0f },
        { "Master Glue (Light)", 2.0f, 0.1f, -1.0f },
        { "Master Glue (Deep)", 3.0f, 0.2f, -2.0f },
        { "Master Warm", 4.0f, 0.25f, -3.0f },
        { "Master Wide", 2.0f, 0.15f, -1.0f },
        { "FX Riser Glue", 8.0f, 0.45f, -6.0f },
        { "FX Grit", 15.0f, 0.75f, -10.0f },
        { "FX Screamer", 18.0f, 0.85f, -12.0f },
        { "FX Destroy", 22.0f, 1.0f, -14.0f },
    };

    return presets;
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

    setParameterWithGesture ("input", row.inputDb);
    setParameterWithGesture ("drive", row.drive);
    setParameterWithGesture ("output", row.outputDb);
    setActivePresetName (row.name);
}

juce::String PresetManager::getActivePresetName() const
{
    return apvts.state.getProperty (presetNameId, "Init (Unity)").toString();
}

void PresetManager::setActivePresetName (const juce::String& name)
{
    apvts.state.setProperty (presetNameId, name, nullptr);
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
        names.add (file.getFileNameWithoutExtension());

    names.sortNatural();
    return names;
}

void PresetManager::loadUserPreset (const juce::String& name)
{
    const auto text = readPresetText (getUserPresetFile (name));

    if (! text.has_value())
        return;

    const auto xml = UntrustedXml::parse (*text);

    if (xml == nullptr)
        return;

    const auto& tag = xml->getTagName();

    if (! tag.equalsIgnoreCase (apvts.state.getType().toString()) && ! tag.equalsIgnoreCase ("PARAMS"))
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

    const auto xml = apvts.copyState().createXml();

    if (xml == nullptr)
        return false;

    xml->removeAttribute (presetNameId);

    juce::MemoryOutputStream text;
    xml->writeTo (text, juce::XmlElement::TextFormat());

    if (! replaceFileWhole (file, text.getData(), text.getDataSize()))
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
