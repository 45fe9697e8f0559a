// The editor in real windows (run under Xvfb). The built module's, opened through JUCE's VST3
// hosting: its fixed size as the host sees it, what it shows on screen (also at a host's content
// scale), that it follows host automation, that it opens and closes cleanly, and the host's
// screenshot command. The
// in-process editor's, while the audio runs: opened and closed at any moment, and the processor
// gone right after its window.
#include "AudioThread.h"
#include "EditorParts.h"
#include "EditorTestSupport.h"
#include "HostCommandLine.h"
#include "Lv2Host.h"
#include "Lv2TestSupport.h"
#include "PresetBrowserXInput.h"
#include "RawVst3Module.h"
#include "TestEnvironment.h"
#include "hosting/EditorWindow.h"
#include "hosting/HostedPlugin.h"
#include "hosting/ScreenCapture.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wnon-virtual-dtor", "-Wunused-parameter")
#include <pluginterfaces/gui/iplugview.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <cstdlib>
#include <set>

namespace
{
const juce::File hostProgram = HostCommandLine::program();

constexpr int paintWaitMs = 300;

bool hasDisplay()
{
    const char* display = std::getenv ("DISPLAY");
    return display != nullptr && *display != 0;
}

int maxChannelDifference (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue()));
}

int distinctColours (const juce::Image& image)
{
    std::set<juce::uint32> colours;

    for (int y = 0; y < image.getHeight(); y += 2)
        for (int x = 0; x < image.getWidth(); x += 2)
            colours.insert (image.getPixelAt (x, y).getARGB());

    return (int) colours.size();
}

/** The share of pixels in an area whose channels all lie within the tolerance. */
double matchingShare (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area, int tolerance)
{
    int matching = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            matching += maxChannelDifference (a.getPixelAt (x, y), b.getPixelAt (x, y)) <= tolerance ? 1 : 0;

    return (double) matching / (double) (area.getWidth() * area.getHeight());
}

/** The landmarks of the panel that any correct screenshot of the editor shows. */
void expectThePanelsLandmarks (const juce::Image& shot)
{
    ASSERT_EQ (shot.getWidth(), 680);
    ASSERT_EQ (shot.getHeight(), 620);
    EXPECT_GT (distinctColours (shot), 2000) << "a blank or nearly blank screenshot";

    const auto rule = shot.getPixelAt (340, 72);
    EXPECT_GT (rule.getRed(), 230) << "the gold rule: " << rule.toDisplayString (false);
    EXPECT_GT (rule.getGreen(), 190) << "the gold rule: " << rule.toDisplayString (false);
    EXPECT_LT (rule.getBlue(), 80) << "the gold rule: " << rule.toDisplayString (false);

    const auto panel = shot.getPixelAt (30, 390);
    EXPECT_LT (juce::jmax (panel.getRed(), panel.getGreen(), panel.getBlue()), 70) << "the knob panel: " << panel.toDisplayString (false);
    EXPECT_LT (panel.getPerceivedBrightness(), shot.getPixelAt (30, 376).getPerceivedBrightness()) << "the knob panel is darker than the metal";

    int footerInk = 0;

    for (int y = 590; y < 610; ++y)
        for (int x = 28; x < 240; ++x)
            footerInk += shot.getPixelAt (x, y).getPerceivedBrightness() > 0.35f ? 1 : 0;

    EXPECT_GT (footerInk, 150) << "the footer line";
}

/** Puts the mouse pointer in the far corner of the screen, well away from the window at the
    top left, so that no button of the editor shows its hover look in a screenshot. */
void movePointerAwayFromTheWindow()
{
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        juce::Desktop::setMousePosition (display->totalArea.getBottomRight() - juce::Point<int> (2, 2));
}

juce::Image captureOrFail (juce::Component& window)
{
    juce::String error;
    auto image = Hosting::captureOnScreen (window, paintWaitMs, error);
    EXPECT_TRUE (image.isValid()) << error;
    return image;
}

/** The built module hosted as a DAW hosts it, with its editor open in a window of its own. */
struct HostedEditor : public ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE (hasDisplay()) << "the window tests need an X display (ctest runs them under xvfb-run)";
        ASSERT_TRUE (plugin.isLoaded()) << plugin.getError();

        editor.reset (plugin.getInstance().createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);

        movePointerAwayFromTheWindow();
        window = std::make_unique<Hosting::EditorWindow> (*editor);
        ASSERT_TRUE (window->waitUntilShowing());
    }

    void TearDown() override
    {
        window.reset();
        editor.reset();
    }

    Hosting::HostedPlugin plugin{ TestEnvironment::builtBundle() };
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<Hosting::EditorWindow> window;
};
} // namespace

