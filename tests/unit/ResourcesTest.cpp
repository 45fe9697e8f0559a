// The five embedded images: their names, byte counts and lookups in BinaryData, and what they
// decode to (sizes, channels, film-strip frame counts).
#include "editor/Look.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <BinaryData.h>

#include <cstring>

namespace
{
// One row of expected facts about an embedded image. The data pointer refers to the array in
// BinaryData and owns nothing. For a film strip, width and height cover the whole strip, not one
// frame.
struct Resource
{
    const char* name;
    const char* file;
    const char* data;
    int size;
    int width, height;
    bool hasAlpha;
};

// Row order matters: the first test compares it with BinaryData's own lists index by index, and
// the decoded-image tests pick rows 2, 3 and 4 by position.
const Resource resources[] = {
    { "logo_tvj_png", "logo_tvj.png", BinaryData::logo_tvj_png, BinaryData::logo_tvj_pngSize, 320, 251, true },
    { "logo_tovarin_png", "logo_tovarin.png", BinaryData::logo_tovarin_png, BinaryData::logo_tovarin_pngSize, 700, 108, true },
    { "panel_metal_png", "panel_metal.png", BinaryData::panel_metal_png, BinaryData::panel_metal_pngSize, 1344, 768, false },
    { "knob_strip_png", "knob_strip.png", BinaryData::knob_strip_png, BinaryData::knob_strip_pngSize, 150, 19200, true },
    { "vu_meter_png", "vu_meter.png", BinaryData::vu_meter_png, BinaryData::vu_meter_pngSize, 220, 28160, true },
};

juce::File committedFile (const Resource& r)
{
    // The directory macro must expand to a string literal, because it is joined to "/resources" at
    // compile time.
    return juce::File (BRISVANE_SOURCE_DIR "/resources").getChildFile (r.file);
}

juce::Image decode (const Resource& r)
{
    return juce::ImageFileFormat::loadFrom (r.data, (size_t) r.size);
}

// Decoding the two strips takes a while: do it once for every test here.
class DecodedResources : public ::testing::Test
{
protected:
    // GoogleTest calls this once before the suite's first test. Images are appended in table
    // order, so images[i] always belongs to resources[i].
    static void SetUpTestSuite()
    {
        for (const auto& r : resources)
            images.push_back (decode (r));
    }

    // Emptying the vector lets a repeated run in the same process start again at index 0;
    // otherwise new images would land behind the old ones.
    static void TearDownTestSuite() { images.clear(); }

    static std::vector<juce::Image> images;
};

std::vector<juce::Image> DecodedResources::images;
} // namespace

TEST (Resources, ListTheFiveImagesInTableOrder)
{
    // This has to stop the test on a mismatch, since the loop below reads five entries from both
    // BinaryData lists.
    ASSERT_EQ (BinaryData::namedResourceListSize, 5);

    for (int i = 0; i < 5; ++i)
    {
        EXPECT_STREQ (BinaryData::namedResourceList[i], resources[i].name) << i;
        EXPECT_STREQ (BinaryData::originalFilenames[i], resources[i].file) << i;
    }
}

TEST (Resources, EmbedTheCommittedFilesByteForByte)
{
    for (const auto& r : resources)
    {
        juce::MemoryBlock onDisk;
        ASSERT_TRUE (committedFile (r).loadFileAsData (onDisk)) << r.file;
        EXPECT_EQ ((juce::int64) r.size, committedFile (r).getSize()) << r.file;
        // Equal sizes are a precondition of the memcmp below, which reads r.size bytes from both
        // blocks.
        ASSERT_EQ (onDisk.getSize(), (size_t) r.size) << r.file;
        EXPECT_EQ (std::memcmp (onDisk.getData(), r.data, (size_t) r.size), 0) << r.file;
    }
}

TEST (Resources, AreFoundByResourceNameOnly)
{
    for (const auto& r : resources)
    {
        // Starts at a value no resource can have, so a lookup that leaves the size unwritten
        // fails.
        int size = -1;
        // Both sides are char pointers, so this compares addresses: the lookup must return the
        // embedded array itself, not a copy.
        EXPECT_EQ (BinaryData::getNamedResource (r.name, size), r.data) << r.name;
        EXPECT_EQ (size, r.size) << r.name;
    }

    // Near misses: the file name with its dot, an empty and a null name, a different case, and one
    // extra character at the end. Prefix matching or ignoring case would be caught here.
    const char* notNames[] = { "knob_strip.png", "", nullptr, "knob_strip_PNG", "knob_strip_pngx" };

    for (auto* name : notNames)
    {
        // Non-zero, so the check for 0 passes only if the failed lookup resets the size itself.
        int size = 12345;
        EXPECT_EQ (BinaryData::getNamedResource (name, size), nullptr) << (name != nullptr ? name : "(null)");
        EXPECT_EQ (size, 0) << (name != nullptr ? name : "(null)");
    }
}

