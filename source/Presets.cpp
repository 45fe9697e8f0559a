#include "Presets.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const juce::Identifier presetNameId{ "presetName" };
const juce::String presetExtension{ ".tvpre" };

juce::File userPresetFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Tovarin")
        .getChildFile ("Brisvane")
        .getChildFile ("Presets");
}

bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

/** True when the bytes start with the ASCII text, letter case ignored. */
bool startsWithIgnoringCase (const unsigned char* text, size_t available, const char* ascii) noexcept
{
    const auto length = std::strlen (ascii);

    if (available < length)
        return false;

    for (size_t i = 0; i < length; ++i)
    {
        const auto c = text[i] >= 'a' && text[i] <= 'z' ? text[i] - 'a' + 'A' : text[i];
        const auto a = ascii[i] >= 'a' && ascii[i] <= 'z' ? ascii[i] - 'a' + 'A' : ascii[i];

        if (c != a)
            return false;
    }

    return true;
}

/** True when the bytes start with a character reference JUCE reads safely and that makes a
    character: "&#" then 1 to 7 decimal digits, or 'x' and 1 to 6 hexadecimal digits, then
    ';', for a code point from 1 to U+10FFFF that is no surrogate. (JUCE steps past the end
    of the text after "&#x1F" with no ';', and writes any number it reads as a character.) */
bool isCharacterReference (const unsigned char* text, size_t available) noexcept
{
    size_t i = 2;
    const bool hex = i < available && (text[i] == 'x' || text[i] == 'X');
    i += hex ? 1 : 0;

    const auto firstDigit = i;
    juce::uint32 codePoint = 0;

    for (; i < available && i - firstDigit < (hex ? 6u : 7u); ++i)
    {
        const auto digit = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) text[i])
                               : (isDigit ((char) text[i]) ? text[i] - '0' : -1);

        if (digit < 0)
            break;

        codePoint = codePoint * (hex ? 16u : 10u) + (juce::uint32) digit;
    }

    return i > firstDigit && i < available && text[i] == ';'
           && codePoint >= 1 && codePoint <= 0x10ffff && (codePoint < 0xd800 || codePoint > 0xdfff);
}

/** True when the bytes start with one of the five named entities (letter case ignored, as
    JUCE reads them) or a character reference as above. JUCE takes any other "&name;" for an
    entity of the DTD, and without one it parses the name itself as elements when it begins
    with '<' ("&<a>&#x41;" becomes an element holding a cut-off reference). */
bool isKnownReference (const unsigned char* text, size_t available) noexcept
{
    if (available > 1 && text[1] == '#')
        return isCharacterReference (text, available);

    for (const auto* name : { "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" })
        if (startsWithIgnoringCase (text, available, name))
            return true;

    return false;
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

    // As juce::parseXML (File) reads it: UTF-8, UTF-16 with a byte-order mark, or else
    // Windows-1252. The zero bytes after the data are for JUCE, which reads one byte past a
    // file that holds nothing but a UTF-8 byte-order mark.
    const auto size = (int) data.getSize();
    data.append ("\0\0", 2);
    return juce::String::createStringFromData (data.getData(), size);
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

    const auto* bytes = reinterpret_cast<const unsigned char*> (utf8);
    size_t tags = 0;
    bool inElements = false;

    // The parser sees the text up to its first zero byte.
    for (size_t i = 0; i < numBytes && bytes[i] != 0;)
    {
        const auto lead = bytes[i];

        if (lead < 0x80)
        {
            if (lead == '<')
            {
                // Every element JUCE's parser opens, and so every level of its recursion,
                // takes a '<' of its own from the text (with the references below refused,
                // no element is ever built from an entity's text).
                if (++tags > maxTags)
                    return false;

                // A DTD: its entities expand without limit, and a SYSTEM one names a file.
                if (startsWithIgnoringCase (bytes + i, numBytes - i, "<!DOCTYPE"))
                    return false;

                const auto next = i + 1 < numBytes ? bytes[i + 1] : 0;

                // A processing instruction inside an element, followed by text, sends JUCE
                // 7's parser round in circles for ever ("<a><?p?>x</a>"). Before the root
                // (the XML declaration) they are harmless.
                if (next == '?' && inElements)
                    return false;

                if (next != '?' && next != '!')
                    inElements = true;
            }
            else if (lead == '&' && ! isKnownReference (bytes + i, numBytes - i))
            {
                return false;
            }

            ++i;
            continue;
        }

        // JUCE steps over a multi-byte character by its first byte alone, without looking at
        // the bytes it skips: a stray lead byte before the end makes it read past the text.
        // So only well-formed UTF-8 goes in (shortest forms, no surrogates, up to U+10FFFF).
        const auto extra = lead >= 0xc2 && lead <= 0xdf ? 1u : lead >= 0xe0 && lead <= 0xef ? 2u
                                                           : lead >= 0xf0 && lead <= 0xf4   ? 3u
                                                                                            : 0u;

        if (extra == 0 || numBytes - i <= extra)
            return false;

        const auto second = bytes[i + 1];
        const auto lowest = lead == 0xe0 ? 0xa0 : lead == 0xf0 ? 0x90
                                                               : 0x80;
        const auto highest = lead == 0xed ? 0x9f : lead == 0xf4 ? 0x8f
                                                                : 0xbf;

        if (second < lowest || second > highest)
            return false;

        for (size_t k = 2; k <= extra; ++k)
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;

        i += 1 + extra;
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
    static const locale_t cLocale = ::newlocale (LC_ALL_MASK, "C", nullptr);

    if (cLocale == nullptr)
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
    static const std::vector<FactoryPreset> presets{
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
    const juce::ScopedLock lock (stateTreeLock);
    return apvts.state.getProperty (presetNameId, "Init (Unity)").toString();
}

void PresetManager::setActivePresetName (const juce::String& name)
{
    const juce::ScopedLock lock (stateTreeLock);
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
    const auto text = readPresetText (getUserPresetFile (name));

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