TEST_F (HostedEditor, Is680By620AndTheModuleRefusesToResizeIt)
{
    EXPECT_EQ (editor->getWidth(), 680);
    EXPECT_EQ (editor->getHeight(), 620);
    EXPECT_FALSE (editor->isResizable());
    EXPECT_EQ (window->getWidth(), 680);
    EXPECT_EQ (window->getHeight(), 620);

    // What a VST3 host asks the module's view directly.
    RawVst3::Module module (TestEnvironment::builtBundle());
    ASSERT_TRUE (module.isOpen()) << module.getError();
    auto factory = module.getFactory();
    ASSERT_NE (factory, nullptr);

    RawVst3::Effect effect (*factory, RawVst3::processorClassId);
    ASSERT_TRUE (effect.isValid());
    auto* controller = effect.getController();
    ASSERT_NE (controller, nullptr);

    auto view = Steinberg::owned (controller->createView (Steinberg::Vst::ViewType::kEditor));
    ASSERT_NE (view, nullptr);

    EXPECT_EQ (view->canResize(), Steinberg::kResultFalse);

    Steinberg::ViewRect size;
    ASSERT_EQ (view->getSize (&size), Steinberg::kResultOk);
    EXPECT_EQ (size.getWidth(), 680);
    EXPECT_EQ (size.getHeight(), 620);

    // A host that asks for another size anyway is told the fixed one.
    Steinberg::ViewRect wanted (0, 0, 900, 800);
    view->checkSizeConstraint (&wanted);
    EXPECT_EQ (wanted.getWidth(), 680);
    EXPECT_EQ (wanted.getHeight(), 620);
}

TEST_F (HostedEditor, ShowsThePanelOnScreenAsTheEditorPaintsItInProcess)
{
    const auto shot = captureOrFail (*window);
    ASSERT_TRUE (shot.isValid());
    expectThePanelsLandmarks (shot);

    // The same editor from the shared code, rendered in-process at the same settings: the
    // module's window shows the very same pixels, give or take the odd antialiased edge.
    EditorTest::OpenEditor local;
    const auto expected = local.editor->createComponentSnapshot (local.editor->getLocalBounds(), true, 1.0f);

    EXPECT_GT (matchingShare (shot, expected, { 0, 0, 680, 620 }, 8), 0.995);

    // The host's own frame behind the embedded window is black: a snapshot of our side of the
    // boundary shows none of the editor, which is why screenshots read the X server.
    const auto hostSide = window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f);
    EXPECT_LT (distinctColours (hostSide), 4);
}

TEST_F (HostedEditor, RepaintsAKnobWhenTheHostAutomatesItsParameter)
{
    const auto before = captureOrFail (*window);
    ASSERT_TRUE (before.isValid());

    plugin.setPlainValue ("Input", 24.0);
    ASSERT_EQ (plugin.getValueText ("Input").upToFirstOccurrenceOf (" ", false, false), "24.0");

    const auto after = captureOrFail (*window);
    ASSERT_TRUE (after.isValid());

    const juce::Rectangle<int> inputKnob (44, 430, 193, 118), outputKnob (443, 430, 193, 118), meters (138, 130, 404, 240);
    EXPECT_LT (matchingShare (before, after, inputKnob, 8), 0.97) << "the input knob did not turn";
    EXPECT_GT (matchingShare (before, after, outputKnob, 8), 0.999) << "the output knob moved as well";
    EXPECT_GT (matchingShare (before, after, meters, 8), 0.999) << "the meters moved without audio";
}