TEST (Resources, MapResourceNamesToTheirSourceFileNames)
{
    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename ("vu_meter_png"), "vu_meter.png");

    for (const auto& r : resources)
        EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename (r.name), r.file);

    // The mapping runs one way: a file name is not accepted as a key, and case counts.
    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename ("vu_meter.png"), nullptr);
    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename (""), nullptr);
    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename ("VU_METER_PNG"), nullptr);
}

TEST (Resources, ArePngsWithEightBitChannelsAndAlphaWhereTheLookNeedsIt)
{
    // PNG signature, then the IHDR chunk: width, height, bit depth, colour type (2 = RGB, 6 = RGBA).
    for (const auto& r : resources)
    {
        // The signature takes 8 bytes and the IHDR chunk 25 (length 4, type 4, data 13, checksum
        // 4), 33 together, so the fixed offsets read below, up to 25, stay inside the data.
        ASSERT_GT (r.size, 33) << r.file;
        const auto* bytes = reinterpret_cast<const unsigned char*> (r.data);
        EXPECT_EQ (std::memcmp (bytes, "\x89PNG\r\n\x1a\n", 8), 0) << r.file;
        EXPECT_EQ (std::memcmp (bytes + 12, "IHDR", 4), 0) << r.file;
        // PNG stores integers with the high byte first, so a width of 320 is the bytes 0, 0, 1,
        // 64.
        EXPECT_EQ ((int) juce::ByteOrder::bigEndianInt (bytes + 16), r.width) << r.file;
        EXPECT_EQ ((int) juce::ByteOrder::bigEndianInt (bytes + 20), r.height) << r.file;
        EXPECT_EQ (bytes[24], 8) << r.file;
        EXPECT_EQ (bytes[25], r.hasAlpha ? 6 : 2) << r.file;
    }
}

TEST_F (DecodedResources, DecodeToTheirStockSizesAndChannels)
{
    for (size_t i = 0; i < images.size(); ++i)
    {
        const auto& r = resources[i];
        const auto& image = images[i];
        ASSERT_TRUE (image.isValid()) << r.file;
        EXPECT_EQ (image.getWidth(), r.width) << r.file;
        EXPECT_EQ (image.getHeight(), r.height) << r.file;
        EXPECT_EQ (image.hasAlphaChannel(), r.hasAlpha) << r.file;
        EXPECT_EQ (image.getFormat(), r.hasAlpha ? juce::Image::ARGB : juce::Image::RGB) << r.file;
    }
}

TEST_F (DecodedResources, PanelIsOpaqueEverywhere)
{
    const auto& panel = images[2];
    ASSERT_TRUE (panel.isValid());

    // A PNG transparency chunk would have made the decoder add an alpha channel.
    EXPECT_FALSE (panel.hasAlphaChannel());

    // Samples a grid to keep the test quick: 110 rows of 269 pixels, 29590 in place of about a
    // million.
    for (int y = 0; y < panel.getHeight(); y += 7)
        for (int x = 0; x < panel.getWidth(); x += 5)
            ASSERT_EQ (panel.getPixelAt (x, y).getAlpha(), 255) << x << ", " << y;
}

TEST_F (DecodedResources, FilmStripsHold128SquareFramesWithTransparentCorners)
{
    for (size_t i : { (size_t) 3, (size_t) 4 })
    {
        const auto& strip = images[i];
        ASSERT_TRUE (strip.isValid()) << resources[i].file;
        // Frames are square and stacked vertically, so the strip's width is also the frame height:
        // 19200 / 150 and 28160 / 220 both give 128 with no remainder.
        EXPECT_EQ (strip.getHeight() % strip.getWidth(), 0) << resources[i].file;
        EXPECT_EQ (TVJ::filmStripFrameCount (strip), 128) << resources[i].file;

        // The frames are round: their top corners show what lies behind them.
        const auto w = strip.getWidth();

        for (int frame = 0; frame < 128; ++frame)
        {
            // Frame n starts at row n * w; the knob strip's last frame, 127, starts at row 19050.
            ASSERT_EQ (strip.getPixelAt (0, frame * w).getAlpha(), 0) << resources[i].file << " frame " << frame;
            ASSERT_EQ (strip.getPixelAt (w - 1, frame * w).getAlpha(), 0) << resources[i].file << " frame " << frame;
        }
    }
}

// A null resource and bytes of no known format give an invalid image. (A truncated PNG is not
// tried: JUCE 7.0.5's PNG error handler returns into libpng, which then jumps to a dead frame.)
TEST (Resources, AMissingImageDecodesToAnInvalidImage)
{
    EXPECT_FALSE (juce::ImageFileFormat::loadFrom (nullptr, 0).isValid());

    const char notAnImage[] = "not an image at all, just some text";
    EXPECT_FALSE (juce::ImageFileFormat::loadFrom (notAnImage, sizeof (notAnImage)).isValid());
}
