// The built module in a host: its editor opened through JUCE's VST3 hosting in a top-level
// window, a preset stepped with real X mouse clicks on the editor's ">" button, and the new values
// read back from the host's side of the parameters.
#include "PresetBrowserFixture.h"
#include "PresetBrowserXInput.h"
#include "TestEnvironment.h"
#include "hosting/HostedPlugin.h"

#include <gtest/gtest.h>

namespace
{
/** The hosted parameter's value in its own units, from the host's cached normalised value. */
float plainValue (Hosting::HostedPlugin& plugin, const juce::String& name, float start, float end)
{
    auto* parameter = plugin.findParameter (name);

    if (parameter == nullptr)
    {
        ADD_FAILURE() << "no hosted parameter " << name;
        return 0.0f;
    }

    return start + (end - start) * parameter->getValue();
}

struct HostedValues
{
    float input, drive, output;
};

HostedValues hostedValues (Hosting::HostedPlugin& plugin)
{
    return { plainValue (plugin, "Input", 0.0f, 24.0f), plainValue (plugin, "Drive", 0.0f, 1.0f), plainValue (plugin, "Output", -20.0f, 12.0f) };
}

/** A click as the X server delivers it: the pointer moves there, the button goes down and up,
    and the message loop runs in between so that the plug-in's own event handling sees each step. */
void clickOnScreen (juce::Point<int> screen)
{
    ASSERT_TRUE (XInput::moveTo (screen.x, screen.y));
    TestEnvironment::pumpMessages (100);
    ASSERT_TRUE (XInput::pressLeft());
    TestEnvironment::pumpMessages (100);
    ASSERT_TRUE (XInput::releaseLeft());
    TestEnvironment::pumpMessages (100);
}
} // namespace

TEST (PresetBrowserHosted, ClicksOnNextInTheHostedEditorReachTheHostAsParameterChanges)
{
    if (! XInput::isAvailable())
        GTEST_SKIP() << "no XTEST extension (libXtst) to send real X input with";

    PresetBrowserTesting::resetPresetFolder();

    Hosting::HostedPlugin plugin (TestEnvironment::builtBundle());
    ASSERT_TRUE (plugin.isLoaded()) << plugin.getError();

    // A new instance starts on "Init (Bypass)".
    {
        const auto v = hostedValues (plugin);
        EXPECT_NEAR (v.input, 0.0f, 1.0e-4f);
        EXPECT_NEAR (v.drive, 0.0f, 1.0e-5f);
        EXPECT_NEAR (v.output, 0.0f, 1.0e-4f);
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.getInstance().createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 680);
    EXPECT_EQ (editor->getHeight(), 620);

    editor->setTopLeftPosition (60, 60);
    editor->addToDesktop (0);
    editor->setVisible (true);
    editor->toFront (true);

    // The plug-in builds its editor in its own X window inside ours; give it time to map and
    // paint.
    ASSERT_TRUE (TestEnvironment::pumpUntil ([&]
                                             { return editor->isShowing(); },
                                             5000));
    TestEnvironment::pumpMessages (1000);

    // ">" lies at (446, 84) to (480, 116) in the editor's coordinates.
    const auto nextButton = editor->localPointToGlobal (juce::Point<int> (463, 100));

    clickOnScreen (nextButton);
    ASSERT_TRUE (TestEnvironment::pumpUntil ([&]
                                             { return std::abs (hostedValues (plugin).drive - 0.15f) < 1.0e-4f; },
                                             5000))
        << "drive in the host after \">\": " << hostedValues (plugin).drive;

    // "Init (Unity)": input 0 dB, drive 0.15, output 0 dB.
    {
        const auto v = hostedValues (plugin);
        EXPECT_NEAR (v.input, 0.0f, 1.0e-4f);
        EXPECT_NEAR (v.drive, 0.15f, 1.0e-4f);
        EXPECT_NEAR (v.output, 0.0f, 1.0e-4f);
    }

    // One more: "Console Clean", input 2 dB, drive 0.1, output -1 dB. Clicks a double-click time
    // apart, so that JUCE counts two single clicks.
    juce::Thread::sleep (juce::MouseEvent::getDoubleClickTimeout() + 50);
    clickOnScreen (nextButton);
    ASSERT_TRUE (TestEnvironment::pumpUntil ([&]
                                             { return std::abs (hostedValues (plugin).input - 2.0f) < 1.0e-3f; },
                                             5000))
        << "input in the host after the second \">\": " << hostedValues (plugin).input;

    {
        const auto v = hostedValues (plugin);
        EXPECT_NEAR (v.input, 2.0f, 1.0e-3f);
        EXPECT_NEAR (v.drive, 0.1f, 1.0e-4f);
        EXPECT_NEAR (v.output, -1.0f, 1.0e-3f);
    }

    editor.reset();
    TestEnvironment::pumpMessages (100);
}