TEST (HostedEditorAtAContentScale, ShowsThePanelAtOneAndAHalfTimesItsSizeAsItPaintsItInProcess)
{
    // A HiDPI host sets the view's content scale (IPlugViewContentScaleSupport, which JUCE's
    // hosting calls for the editor's scale factor) before it shows the editor.
    ASSERT_TRUE (hasDisplay());
    Hosting::HostedPlugin plugin (TestEnvironment::builtBundle());
    ASSERT_TRUE (plugin.isLoaded()) << plugin.getError();

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.getInstance().createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->setScaleFactor (1.5f);

    movePointerAwayFromTheWindow();
    Hosting::EditorWindow window (*editor);
    ASSERT_TRUE (window.waitUntilShowing());
    TestEnvironment::pumpUntil ([&]
                                { return window.getWidth() == 1020; },
                                2000);
    ASSERT_EQ (window.getWidth(), 1020);
    ASSERT_EQ (window.getHeight(), 930);

    const auto shot = captureOrFail (window);
    ASSERT_TRUE (shot.isValid());

    // Drawn on the device's pixels, not 680 × 620 enlarged: what the editor paints in-process
    // into a context of that scale (the module and the tests paint with the same JUCE).
    EditorTest::OpenEditor local;
    const auto expected = local.editor->createComponentSnapshot (local.editor->getLocalBounds(), true, 1.5f);
    ASSERT_EQ (expected.getWidth(), 1020);

    EXPECT_GT (matchingShare (shot, expected, { 0, 0, 1020, 930 }, 1), 0.999);
    EXPECT_LT (matchingShare (shot, expected.rescaled (680, 620).rescaled (1020, 930), { 0, 0, 1020, 930 }, 1), 0.9) << "no sharper than the editor's 680 x 620 pixels enlarged";
}

TEST (HostedEditorLifecycle, OpensAndClosesItsWindowTwentyTimes)
{
    ASSERT_TRUE (hasDisplay());
    Hosting::HostedPlugin plugin (TestEnvironment::builtBundle());
    ASSERT_TRUE (plugin.isLoaded()) << plugin.getError();

    for (int i = 0; i < 20; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.getInstance().createEditorIfNeeded());
        ASSERT_NE (editor, nullptr) << "open " << i;

        {
            Hosting::EditorWindow window (*editor);
            ASSERT_TRUE (window.waitUntilShowing()) << "open " << i;
            TestEnvironment::pumpMessages (i % 5 == 0 ? 150 : 20);
        }

        editor.reset();
        EXPECT_EQ (plugin.getInstance().getActiveEditor(), nullptr);
        TestEnvironment::pumpMessages (5);
    }

    // The instance is still whole: its editor opens and paints once more.
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.getInstance().createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    movePointerAwayFromTheWindow();
    Hosting::EditorWindow window (*editor);
    ASSERT_TRUE (window.waitUntilShowing());
    const auto shot = captureOrFail (window);
    ASSERT_TRUE (shot.isValid());
    expectThePanelsLandmarks (shot);
}

TEST (HostScreenshotCommand, SavesTheEditorOfAFactoryPresetAsAPng)
{
    ASSERT_TRUE (hasDisplay());

    if (! hostProgram.existsAsFile())
        GTEST_SKIP() << "brisvane-host is not built in this tree";

    const auto png = TestEnvironment::home().getChildFile ("shots/console-warm.png");
    ASSERT_TRUE (png.getParentDirectory().createDirectory()); // the host makes no folders
    const auto result = HostCommandLine::runCommand ({ hostProgram.getFullPathName(),
                                                       "screenshot",
                                                       TestEnvironment::builtBundle().getFullPathName(),
                                                       png.getFullPathName(),
                                                       "--preset",
                                                       "Console Warm",
                                                       "--wait-ms",
                                                       "200" });

    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("Input 4.0 dB")) << result.output;
    EXPECT_TRUE (result.output.contains ("680 x 620")) << result.output;

    const auto shot = juce::ImageFileFormat::loadFrom (png);
    ASSERT_TRUE (shot.isValid()) << "not a readable PNG: " << png.getFullPathName();
    expectThePanelsLandmarks (shot);

    // The knobs show the preset, not the defaults: the same editor in-process at "Console Warm".
    EditorTest::OpenEditor local;
    local.processor.presetManager.applyFactoryPreset (3);
    auto& knob = EditorParts::inputKnob (*local.editor);
    ASSERT_EQ (knob.getTextFromValue (knob.getValue()), "4.0 dB");
    const auto expected = local.editor->createComponentSnapshot (local.editor->getLocalBounds(), true, 1.0f);

    EXPECT_GT (matchingShare (shot, expected, { 0, 380, 680, 200 }, 8), 0.99) << "the knob row differs from Console Warm's";
}

