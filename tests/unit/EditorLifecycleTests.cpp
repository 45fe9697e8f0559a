// Opening and closing the editor: many times over, and while the audio thread keeps processing.
// Neither may touch the audio, and every open leaves nothing behind (the sanitizer build checks
// the memory).
#include "EditorTestSupport.h"
#include "Programme.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using EditorTest::setFromHost;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

/** The stereo audio both runs process, block by block in the same order: tones and noise. */
TestSignal::Programme music() { return TestSignal::Programme::music (7u); }

void fill (TestSignal::Programme& programme, juce::AudioBuffer<float>& block)
{
    programme.fill (block.getWritePointer (0), block.getWritePointer (1), (size_t) block.getNumSamples());
}

/** FNV-1a over the bits of both channels of a block: one word per block keeps a long run's
    output comparable bit for bit without storing it. */
juce::uint64 hashOf (const juce::AudioBuffer<float>& block)
{
    juce::uint64 h = 14695981039346656037ull;

    for (int ch = 0; ch < block.getNumChannels(); ++ch)
    {
        const auto* bytes = reinterpret_cast<const unsigned char*> (block.getReadPointer (ch));

        for (size_t i = 0; i < sizeof (float) * (size_t) block.getNumSamples(); ++i)
            h = (h ^ bytes[i]) * 1099511628211ull;
    }

    return h;
}

void prepareWithSettings (BrisvaneProcessor& processor)
{
    // "Console Warm": every stage of the chain does some work.
    setFromHost (processor, "input", 4.0f);
    setFromHost (processor, "drive", 0.25f);
    setFromHost (processor, "output", -3.0f);
    processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
}

/** The output hashes of the first n blocks of the music through a fresh processor that never
    has an editor. */
std::vector<juce::uint64> referenceRun (int n)
{
    BrisvaneProcessor processor;
    prepareWithSettings (processor);

    auto programme = music();
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    std::vector<juce::uint64> hashes;

    for (int i = 0; i < n; ++i)
    {
        fill (programme, block);
        processor.processBlock (block, midi);
        hashes.push_back (hashOf (block));
    }

    return hashes;
}
} // namespace

TEST (EditorLifecycle, OpensAndClosesFiftyTimesLeavingTheProcessorAsItWas)
{
    BrisvaneProcessor processor;
    setFromHost (processor, "input", 7.5f);
    const auto stateBefore = processor.apvts.copyState().toXmlString();

    // Each open decodes the five images (about 10 M pixels, a third of a second), so fifty
    // opens are what a long session of a host's editor window amounts to.
    for (int i = 0; i < 50; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        ASSERT_NE (dynamic_cast<BrisvaneEditor*> (editor.get()), nullptr);
        EXPECT_EQ (processor.getActiveEditor(), editor.get());

        // Let the timer, the attachments' and the components' async work run now and then,
        // so that closing meets them in flight.
        if (i % 10 == 0)
            TestEnvironment::pumpMessages (40);

        EditorTest::closeEditor (processor, editor);
        EXPECT_EQ (processor.getActiveEditor(), nullptr);
    }

    TestEnvironment::pumpMessages (50);
    EXPECT_EQ (processor.apvts.copyState().toXmlString(), stateBefore) << "opening the editor wrote to the state";
}

TEST (EditorLifecycle, OpeningAndClosingWhileTheAudioRunsLeavesTheAudioUntouched)
{
    BrisvaneProcessor processor;
    prepareWithSettings (processor);

    std::atomic<bool> stop{ false };
    std::atomic<int> blocksDone{ 0 };
    std::vector<juce::uint64> hashes;
    hashes.reserve (1 << 16);

    std::thread audio ([&]
                       {
                           auto programme = music();
                           juce::AudioBuffer<float> block (2, blockSize);
                           juce::MidiBuffer midi;

                           for (int i = 0; ! stop.load() && i < (int) hashes.capacity(); ++i)
                           {
                               fill (programme, block);
                               processor.processBlock (block, midi);
                               hashes.push_back (hashOf (block));
                               blocksDone.store (i + 1);

                               // Faster than real time, but slow enough to overlap the editors.
                               std::this_thread::sleep_for (std::chrono::milliseconds (1));
                           } });

    // Open and close while the blocks go through, with timer ticks taking the peaks.
    for (int i = 0; i < 10; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        TestEnvironment::pumpMessages (i % 3 == 0 ? 80 : 10);
        EditorTest::closeEditor (processor, editor);
    }

    // Some audio after the last close, too.
    const int atLastClose = blocksDone.load();
    ASSERT_TRUE (TestEnvironment::pumpUntil ([&]
                                             { return blocksDone.load() > atLastClose + 200; },
                                             20000));

    stop.store (true);
    audio.join();

    ASSERT_GT (hashes.size(), 400u);
    const auto expected = referenceRun ((int) hashes.size());

    int firstDifferent = -1;

    for (size_t i = 0; i < hashes.size() && firstDifferent < 0; ++i)
        if (hashes[i] != expected[i])
            firstDifferent = (int) i;

    EXPECT_EQ (firstDifferent, -1) << "block " << firstDifferent << " of " << hashes.size() << " differs from a run without the editor";
}

