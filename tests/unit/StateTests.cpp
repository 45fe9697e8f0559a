// The state blob: what getStateInformation writes, and what setStateInformation makes of blobs
// from anywhere (ours, edited, truncated, hostile).
#include "ParameterValues.h"
#include "StateSamples.h"
#include "plugin/PluginProcessor.h"
#include "state/HostState.h"
#include "state/UntrustedXml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>

namespace
{
using namespace ParameterValues;

/** A blob in JUCE's framing with the given header fields and text (not zero-terminated unless
    asked). */
juce::MemoryBlock rawBlob (juce::uint32 magic, juce::int32 length, const std::string& text, bool zeroByte = true)
{
    // MemoryOutputStream writes an int low byte first, so magic lands in bytes 0 to 3, length in
    // bytes 4 to 7 and the text from byte 8. Neither field is compared with the text, which lets a
    // test declare a length that is too large, too small or negative.
    juce::MemoryOutputStream out;
    out.writeInt ((int) magic);
    out.writeInt (length);
    out.write (text.data(), text.size());

    // The terminator does not count towards length: n bytes of text make a blob of n + 9 bytes
    // with it and n + 8 without it.
    if (zeroByte)
        out.writeByte (0);

    return out.getMemoryBlock();
}

// Stored low byte first, so a blob starts with the bytes 56 43 32 21, which the framing test
// checks one at a time.
constexpr juce::uint32 magic = 0x21324356;

/** A well-formed blob around the given XML text. */
juce::MemoryBlock blobOf (const std::string& xmlText)
{
    // size() counts bytes, not characters, and bytes are what the length field holds: an "ñ" in
    // the text counts as two.
    return rawBlob (magic, (juce::int32) xmlText.size(), xmlText);
}

// rootAttributes is pasted straight after "<PARAMS", so it must be empty or start with a space, or
// the root gets another tag name. Nothing is escaped, so that broken markup reaches the parser as
// the test wrote it. The default name "From Blob" is the one the tests expect back.
std::string paramsXml (const std::string& children, const std::string& rootAttributes = R"( presetName="From Blob")")
{
    return R"(<?xml version="1.0" encoding="UTF-8"?> <PARAMS)" + rootAttributes + ">" + children + "</PARAMS>";
}

// Every value differs from the one StateRestore sets up (0 against 1, 3 against 6, 0.25 against
// 0.5, -2 against -5), so an applied blob cannot pass for an ignored one. The tests spell these
// four numbers out again as expected results; change them together.
const std::string allFour = R"(<PARAM id="bypass" value="0"/><PARAM id="input" value="3"/>)"
                            R"(<PARAM id="drive" value="0.25"/><PARAM id="output" value="-2"/>)";

/** depth elements, each inside the one before. */
std::string nested (int depth, bool closed = true)
{
    // nested (2) gives "<a><a></a></a>", which is four tags for the tag limit; nested (2, false)
    // gives "<a><a>", two tags that stay open.
    std::string s;

    for (int i = 0; i < depth; ++i)
        s += "<a>";

    // closed is part of the loop condition, so with false the loop ends before its first pass.
    for (int i = 0; closed && i < depth; ++i)
        s += "</a>";

    return s;
}

// Goes in through the call a host makes, which returns nothing. Tests that use it therefore judge
// by the values, the name and the notifications; expectAcceptedAndRestoredAgain calls
// HostState::restore instead, because it needs the result.
void restore (BrisvaneProcessor& processor, const juce::MemoryBlock& blob)
{
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
}

std::unique_ptr<juce::XmlElement> xmlOfBlob (const juce::MemoryBlock& blob)
{
    // Our own unpacking, independent of the code under test: header, n bytes of text.
    if (blob.getSize() < 9)
        return {};

    // The length is taken as it stands and not compared with the blob's size, so pass only blobs
    // that come from stateOf, not the hand-made ones with false lengths. The result is null when
    // the text does not parse.
    const auto n = juce::ByteOrder::littleEndianInt (static_cast<const char*> (blob.getData()) + 4);
    return juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, (int) n));
}