TEST (HostScreenshotCommand, SaysWhatToDoWithoutADisplay)
{
    if (! hostProgram.existsAsFile())
        GTEST_SKIP() << "brisvane-host is not built in this tree";

    const auto png = TestEnvironment::home().getChildFile ("shots/none.png");
    ASSERT_TRUE (png.getParentDirectory().createDirectory());
    const auto result = HostCommandLine::runCommand ({ "/usr/bin/env", "-u", "DISPLAY", hostProgram.getFullPathName(), "screenshot", TestEnvironment::builtBundle().getFullPathName(), png.getFullPathName() });

    EXPECT_EQ (result.exitCode, 1) << result.output;
    EXPECT_TRUE (result.output.contains ("brisvane-host: error: screenshot needs an X display")) << result.output;
    EXPECT_TRUE (result.output.contains ("xvfb-run")) << result.output;
    EXPECT_FALSE (png.exists());
}

TEST (HostScreenshotCommand, RefusesAnOutputThatIsNotAPng)
{
    if (! hostProgram.existsAsFile())
        GTEST_SKIP() << "brisvane-host is not built in this tree";

    const auto result = HostCommandLine::runCommand ({ hostProgram.getFullPathName(), "screenshot", TestEnvironment::builtBundle().getFullPathName(), "shot.jpg" });

    EXPECT_EQ (result.exitCode, 2) << result.output;
    EXPECT_TRUE (result.output.contains (".png")) << result.output;
}

//==============================================================================
// The in-process editor in a window of its own while the audio runs: put on the screen and
// destroyed before a single message was handled, opened and closed many times with paints and
// timer ticks in between, and the processor destroyed right after its window went.
namespace
{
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
    AudioThread audio (*processor, 2, 512);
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
    AudioThread audio (*processor, 2, 512);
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
            AudioThread audio (*processor, 2, 512);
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

//==============================================================================
/** A host's plug-in window for an LV2 UI: black, at the top left, the editor's size. */
struct Lv2HostWindow : public juce::Component
{
    Lv2HostWindow()
    {
        setOpaque (true);
        setBounds (0, 0, 680, 620);
        addToDesktop (0);
        setVisible (true);
    }

    ~Lv2HostWindow() override { removeFromDesktop(); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
};

// The LV2 bundle's X11 UI, opened as an LV2 host opens it (tests/lv2host) inside the host's own
// window, and driven by the host's idle calls, which are all that run the UI's messages.
class HostedLv2Editor : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (hasDisplay()) << "the window tests need an X display (ctest runs them under xvfb-run)";
        ASSERT_TRUE (plugin.isLoaded()) << plugin.error();

        movePointerAwayFromTheWindow();
        window = std::make_unique<Lv2HostWindow>();
        ASSERT_TRUE (TestEnvironment::pumpUntil ([&]
                                                 { return window->isShowing() && window->getPeer() != nullptr; },
                                                 3000));

        editor = std::make_unique<Lv2Host::Editor> (plugin, (unsigned long) (juce::pointer_sized_uint) window->getWindowHandle());
        ASSERT_TRUE (editor->isOpen()) << editor->error();
    }

    void TearDown() override
    {
        editor.reset();
        window.reset();
    }

    Lv2Host::Plugin plugin{ BRISVANE_LV2_BUNDLE_PATH, BRISVANE_LV2_URI, 48000.0, 512 };
    std::unique_ptr<Lv2HostWindow> window;
    std::unique_ptr<Lv2Host::Editor> editor;
};

TEST_F (HostedLv2Editor, OpensInTheHostsWindowAt680By620AndShowsThePanel)
{
    EXPECT_EQ (editor->requestedWidth(), 680);
    EXPECT_EQ (editor->requestedHeight(), 620);

    // A second and a half of a host's 30 Hz idle calls: the editor decodes its images and paints.
    for (int i = 0; i < 45; ++i)
    {
        ASSERT_EQ (editor->idle(), 0);
        TestEnvironment::pumpMessages (33);
    }

    const auto shot = captureOrFail (*window);
    ASSERT_TRUE (shot.isValid());
    expectThePanelsLandmarks (shot);
}