TEST (EditorLifecycle, AReopenedEditorShowsTheCurrentParametersAndPresetList)
{
    EditorTest::OpenEditor open;
    const int items = EditorParts::presetBox (*open.editor).getNumItems();
    open.close();

    open.processor.presetManager.applyFactoryPreset (3);
    setFromHost (open.processor, "bypass", 1.0f);
    ASSERT_TRUE (open.processor.presetManager.saveUserPreset ("Reopened"));

    open.reopen();
    auto& editor = *open.editor;

    EXPECT_EQ (EditorTest::shownText (EditorParts::inputKnob (editor)), "4.0 dB");
    EXPECT_EQ (EditorTest::shownText (EditorParts::driveKnob (editor)), "25 %");
    EXPECT_EQ (EditorTest::shownText (EditorParts::outputKnob (editor)), "-3.0 dB");
    EXPECT_TRUE (EditorParts::bypassButton (editor).getToggleState());
    EXPECT_GT (EditorParts::presetBox (editor).getNumItems(), items) << "the new user preset is listed";
    EXPECT_EQ (EditorParts::presetBox (editor).getText(), open.processor.presetManager.getActivePresetName());
}

// The two film strips decode on worker threads while the rest of the editor is built; by the
// time the constructor returns, every image must be decoded and handed to its user, sharing its
// pixels, and each editor must have decoded its own.
TEST (EditorLifecycle, AnOpenedEditorHoldsItsOwnDecodedImagesAndHandsThemToTheirUsers)
{
    EditorTest::OpenEditor open;
    auto& editor = *open.editor;

    const auto knobStripOf = [] (BrisvaneEditor& e) -> const juce::Image&
    { return dynamic_cast<TVJ::LookAndFeel&> (e.getLookAndFeel()).knobStrip; };

    const struct
    {
        const char* image;
        const juce::Image& decoded;
        juce::Rectangle<int> bounds;
        bool alpha;
    } images[] = {
        { "knob strip", knobStripOf (editor), { 0, 0, 150, 19200 }, true },
        { "meter strip", EditorParts::inMeter (editor).filmStrip, { 0, 0, 220, 28160 }, true },
        { "emblem", EditorParts::bypassButton (editor).logo, { 0, 0, 320, 251 }, true },
    };

    for (const auto& row : images)
    {
        EXPECT_EQ (row.decoded.getBounds(), row.bounds) << row.image;
        EXPECT_EQ (row.decoded.hasAlphaChannel(), row.alpha) << row.image;
    }

    // The plate and the wordmark: the editor paints the very pixels of the panel made from the
    // two decoded images.
    {
        const auto bounds = editor.getLocalBounds();
        juce::Image painted (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true);
        juce::Image expected (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true);
        {
            juce::Graphics g (painted);
            editor.paint (g);
        }
        {
            juce::Graphics g (expected);
            EditorTest::stockPanel (bounds).paint (g, bounds);
        }

        int differing = 0;

        for (int y = 0; y < bounds.getHeight(); ++y)
            for (int x = 0; x < bounds.getWidth(); ++x)
                differing += painted.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;

        EXPECT_EQ (differing, 0) << "pixels of the panel that differ from the stock plate and wordmark's";
    }

    // Both meters share the one decoded strip.
    const auto* meterPixels = EditorParts::inMeter (editor).filmStrip.getPixelData();
    EXPECT_EQ (EditorParts::outMeter (editor).filmStrip.getPixelData(), meterPixels);

    // A second editor, of another processor while the first is still open, decodes for itself.
    EditorTest::OpenEditor other;
    EXPECT_NE (EditorParts::inMeter (*other.editor).filmStrip.getPixelData(), meterPixels);
    EXPECT_NE (knobStripOf (*other.editor).getPixelData(), knobStripOf (editor).getPixelData());
}
