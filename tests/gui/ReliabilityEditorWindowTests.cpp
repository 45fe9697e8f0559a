// The editor in a real window (run under Xvfb) while the audio runs: put on the screen and
// destroyed before a single message was handled, opened and closed many times with paints and
// timer ticks in between, and the processor destroyed right after its window went.
#include "ReliabilitySupport.h"
#include "TestEnvironment.h"
#include "editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
bool hasDisplay()
{
    const char* display = std::getenv ("DISPLAY");
    return display != nullptr && *display != 0;
}

std::unique_ptr<BrisvaneProcessor> preparedProcessor()
{
    auto p = std::make_unique<BrisvaneProcessor>();
    p->prepareToPlay (48000.0, 512);
    return p;
}

/** Puts the editor on the desktop in a window of its own, as a host's plug-in window holds it. */
void showInWindow (juce::Component& editor)
{
    editor.setTopLeftPosition (40, 40);
    editor.addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowHasCloseButton);
    editor.setVisible (true);
}

class EditorWindowUnderLoad : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (hasDisplay()) << "the window tests need an X display (ctest runs them under xvfb-run)"; }
};

TEST_F (EditorWindowUnderLoad, DestroyedOnScreenBeforeAnyMessageWasHandled)
{
    auto processor = preparedProcessor();
    Reliability::AudioThread audio (*processor, 2, 512);
    audio.start();

    for (int i = 0; i < 10; ++i)
    {
        // The window exists and its first expose, paint and timer tick are all still queued.
        auto* editor = processor->createEditorIfNeeded();
        showInWindow (*editor);
        processor->apvts.getParameter ("drive")->setValueNotifyingHost ((float) i / 10.0f);
        delete editor;
    }

    TestEnvironment::pumpMessages (300);
    audio.stop();

    EXPECT_EQ (processor->getActiveEditor(), nullptr);
    EXPECT_EQ (audio.getNonFiniteSamples(), 0);
}

TEST_F (EditorWindowUnderLoad, OpensPaintsAndClosesRepeatedlyWhileAudioRuns)
{
    auto processor = preparedProcessor();
    Reliability::AudioThread audio (*processor, 2, 512);
    audio.start();

    for (int i = 0; i < 30; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
        showInWindow (*editor);
        ASSERT_TRUE (TestEnvironment::pumpUntil ([&]
                                                 { return editor->isShowing() && editor->getPeer() != nullptr; },
                                                 5000));

        // Long enough for paints, meter ticks and parameter changes from the host.
        processor->apvts.getParameter ("input")->setValueNotifyingHost ((float) (i % 10) / 10.0f);
        TestEnvironment::pumpMessages (i % 3 == 0 ? 120 : 10);
    }

    audio.stop();
    TestEnvironment::pumpMessages (100);

    EXPECT_EQ (processor->getActiveEditor(), nullptr);
    EXPECT_EQ (audio.getNonFiniteSamples(), 0);
    EXPECT_LE (audio.getLargestMagnitude(), 1.0f);
}

TEST_F (EditorWindowUnderLoad, TheProcessorCanGoRightAfterItsWindow)
{
    for (int i = 0; i < 5; ++i)
    {
        auto processor = preparedProcessor();
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
        showInWindow (*editor);

        {
            Reliability::AudioThread audio (*processor, 2, 512);
            audio.start();
            TestEnvironment::pumpMessages (i % 2 == 0 ? 0 : 150);
        }

        processor->apvts.getParameter ("output")->setValueNotifyingHost (0.2f);
        editor.reset();
        processor.reset();
        TestEnvironment::pumpMessages (50);
    }

    SUCCEED();
}
} // namespace
