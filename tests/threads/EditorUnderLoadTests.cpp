// The editor's life as hosts lead it, with the audio running: opened and closed many times,
// closed before it ever painted or ticked, closed in the middle of a save or a delete, and the
// processor destroyed right after. Run under AddressSanitizer (scripts/ci-reliability.sh), this
// is what shows leaks and uses after free; here it shows crashes and damaged audio.
#include "AudioThread.h"
#include "EditorControls.h"
#include "SavedDataChecks.h"
#include "TestEnvironment.h"
#include "editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
/** 200 by default; BRISVANE_EDITOR_CYCLES sets another count (a sanitizer build opens an editor
    several times more slowly). */
int editorCycles()
{
    if (const char* text = std::getenv ("BRISVANE_EDITOR_CYCLES"))
        if (const int n = std::atoi (text); n > 0)
            return n;

    return 200;
}

std::unique_ptr<BrisvaneProcessor> preparedProcessor()
{
    auto p = std::make_unique<BrisvaneProcessor>();
    p->apvts.getParameter ("drive")->setValueNotifyingHost (0.5f);
    p->prepareToPlay (48000.0, 1024);
    return p;
}

/** Host automation from a thread of its own, as a host's sequencer sends it: every change that
    reaches an open editor's attachments leaves an asynchronous update behind. */
class AutomationThread
{
public:
    explicit AutomationThread (BrisvaneProcessor& p)
        : processor (p)
    {
        thread = std::thread ([this]
                              {
                                  juce::Random random (3);

                                  while (running.load())
                                  {
                                      auto* parameter = processor.getParameters()[1 + random.nextInt (3)];
                                      parameter->setValueNotifyingHost (random.nextFloat());
                                      std::this_thread::sleep_for (std::chrono::microseconds (200));
                                  } });
    }

    ~AutomationThread()
    {
        running = false;
        thread.join();
    }

private:
    BrisvaneProcessor& processor;
    std::atomic<bool> running{ true };
    std::thread thread;
};

//==============================================================================
TEST (EditorUnderLoad, OpensAndClosesTwoHundredTimesWhileAudioAndAutomationRun)
{
    auto processor = preparedProcessor();
    AudioThread audio (*processor, 2, 1024);
    audio.start();
    AutomationThread automation (*processor);

    const int cycles = editorCycles();

    for (int i = 0; i < cycles; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (processor->getActiveEditor(), editor.get());

        // Some editors live long enough for timer ticks and attachment updates, some do not.
        if (i % 4 != 0)
            TestEnvironment::pumpMessages (i % 4 == 3 ? 40 : 1);

        editor.reset();
        EXPECT_EQ (processor->getActiveEditor(), nullptr);
    }

    TestEnvironment::pumpMessages (50);
    audio.stop();

    EXPECT_GT (audio.getBlocksProcessed(), 0);
    EXPECT_EQ (audio.getNonFiniteSamples(), 0);
    EXPECT_LE (audio.getLargestMagnitude(), 1.0f);
}

TEST (EditorUnderLoad, ClosedBeforeItsFirstTickOrPaintLeavesNothingBehind)
{
    auto processor = preparedProcessor();
    AudioThread audio (*processor, 2, 256);
    audio.start();

    // Built and destroyed with no message in between: its timer has never fired, its
    // attachments' first asynchronous updates are still queued, nothing was painted.
    for (int i = 0; i < 20; ++i)
    {
        auto* editor = processor->createEditorIfNeeded();
        processor->apvts.getParameter ("input")->setValueNotifyingHost ((float) i / 20.0f);
        delete editor;
    }

    // Whatever was queued for those editors is delivered now, to objects long gone.
    TestEnvironment::pumpMessages (100);
    audio.stop();

    EXPECT_EQ (processor->getActiveEditor(), nullptr);
    EXPECT_EQ (audio.getNonFiniteSamples(), 0);
}

TEST (EditorUnderLoad, TheProcessorCanGoRightAfterItsEditor)
{
    for (int i = 0; i < 10; ++i)
    {
        auto processor = preparedProcessor();
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());

        {
            AudioThread audio (*processor, 2, 512);
            AutomationThread automation (*processor);
            audio.start();
            TestEnvironment::pumpMessages (i % 2 == 0 ? 0 : 60);
        }

        // Pending attachment updates and the meters' last peaks are left behind on purpose.
        processor->apvts.getParameter ("output")->setValueNotifyingHost (0.9f);
        editor.reset();
        processor.reset();
        TestEnvironment::pumpMessages (20);
    }

    SUCCEED();
}

TEST (EditorUnderLoad, ClosedInTheMiddleOfASaveOrADeleteSavesNothingHalfWay)
{
    TestEnvironment::presetFolder().deleteRecursively();
    auto processor = preparedProcessor();
    ASSERT_TRUE (processor->presetManager.saveUserPreset ("Keep Me"));
    processor->presetManager.loadUserPreset ("Keep Me");

    {
        // The name editor open with a new name typed, and DELETE armed ("SURE?").
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
        const auto controls = EditorTest::findControls (*editor);
        ASSERT_TRUE (controls.isComplete());

        controls.remove->triggerClick();
        TestEnvironment::pumpUntil ([&]
                                    { return controls.remove->getButtonText() == "SURE?"; },
                                    2000);
        EXPECT_EQ (controls.remove->getButtonText(), "SURE?");

        controls.save->triggerClick();
        TestEnvironment::pumpUntil ([&]
                                    { return controls.nameEditor->isVisible(); },
                                    2000);
        controls.nameEditor->setText ("Never Saved", false);

        // The host closes the window before the user confirms either.
        controls.save->triggerClick();
        controls.remove->triggerClick();
    }

    TestEnvironment::pumpMessages (50);

    const auto files = TestEnvironment::presetFolder().findChildFiles (juce::File::findFiles, false, "*.tvpre");
    ASSERT_EQ (files.size(), 1);
    EXPECT_EQ (files[0].getFileNameWithoutExtension(), "Keep Me");
    EXPECT_EQ (SavedData::presetFileProblem (files[0]), juce::String());
    EXPECT_EQ (processor->presetManager.getActivePresetName(), "Keep Me");

    processor.reset();
    TestEnvironment::presetFolder().deleteRecursively();
}
} // namespace