juce::MemoryBlock stateOf (BrisvaneProcessor& processor)
{
    // A new blob on every call, written from what the processor holds at that moment. Comparing
    // two of them with EXPECT_EQ compares size and bytes, so the order of the children and the
    // spelling of the numbers count too.
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

/** The "value" texts of the children of the next blob that have an "id", by id. */
std::map<juce::String, juce::String> savedValues (BrisvaneProcessor& processor)
{
    std::map<juce::String, juce::String> values;

    // A blob that cannot be unpacked leaves the map empty, so callers check size or count before
    // they use at(), which throws for an absent id.
    if (const auto xml = xmlOfBlob (stateOf (processor)))
        for (const auto* child : xml->getChildIterator())
            if (child->hasAttribute ("id"))
                values[child->getStringAttribute ("id")] = child->getStringAttribute ("value", "<none>");

    return values;
}

/** Counts the host notifications each parameter sends. */
struct NotificationCounter : juce::AudioProcessorParameter::Listener
{
    // Counting starts here. Build it after the starting values have been set, or setting them
    // would be counted as well; in the fixture's tests SetUp has already run by the time the test
    // body makes one.
    explicit NotificationCounter (BrisvaneProcessor& p)
        : processor (p)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }

    ~NotificationCounter() override
    {
        // The parameters outlive this object, and without the removal they would go on calling a
        // destroyed listener.
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }

    // The entry for a parameter appears with its first notification, so an empty map means that no
    // parameter has told the host anything, not even a repeat of the value it already had.
    void parameterValueChanged (int index, float) override { ++counts[index]; }
    // Has to be there because the base class declares it pure virtual; gestures are not part of
    // the count.
    void parameterGestureChanged (int, bool) override {}

    // The id must name an existing parameter, since the pointer is used unchecked. find is used
    // because operator[] would add an entry, which a const method cannot do and which would spoil
    // the test for an empty map.
    int of (const char* id) const
    {
        auto* parameter = processor.apvts.getParameter (id);
        const auto it = counts.find (parameter->getParameterIndex());
        return it == counts.end() ? 0 : it->second;
    }

    // Held by reference and used again in the destructor, so the processor must outlive the
    // counter.
    BrisvaneProcessor& processor;
    std::map<int, int> counts;
};

/** A processor away from every default and from the values the blobs carry, so that "kept",
    "default" and "restored" tell apart. */
class StateRestore : public ::testing::Test
{
protected:
    // Also called by hand inside tests that loop over several blobs, to bring the same processor
    // back to this state between cases. It must therefore go on setting all four parameters and
    // the name, not just what differs from a new instance.
    void SetUp() override
    {
        set (processor, "bypass", 1.0f);
        set (processor, "input", 6.0f);
        set (processor, "drive", 0.5f);
        set (processor, "output", -5.0f);
        processor.presetManager.setActivePresetName ("Before");
    }

    // The values SetUp applies, in the order bypass, input, drive, output. The two lists have to
    // agree, and several tables below repeat single numbers from them for parameters that a blob
    // leaves alone.
    static constexpr Values before{ 1.0f, 6.0f, 0.5f, -5.0f };

    BrisvaneProcessor processor;
};
} // namespace

//==============================================================================
TEST (HostState, RoundTripsOnAFreshInstance)
{
    BrisvaneProcessor source;
    set (source, "bypass", 1.0f);
    set (source, "input", 12.3f);
    set (source, "drive", 0.731f);
    set (source, "output", -17.5f);
    // The name holds characters that XML must escape (& " < >) and a letter of two UTF-8 bytes, so
    // both the escaping and the encoding have to survive the trip. CharPointer_UTF8 is needed
    // because a plain char pointer given to juce::String is meant for ASCII.
    source.presetManager.setActivePresetName (juce::CharPointer_UTF8 ("Sal & \"Pimienta\" <\xc3\xb1>"));

    BrisvaneProcessor restored;
    restore (restored, stateOf (source));

    // Read back from the source instead of repeating the numbers above, so the test does not
    // depend on a parameter holding exactly 0.731 or -17.5.
    const auto expected = valuesOf (source);
    expectValues (restored, expected);
    EXPECT_EQ (restored.presetManager.getActivePresetName(), source.presetManager.getActivePresetName());

    // And the restored instance writes the same state again.
    EXPECT_EQ (stateOf (restored), stateOf (source));
}

TEST (HostState, FirstBlobOfANewInstanceHoldsInitBypass)
{
    BrisvaneProcessor processor;
    const auto xml = xmlOfBlob (stateOf (processor));

    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMS");
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Init (Bypass)");

    // This takes a second blob from the same processor. The size of 4 together with one hit for
    // each of the four ids leaves no room for an extra child.
    const auto values = savedValues (processor);
    ASSERT_EQ (values.size(), 4u);

    for (const auto* id : { "bypass", "input", "drive", "output" })
    {
        // Stops the test before at() could throw for a missing id.
        ASSERT_EQ (values.count (id), 1u) << id;
        EXPECT_EQ (values.at (id).getDoubleValue(), 0.0) << id << " = " << values.at (id);
    }
}

