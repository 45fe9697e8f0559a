// The guard in front of JUCE's XML parser, for the texts that come from outside: the host's
// state blob and user preset files.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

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