namespace
{
double lv2Bypass (Lv2Host::Plugin& plugin)
{
    const auto tree = Lv2TestSupport::stateTree (plugin);
    const auto* child = tree != nullptr ? tree->getChildByAttribute ("id", "bypass") : nullptr;
    return child != nullptr ? child->getDoubleAttribute ("value") : -1.0;
}

/** The bright gold pixels along the emblem's bottom 11 pixels, where the plate says "BYPASS".
    The glow behind it is brighter while the pointer is over it, so only gold is counted. */
int bypassPlateInk (const juce::Image& emblem)
{
    int ink = 0;

    for (int y = std::max (0, emblem.getHeight() - 11); y < emblem.getHeight(); ++y)
        for (int x = 0; x < emblem.getWidth(); ++x)
        {
            const auto c = emblem.getPixelAt (x, y);
            ink += c.getRed() > 200 && c.getGreen() > 170 && c.getBlue() < 90 ? 1 : 0;
        }

    return ink;
}

/** Whether a block of a changing signal comes out exactly as it went in. */
bool lv2PassesThrough (Lv2Host::Plugin& plugin)
{
    std::vector<float> left (512), right (512);
    juce::Random random (9);

    for (size_t i = 0; i < left.size(); ++i)
        left[i] = right[i] = random.nextFloat() - 0.5f;

    const auto in = left;
    plugin.process (left, right, 512);
    return left == in && right == in;
}
} // namespace

// The emblem in the LV2 editor, clicked with the real pointer, bypasses the output bit for bit
// and shows BYPASS; the host's own bypass (the `enabled` port) gives the emblem the same look.
TEST_F (HostedLv2Editor, EmblemAndHostBypassBothBypassAndTheEmblemShowsIt)
{
    ASSERT_TRUE (XInput::isAvailable()) << "the X server has no XTEST extension";
    plugin.setParameter (std::string (BRISVANE_LV2_URI) + ":drive", 0.7f);

    // Where the emblem is: the same editor, laid out in this process.
    juce::Rectangle<int> emblem;
    {
        BrisvaneProcessor processor;
        std::unique_ptr<juce::AudioProcessorEditor> layout (processor.createEditorIfNeeded());

        for (auto* child : layout->getChildren())
            if (child->getName() == "Bypass")
                emblem = child->getBounds();
    }
    ASSERT_FALSE (emblem.isEmpty());

    // The host's 30 Hz idle calls, with a block of audio each, as a host runs both.
    const auto runFor = [&] (int milliseconds)
    {
        for (int elapsed = 0; elapsed < milliseconds; elapsed += 33)
        {
            ASSERT_EQ (editor->idle(), 0);
            std::vector<float> left (512), right (512);
            plugin.process (left, right, 512);
            TestEnvironment::pumpMessages (33);
        }
    };

    // A click as the X server delivers it, each step seen by the UI's idle calls.
    const auto clickEmblem = [&]
    {
        const auto centre = window->getScreenPosition() + emblem.getCentre();
        ASSERT_TRUE (XInput::moveTo (centre.x, centre.y));
        runFor (100);
        ASSERT_TRUE (XInput::pressLeft());
        runFor (100);
        ASSERT_TRUE (XInput::releaseLeft());
        runFor (300);
        movePointerAwayFromTheWindow();
        runFor (300);
    };

    runFor (1500);
    EXPECT_FALSE (lv2PassesThrough (plugin)) << "the chain did nothing";
    const auto active = captureOrFail (*window).getClippedImage (emblem);

    clickEmblem();

    EXPECT_EQ (lv2Bypass (plugin), 1.0);
    EXPECT_TRUE (lv2PassesThrough (plugin));
    const auto clicked = captureOrFail (*window).getClippedImage (emblem);
    // The active emblem's own gold reaches into those rows a little (13 pixels here); the
    // lettering adds about 55.
    const auto activeInk = bypassPlateInk (active);
    EXPECT_GT (bypassPlateInk (clicked), activeInk + 40) << "no BYPASS plate";

    // Off again from the emblem, then the host's own bypass.
    clickEmblem();
    EXPECT_EQ (lv2Bypass (plugin), 0.0);

    plugin.setControl ("enabled", 0.0f);
    runFor (600);
    EXPECT_EQ (lv2Bypass (plugin), 1.0);
    EXPECT_TRUE (lv2PassesThrough (plugin));
    const auto byHost = captureOrFail (*window).getClippedImage (emblem);
    EXPECT_GT (bypassPlateInk (byHost), activeInk + 40) << "the host's bypass shows no BYPASS plate";
}