TEST (HostState, BlobIsJuceBinaryFramingOfSingleLineXml)
{
    BrisvaneProcessor processor;
    set (processor, "drive", 0.4f);
    const auto blob = stateOf (processor);
    const auto* bytes = static_cast<const juce::uint8*> (blob.getData());

    // Eight header bytes and the terminator make nine, so more than nine means there is at least
    // one byte of text. Everything below indexes into the blob and relies on this.
    ASSERT_GT (blob.getSize(), 9u);
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);

    // Put together byte by byte, so the result does not depend on the byte order or alignment
    // rules of the machine. The bytes 2C 01 00 00, for example, give 44 + (1 << 8) = 300.
    const auto n = (size_t) bytes[4] | ((size_t) bytes[5] << 8) | ((size_t) bytes[6] << 16) | ((size_t) bytes[7] << 24);
    EXPECT_EQ (n, blob.getSize() - 9);
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);

    const std::string text (reinterpret_cast<const char*> (bytes + 8), n);
    EXPECT_EQ (text.find_first_of ("\r\n"), std::string::npos) << text;
    // The length has already been shown to leave out the final zero, so a zero found here would
    // lie inside the text and cut it short for a reader that stops at the first one.
    EXPECT_EQ (text.find ('\0'), std::string::npos);
    // rfind with start position 0 can match nowhere but at the beginning, which makes this a
    // "starts with" test. The space after PARAMS shows that the root has an attribute.
    EXPECT_EQ (text.rfind (R"(<?xml version="1.0" encoding="UTF-8"?> <PARAMS )", 0), 0u) << text;
}

//==============================================================================
struct IgnoredBlob
{
    // Becomes the last part of the test's name, so it must be unique within its table and made of
    // letters and digits.
    const char* name;
    // A function, so that each blob is built inside the test that uses it; some are as large as
    // UntrustedXml::maxTextBytes and need not all exist from program start.
    std::function<juce::MemoryBlock()> make;
};

// Google Test finds this overload by the argument's type and prints the case name instead of a
// dump of the struct's bytes.
void PrintTo (const IgnoredBlob& c, std::ostream* out) { *out << c.name; }

class IgnoredBlobs : public StateRestore, public ::testing::WithParamInterface<IgnoredBlob>
{
};

TEST_P (IgnoredBlobs, LeaveParametersAndNameAsTheyWere)
{
    // Refusing a blob must be silent as well. A restore that wrote the old values back, or applied
    // the blob and then undid it, could end with the right values and still show up here.
    NotificationCounter notifications (processor);

    // Some cases stay inside one limit to prove another rule. UnclosedNestingAtTheTagLimit has 7
    // tags from the declaration, root and parameters plus maxTags - 8 open ones, which is maxTags
    // - 1, so it has to be refused for its open elements and not for their number.
    restore (processor, GetParam().make());

    expectValues (processor, before);
    EXPECT_EQ (processor.presetManager.getActivePresetName(), "Before");
    EXPECT_TRUE (notifications.counts.empty());
}

TEST_F (StateRestore, IgnoresAMissingBlob)
{
    processor.setStateInformation (nullptr, 0);
    // A size without data: the null pointer must be noticed before the size is believed.
    processor.setStateInformation (nullptr, 100);

    expectValues (processor, before);
    EXPECT_EQ (processor.presetManager.getActivePresetName(), "Before");
}

