#include "UntrustedXml.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>

namespace
{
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
} // namespace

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