// clang-format off
static const IgnoredBlob ignoredBlobs[] = {
    { "Empty", [] { return juce::MemoryBlock(); } },
    { "EightBytes", [] { return rawBlob (magic, 0, "", false); } },
    { "EightBytesWithLength", [] { return rawBlob (magic, 100, "", false); } },
    { "WrongFirstByte", [] { auto b = blobOf (paramsXml (allFour)); static_cast<char*> (b.getData())[0] = 0x57; return b; } },
    { "RootState", [] { return blobOf (R"(<?xml version="1.0" encoding="UTF-8"?> <STATE presetName="X">)" + allFour + "</STATE>"); } },
    { "RootParamsPrefix", [] { return blobOf (R"(<PARAMSX presetName="X">)" + allFour + "</PARAMSX>"); } },
    { "LengthZero", [] { return rawBlob (magic, 0, paramsXml (allFour)); } },
    { "LengthNegative", [] { return rawBlob (magic, -5, paramsXml (allFour)); } },
    { "LengthMinimum", [] { return rawBlob (magic, std::numeric_limits<juce::int32>::min(), paramsXml (allFour)); } },
    { "NotXml", [] { return blobOf ("this is no XML at all"); } },
    { "UnclosedRoot", [] { return blobOf (R"(<PARAMS presetName="X"><PARAM id="drive" value="0.9"/>)"); } },
    { "CutInTheMiddle", [] { const auto t = paramsXml (allFour); return rawBlob (magic, (juce::int32) t.size() / 2, t); } },
    { "OnlyBinaryGarbage", [] { return rawBlob (magic, 6, std::string ("\xff\xfe\x00\x01\x80\xc3", 6)); } },
    // Limits that keep JUCE's recursive parser and string pool out of trouble.
    { "DeeplyNested", [] { return blobOf (paramsXml (nested (30000))); } },
    { "UnclosedNestingAtTheTagLimit", [] { return blobOf (paramsXml (allFour + nested ((int) UntrustedXml::maxTags - 8, false))); } },
    { "MoreThanMaxTags", [] { std::string c; for (size_t i = 0; i <= UntrustedXml::maxTags; ++i) c += "<x/>"; return blobOf (paramsXml (c + allFour)); } },
    { "LargerThanMaxText", [] { return blobOf (paramsXml (allFour, " pad=\"" + std::string (UntrustedXml::maxTextBytes, 'p') + "\"")); } },
    { "DocumentTypeWithEntities", [] { return blobOf (R"(<!DOCTYPE PARAMS [<!ENTITY a "0.9">]><PARAMS><PARAM id="drive" value="&a;"/></PARAMS>)"); } },
    // Text that JUCE 7's parser mishandles: an endless loop, elements made from an unknown
    // entity's name, reads past the end of the text.
    { "ProcessingInstructionInsideAnElement", [] { return blobOf (paramsXml ("<?p?>x" + allFour)); } },
    { "UnknownEntityBuildingAnElement", [] { return blobOf (paramsXml (R"(&<PARAM id="drive" value="0.9"/>;)")); } },
    { "CharacterReferenceWithoutSemicolon", [] { return blobOf (paramsXml (allFour + "&#x41")); } },
    { "CharacterReferenceToNothing", [] { return blobOf (paramsXml (allFour, R"( presetName="&#0;")")); } },
    { "CharacterReferenceBeyondUnicode", [] { return blobOf (paramsXml (allFour, R"( presetName="&#x110000;")")); } },
    { "StrayUtf8LeadByteAtTheEnd", [] { return blobOf (paramsXml (allFour) + "\xd9"); } },
    { "Latin1Byte", [] { return blobOf (paramsXml (allFour, " presetName=\"caf\xe9\"")); } },
    // Two attributes of one name: JUCE would apply the first and write the last.
    { "ValueTwice", [] { return blobOf (paramsXml (R"(<PARAM id="input" value="abc" value="3"/>)")); } },
    { "PresetNameTwice", [] { return blobOf (paramsXml (allFour, R"( presetName="A" presetName="B")")); } },
    // Binary properties: JUCE allocates the size the text declares, and nothing of ours is binary.
    { "Base64Value", [] { return blobOf (paramsXml (R"(<PARAM id="drive" base64:value=")" + juce::MemoryBlock ("\x01\x02", 2).toBase64Encoding().toStdString() + R"("/>)")); } },
    { "Base64NegativeSize", [] { return blobOf (paramsXml (allFour, R"( base64:x="-20.AAAA")")); } },
    { "TooManyAttributes", [] { std::string a; for (int i = 0; i < 65; ++i) a += " a" + std::to_string (i) + "=\"\""; return blobOf (paramsXml (allFour, a)); } },
};
// clang-format on

INSTANTIATE_TEST_SUITE_P (Blobs, IgnoredBlobs, ::testing::ValuesIn (ignoredBlobs), [] (const auto& testInfo)
                          { return std::string (testInfo.param.name); });

//==============================================================================
TEST_F (StateRestore, LengthFieldSelectsTheTextToParse)
{
    // Lengths are relative to this text. If it had 200 bytes, the "larger" cases would declare
    // 1200 while 201 or 200 bytes follow the header, so the reader has to stop at the end of the
    // data. In the last case it has to stop at byte 200, since the garbage behind it would break
    // the XML.
    const auto text = paramsXml (allFour);
    const Values fromBlob{ 0.0f, 3.0f, 0.25f, -2.0f };

    struct Case
    {
        const char* name;
        juce::MemoryBlock blob;
    };

    // clang-format off
    const Case cases[] = {
        { "exact", blobOf (text) },
        { "larger than the data", rawBlob (magic, (juce::int32) text.size() + 1000, text) },
        { "larger, without the zero byte", rawBlob (magic, (juce::int32) text.size() + 1000, text, false) },
        // Only the first n bytes count: what follows them is not looked at.
        { "shorter, garbage after it", rawBlob (magic, (juce::int32) text.size(), text + "<<garbage & more", true) },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Without this, the second case would start from the values the first one restored and
        // would pass even if its blob were ignored.
        SetUp();
        restore (processor, c.blob);
        expectValues (processor, fromBlob);
        EXPECT_EQ (processor.presetManager.getActivePresetName(), "From Blob");
    }
}

TEST_F (StateRestore, AcceptsALowerCaseRootAndWritesPARAMSAgain)
{
    // The root's name is matched without regard to case, but it has to match as a whole: the
    // PARAMSX blob in the table above is refused.
    restore (processor, blobOf (R"(<params presetName="Lower">)" + allFour + "</params>"));

    expectValues (processor, { 0.0f, 3.0f, 0.25f, -2.0f });
    EXPECT_EQ (processor.presetManager.getActivePresetName(), "Lower");

    const auto xml = xmlOfBlob (stateOf (processor));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMS");
}

TEST_F (StateRestore, BlobWithoutPresetNameGivesTheInitUnityFallback)
{
    restore (processor, blobOf (paramsXml (allFour, "")));

    expectValues (processor, { 0.0f, 3.0f, 0.25f, -2.0f });
    EXPECT_EQ (processor.presetManager.getActivePresetName(), "Init (Unity)");
    // "Init (Unity)" is what the name reads as when there is none, and it is not stored. The next
    // blob lacks the attribute as well, so loading that one leads to the same fallback.
    EXPECT_FALSE (xmlOfBlob (stateOf (processor))->hasAttribute ("presetName"));
}

TEST_F (StateRestore, ReadsEscapedAndNonAsciiTextInTheName)
{
    // Mixes named entities, a decimal and a hexadecimal reference, and raw UTF-8. &#233; is code
    // point E9, in UTF-8 the bytes C3 A9; &#x1F600; becomes F0 9F 98 80; the raw bytes at the end
    // must come through unchanged.
    restore (processor, blobOf (paramsXml (allFour, " presetName=\"A&amp;B &lt;&gt; &quot;q&apos; &#233;&#x1F600; \xc3\xb1\xf0\x9f\x8e\xb8\"")));

    expectValues (processor, { 0.0f, 3.0f, 0.25f, -2.0f });
    EXPECT_EQ (processor.presetManager.getActivePresetName(),
               juce::String (juce::CharPointer_UTF8 ("A&B <> \"q' \xc3\xa9\xf0\x9f\x98\x80 \xc3\xb1\xf0\x9f\x8e\xb8")));
}

TEST_F (StateRestore, KeepsOnlyTheNameAndOneChildPerParameter)
{
    // Unknown attributes, children naming no parameter, nested children, a parameter named
    // twice (the last counts) and under another tag: the tree keeps what the module reads.
    const std::string unknownAndKnown = R"(<PARAM id="future" value="7"/><Extra note="x"><Inner deep="1"/></Extra>)"
                                        R"(<PARAM id="bypass" value="0"/><PARAM id="input" value="9" unit="dB"><Sub/></PARAM>)"
                                        R"(<Knob id="drive" value="0.25"/><PARAM id="output" value="-2"/><PARAM id="input" value="3"/>)";
    // Of the seven children, "future" and Extra name no parameter and go. The input of 9 gives way
    // to the later 3. What is left is bypass, the drive under the Knob tag, output and the last
    // input.
    restore (processor, blobOf (paramsXml (unknownAndKnown, R"( presetName="P" version="2")")));

    expectValues (processor, { 0.0f, 3.0f, 0.25f, -2.0f });

    const auto xml = xmlOfBlob (stateOf (processor));
    ASSERT_NE (xml, nullptr);
    // Only presetName may remain, so the version attribute is gone from the root.
    ASSERT_EQ (xml->getNumAttributes(), 1);
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "P");

    juce::StringArray children;

    for (const auto* child : xml->getChildIterator())
    {
        children.add (child->getTagName() + " " + child->getStringAttribute ("id"));
        // The two are id and value: the unit="dB" of the input child must not be carried along,
        // nor its Sub element.
        EXPECT_EQ (child->getNumAttributes(), 2) << child->toString();
        EXPECT_EQ (child->getNumChildElements(), 0) << child->toString();
    }

    // In the places of the children that count, in the form the module writes.
    EXPECT_EQ (children.joinIntoString (", "), "PARAM bypass, PARAM drive, PARAM output, PARAM input");
}

TEST_F (StateRestore, AcceptsNestingUpToTheTagLimitAndKeepsNoneOfIt)
{
    // 7 tags of our own plus 2 per level: as deep as the limit lets a blob be.
    const auto levels = (int) (UntrustedXml::maxTags - 8) / 2;
    // With a limit of 1000, for example, levels would be (1000 - 8) / 2 = 496, and 7 + 2 * 496 =
    // 999 tags stay just below it. All levels are closed, unlike those of the refused
    // UnclosedNestingAtTheTagLimit.
    restore (processor, blobOf (paramsXml (allFour + nested (levels))));

    expectValues (processor, { 0.0f, 3.0f, 0.25f, -2.0f });

    const auto xml = xmlOfBlob (stateOf (processor));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildByName ("a"), nullptr);
    EXPECT_EQ (xml->getNumChildElements(), 4);
}

//==============================================================================
/** A blob that is accepted, what the processor then holds, and whether the blob it then writes
    is accepted again, restores the same and is written again unchanged. */
struct AcceptedBlob
{
    const char* name;
    std::function<juce::MemoryBlock()> make;
    Values expected;
    // A function like make, so a name as long as the limit allows is only built by the case that
    // compares it.
    std::function<juce::String()> expectedName;
};

void PrintTo (const AcceptedBlob& c, std::ostream* out) { *out << c.name; }

class AcceptedBlobs : public StateRestore, public ::testing::WithParamInterface<AcceptedBlob>
{
};

/** Restores the blob, which must be accepted and give the values and the name; then the blob
    the processor writes, opened in a fresh instance as a session saved now would be, must be
    accepted, give the same, and be written again unchanged. */
void expectAcceptedAndRestoredAgain (BrisvaneProcessor& processor, const juce::MemoryBlock& blob, const Values& expected, const juce::String& expectedName)
{
    // Asks HostState directly because its result tells acceptance from refusal. For a blob without
    // children the values stay as they were either way, so they alone would not show it. On
    // failure ASSERT leaves this helper but not the test that called it.
    ASSERT_TRUE (HostState::restore (processor.apvts, processor.presetManager.getStateTreeLock(), blob.getData(), (int) blob.getSize()));

    expectValues (processor, expected);
    EXPECT_EQ (processor.presetManager.getActivePresetName(), expectedName);

    const auto saved = stateOf (processor);
    // A fresh instance, so that nothing the first processor still holds can stand in for something
    // the saved blob lacks.
    BrisvaneProcessor next;
    ASSERT_TRUE (HostState::restore (next.apvts, next.presetManager.getStateTreeLock(), saved.getData(), (int) saved.getSize()))
        << "the instance's own state was refused";

    expectValues (next, expected);
    EXPECT_EQ (next.presetManager.getActivePresetName(), expectedName);
    // Saving, loading and saving again must settle at once. If the text still changed here, a
    // session would differ a little after every load.
    EXPECT_EQ (stateOf (next), saved);
}

TEST_P (AcceptedBlobs, RestoreTheSameSettingAndNameOnTheNextLoad)
{
    const auto& c = GetParam();
    // NotNumbersAndNoValue shows four rules in one blob: "x" for bypass and "nan" for drive keep
    // the fixture's 1 and 0.5, the input without a value goes to 0, and 1e999 for output ends at
    // the top of the range, 12.
    expectAcceptedAndRestoredAgain (processor, c.make(), c.expected, c.expectedName());
}

TEST_F (StateRestore, BlobsOnceLostOnTheNextLoadRestoreTheSame)
{
    for (const auto& sample : StateSamples::acceptedOnceLostOnTheNextLoad())
    {
        SCOPED_TRACE (sample.name);
        SetUp();
        // Samples without all four parameters are expected to leave drive and output at the 0.5
        // and -5 that SetUp gave them. The fresh instance gets those two as well, because the blob
        // saved in between holds every parameter.
        expectAcceptedAndRestoredAgain (processor, StateSamples::blobOf (sample.xml), sample.hasAllFour ? Values{ 0.0f, 3.0f, 0.25f, -2.0f } : Values{ 0.0f, 3.0f, 0.5f, -5.0f }, sample.expectedName);
    }
}

// What allFour sets, in the order bypass, input, drive, output.
const Values fromAllFour{ 0.0f, 3.0f, 0.25f, -2.0f };

// clang-format off
static const AcceptedBlob acceptedBlobs[] = {
    { "OtherAttributeThatGrowsWhenEscaped", [] { return blobOf (paramsXml (allFour, " presetName=\"N\" note=\"" + std::string (70000, '>') + "\"")); },
      fromAllFour, [] { return juce::String ("N"); } },
    { "NameOfTheLongestUserPreset", [] { return blobOf (paramsXml (allFour, " presetName=\"" + StateSamples::repeated ("\xe2\x82\xac", HostState::maxPresetNameLength) + "\"")); },
      fromAllFour, [] { return juce::String::repeatedString (juce::CharPointer_UTF8 ("\xe2\x82\xac"), HostState::maxPresetNameLength); } },
    { "NameOneCharacterLonger", [] { return blobOf (paramsXml (allFour, " presetName=\"" + std::string ((size_t) HostState::maxPresetNameLength, 'n') + "&amp;\"")); },
      fromAllFour, [] { return juce::String::repeatedString ("n", HostState::maxPresetNameLength); } },
    { "NoNameAtAll", [] { return blobOf (paramsXml (allFour, "")); }, fromAllFour, [] { return juce::String ("Init (Unity)"); } },
    { "NoChildren", [] { return blobOf (paramsXml ("")); }, { 1.0f, 6.0f, 0.5f, -5.0f }, [] { return juce::String ("From Blob"); } },
    { "NotNumbersAndNoValue", [] { return blobOf (paramsXml (R"(<PARAM id="bypass" value="x"/><PARAM id="input"/><PARAM id="drive" value="nan"/><PARAM id="output" value="1e999"/>)")); },
      { 1.0f, 0.0f, 0.5f, 12.0f }, [] { return juce::String ("From Blob"); } },
};
// clang-format on

INSTANTIATE_TEST_SUITE_P (Blobs, AcceptedBlobs, ::testing::ValuesIn (acceptedBlobs), [] (const auto& testInfo)
                          { return std::string (testInfo.param.name); });

TEST_F (StateRestore, StoresTheSwitchAsTheZeroOrOneItTakes)
{
    // The border is 0.5, which already counts as on, while 0.49999 is off. Numbers outside 0 to 1
    // go to the nearer end: 7 becomes 1 and -7 becomes 0.
    const std::pair<const char*, float> cases[] = {
        { "1e-30", 0.0f },
        { "0.4", 0.0f },
        { "0.49999", 0.0f },
        { "0.5", 1.0f },
        { "0.6", 1.0f },
        { "1", 1.0f },
        { "7", 1.0f },
        { "-7", 0.0f },
        { "0", 0.0f }
    };

    for (const auto& [text, expected] : cases)
    {
        SCOPED_TRACE (text);

        // From either side, so that both "the same as before" and "a change" are seen.
        for (const auto start : { 0.0f, 1.0f })
        {
            // With "0.4" and a start of 0 the switch does not move, yet the 0.4 must not stay in
            // the stored state; with a start of 1 the same text has to switch it off.
            set (processor, "bypass", start);
            restore (processor, blobOf (paramsXml (std::string (R"(<PARAM id="bypass" value=")") + text + R"("/>)")));

            // Checks the same number in three places that could drift apart: what valuesOf reads,
            // the parameter's normalised value, and the text in the next blob.
            EXPECT_EQ (valuesOf (processor).bypass, expected);
            EXPECT_EQ (processor.apvts.getParameter ("bypass")->getValue(), expected);
            EXPECT_EQ (UntrustedXml::readNumber (savedValues (processor).at ("bypass")), (double) expected)
                << savedValues (processor).at ("bypass");
        }
    }
}

TEST (HostState, TheLargestStateKeptIsFarWithinTheLimits)
{
    // The name that takes the most room written out ('"' becomes "&quot;"), and the values with
    // the longest texts.
    BrisvaneProcessor processor;
    // Ten times as long as a name may be, so it is also shown to be cut: the last check finds
    // exactly maxPresetNameLength characters left. Each quote takes six bytes in the file.
    processor.presetManager.setActivePresetName (juce::String::repeatedString ("\"", 10 * HostState::maxPresetNameLength));
    set (processor, "bypass", 1.0f);
    set (processor, "input", 23.9f);
    set (processor, "drive", 0.999f);
    set (processor, "output", -19.9f);

    const auto blob = stateOf (processor);
    // Skips the 8 header bytes and leaves out the terminator, 9 bytes in all.
    const std::string text (static_cast<const char*> (blob.getData()) + 8, blob.getSize() - 9);

    EXPECT_LT (text.size(), 2048u) << text;
    // The declaration, the opening root, four parameters and the closing root. The nesting tests
    // base their own sums on this 7.
    EXPECT_EQ (std::count (text.begin(), text.end(), '<'), 7) << text;
    EXPECT_TRUE (UntrustedXml::isSafeToParse (text.data(), text.size()));
    EXPECT_EQ (processor.presetManager.getActivePresetName().length(), HostState::maxPresetNameLength);
}

//==============================================================================
/** One "drive" child (or none) in an otherwise complete blob, and what drive becomes. */
struct DriveChild
{
    const char* name;
    const char* child; // empty: no drive child at all
    float expectedDrive;
    // False where drive must stay at the fixture's 0.5 without the host being told; true where it
    // has to move.
    bool hostHearsOfDrive;
};

void PrintTo (const DriveChild& c, std::ostream* out) { *out << c.name; }

class DriveChildren : public StateRestore, public ::testing::WithParamInterface<DriveChild>
{
};

TEST_P (DriveChildren, SetDriveAsARestoreShouldAndTheRestAsTheBlobSays)
{
    const auto& c = GetParam();
    NotificationCounter notifications (processor);

    // The child under test stands between input and output, so the check on output shows that a
    // bad drive does not end the reading of what follows.
    restore (processor, blobOf (paramsXml (std::string (R"(<PARAM id="bypass" value="0"/><PARAM id="input" value="3"/>)") + c.child + R"(<PARAM id="output" value="-2"/>)")));

    // A missing child and a child without a value differ: Missing keeps the current 0.5,
    // WithoutValue goes to 0.15. A text that is no number counts as missing, whereas -1e999 is a
    // number and ends at the lower bound, 0.
    expectValues (processor, { 0.0f, 3.0f, c.expectedDrive, -2.0f });
    EXPECT_EQ (processor.presetManager.getActivePresetName(), "From Blob");
    // Asks whether there was a notification, not how many, so a restore may set drive more than
    // once.
    EXPECT_EQ (notifications.of ("drive") > 0, c.hostHearsOfDrive);

    // The next blob holds drive as the number it now is, never the text that came in.
    const auto saved = savedValues (processor);
    ASSERT_EQ (saved.count ("drive"), 1u);
    // Read with the module's own strict number reader, so a text such as "0.75abc" carried over
    // from the blob would give no value here.
    const auto savedDrive = UntrustedXml::readNumber (saved.at ("drive"));
    ASSERT_TRUE (savedDrive.has_value()) << saved.at ("drive");
    EXPECT_FLOAT_EQ ((float) *savedDrive, c.expectedDrive);
}

// clang-format off
static const DriveChild driveChildren[] = {
    { "Present", R"(<PARAM id="drive" value="0.75"/>)", 0.75f, true },
    { "Missing", "", 0.5f, false },
    { "WithoutValue", R"(<PARAM id="drive"/>)", 0.15f, true },
    { "OtherTagSameId", R"(<Knob id="drive" value="0.75"/>)", 0.75f, true },
    { "TwiceLaterWins", R"(<PARAM id="drive" value="0.9"/><PARAM id="drive" value="0.2"/>)", 0.2f, true },
    { "OffTheIntervalIsSnapped", R"(<PARAM id="drive" value="0.70004"/>)", 0.7f, true },
    { "WhiteSpaceAround", R"(<PARAM id="drive" value=" 0.75	"/>)", 0.75f, true },
    { "AboveTheRange", R"(<PARAM id="drive" value="40"/>)", 1.0f, true },
    { "BelowTheRange", R"(<PARAM id="drive" value="-3"/>)", 0.0f, true },
    { "HugeBeyondFloat", R"(<PARAM id="drive" value="1e300"/>)", 1.0f, true },
    { "HugeBeyondDouble", R"(<PARAM id="drive" value="-1e999"/>)", 0.0f, true },
    { "ZeroWithHugeExponent", R"(<PARAM id="drive" value="0e99999999999"/>)", 0.0f, true },
    // Not numbers: the current value stays, as if the child had not been there.
    { "Text", R"(<PARAM id="drive" value="abc"/>)", 0.5f, false },
    { "Empty", R"(<PARAM id="drive" value=""/>)", 0.5f, false },
    { "NumberThenText", R"(<PARAM id="drive" value="0.75abc"/>)", 0.5f, false },
    { "Hexadecimal", R"(<PARAM id="drive" value="0x1p-1"/>)", 0.5f, false },
    { "DecimalComma", R"(<PARAM id="drive" value="0,75"/>)", 0.5f, false },
    { "NaN", R"(<PARAM id="drive" value="nan"/>)", 0.5f, false },
    { "NaNUpper", R"(<PARAM id="drive" value="NaN"/>)", 0.5f, false },
    { "NegativeNaN", R"(<PARAM id="drive" value="-nan"/>)", 0.5f, false },
    { "Infinity", R"(<PARAM id="drive" value="inf"/>)", 0.5f, false },
    { "MinusInfinity", R"(<PARAM id="drive" value="-Infinity"/>)", 0.5f, false },
};
// clang-format on

INSTANTIATE_TEST_SUITE_P (Blobs, DriveChildren, ::testing::ValuesIn (driveChildren), [] (const auto& testInfo)
                          { return std::string (testInfo.param.name); });

TEST_F (StateRestore, NonNumbersInEveryParameterKeepEveryValue)
{
    NotificationCounter notifications (processor);

    restore (processor, blobOf (paramsXml (R"(<PARAM id="bypass" value="nan"/><PARAM id="input" value="-inf"/>)"
                                           R"(<PARAM id="drive" value="garbage"/><PARAM id="output" value="NaN"/>)")));

    expectValues (processor, before);
    // The new name shows that the blob was accepted. The values stayed because each one was
    // skipped, not because the whole blob was refused.
    EXPECT_EQ (processor.presetManager.getActivePresetName(), "From Blob");
    EXPECT_TRUE (notifications.counts.empty());

    // A second instance restored from the next blob holds the same finite values.
    BrisvaneProcessor second;
    // The second instance starts from its own initial values, so it can hold 1, 6, 0.5 and -5 only
    // if the blob carried them as numbers.
    restore (second, stateOf (processor));
    expectValues (second, before);
}

TEST_F (StateRestore, LimitsEveryParameterToItsRange)
{
    // Two blobs push each parameter past both ends. The ranges that follow are 0 to 1 for bypass
    // and drive, 0 to 24 for input and -20 to 12 for output.
    restore (processor, blobOf (paramsXml (R"(<PARAM id="bypass" value="7"/><PARAM id="input" value="40"/>)"
                                           R"(<PARAM id="drive" value="-1"/><PARAM id="output" value="1e38"/>)")));

    expectValues (processor, { 1.0f, 24.0f, 0.0f, 12.0f });

    restore (processor, blobOf (paramsXml (R"(<PARAM id="bypass" value="-7"/><PARAM id="input" value="-40"/>)"
                                           R"(<PARAM id="drive" value="1e38"/><PARAM id="output" value="-1e38"/>)")));

    expectValues (processor, { 0.0f, 0.0f, 1.0f, -20.0f });
}
