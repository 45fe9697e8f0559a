// Several threads at once, as a host drives the plug-in: the audio thread processes without a
// break while the message thread turns the knobs, flips bypass, applies, saves, loads and deletes
// presets and opens and closes the editor, and the state is saved and restored meanwhile. Run in
// the ThreadSanitizer build (scripts/ci-reliability.sh), this is what shows data races.
#include "AudioThread.h"
#include "EditorControls.h"
#include "SavedDataChecks.h"
#include "TestEnvironment.h"
#include "editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using EditorTest::EditorControls;

/** Where the host's save and restore calls come from. */
enum class StateThread
{
    messageThread, // what the VST3 client asks for: IComponent::getState/setState on the UI thread
    ownThread      // a host that saves and restores from a worker thread while the editor is open
};

/** What the message thread does between its pumps. */
enum class Work
{
    everything,    // controls, automation, presets (apply, save, load, delete), reopening the editor
    parametersOnly // controls and automation: nothing that reads or writes the state tree itself
};

struct StressCase
{
    const char* name;
    StateThread stateThread;
    Work work;
    int numChannels;
};

constexpr int editorsToOpen = 4;
constexpr int stepsPerEditor = 80;
constexpr int maxBlockSize = 4096;

const char* const userNames[] = { "Stress A", "Stress B", "Stress C", "Stress D", "Stress E", "Stress F" };

/** Three blobs with different settings and names, taken from a processor of their own. */
std::vector<juce::MemoryBlock> makeStateBlobs()
{
    std::vector<juce::MemoryBlock> blobs;
    BrisvaneProcessor source;

    for (int i = 0; i < 3; ++i)
    {
        source.presetManager.applyFactoryPreset (10 + 15 * i);
        source.apvts.getParameter ("bypass")->setValueNotifyingHost (i == 1 ? 1.0f : 0.0f);
        juce::MemoryBlock blob;
        source.getStateInformation (blob);
        blobs.push_back (blob);
    }

    return blobs;
}

class ThreadStress : public ::testing::TestWithParam<StressCase>
{
protected:
    void SetUp() override
    {
        TestEnvironment::presetFolder().deleteRecursively();
        processor = std::make_unique<BrisvaneProcessor>();

        const auto set = GetParam().numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        ASSERT_TRUE (processor->setBusesLayout (layout));
        processor->prepareToPlay (48000.0, maxBlockSize);

        blobs = makeStateBlobs();
    }

    void TearDown() override
    {
        stopStateThread();
        editor.reset();
        processor.reset();
        TestEnvironment::presetFolder().deleteRecursively();
    }

    void openEditor()
    {
        editor.reset (processor->createEditorIfNeeded());
        controls = EditorTest::findControls (*editor);
        ASSERT_TRUE (controls.isComplete());
        ++editorsOpened;
    }

    void closeEditor()
    {
        controls = {};
        editor.reset();
    }

    /** One save and one restore, as a host's project save and undo do. */
    void stateRoundTrip (juce::MemoryBlock& scratch, size_t& next)
    {
        processor->getStateInformation (scratch);

        if (const auto problem = SavedData::stateBlobProblem (scratch); problem.isNotEmpty())
            stateProblems.add (problem);

        const auto& blob = blobs[next++ % blobs.size()];
        processor->setStateInformation (blob.getData(), (int) blob.getSize());
        ++stateCalls;
    }

    void startStateThread()
    {
        if (GetParam().stateThread != StateThread::ownThread)
            return;

        stateRunning = true;
        stateThread = std::thread ([this]
                                   {
                                       juce::MemoryBlock scratch;
                                       size_t next = 0;

                                       while (stateRunning.load())
                                       {
                                           stateRoundTrip (scratch, next);
                                           std::this_thread::yield();
                                       } });
    }

    void stopStateThread()
    {
        stateRunning = false;

        if (stateThread.joinable())
            stateThread.join();
    }

    /** One thing a user or host does on the message thread. */
    void messageThreadStep (juce::Random& random, juce::MemoryBlock& scratch, size_t& nextBlob)
    {
        auto& presets = processor->presetManager;
        const auto* const name = userNames[random.nextInt ((int) std::size (userNames))];
        const int choices = GetParam().work == Work::everything ? 12 : 3;

        switch (random.nextInt (choices))
        {
            case 0: // turn a knob
            {
                juce::Slider* knobs[] = { controls.input, controls.drive, controls.output };
                auto* knob = knobs[random.nextInt (3)];
                knob->setValue (knob->getMinimum() + random.nextDouble() * (knob->getMaximum() - knob->getMinimum()), juce::sendNotificationSync);
                break;
            }
            case 1: // the bypass switch, set or clicked
                if (random.nextBool())
                    controls.bypass->setToggleState (! controls.bypass->getToggleState(), juce::sendNotificationSync);
                else
                    controls.bypass->triggerClick();
                break;
            case 2: // host automation
            {
                auto* parameter = processor->getParameters()[random.nextInt (4)];
                parameter->beginChangeGesture();
                parameter->setValueNotifyingHost (random.nextFloat());
                parameter->endChangeGesture();
                break;
            }
            case 3: // a factory preset picked in the box
                controls.presetBox->setSelectedId (1 + random.nextInt ((int) PresetManager::factory().size()), juce::sendNotificationSync);
                break;
            case 4: // stepping through the list
                (random.nextBool() ? controls.next : controls.back)->triggerClick();
                break;
            case 5:
                if (presets.saveUserPreset (name))
                    saved.insert (name);
                else
                    ADD_FAILURE() << "saving " << name << " failed";
                break;
            case 6: // save as the user does: SAVE, a name, OK
                if (EditorTest::saveThroughEditor (controls, name) == "SAVED!")
                    saved.insert (name);
                else
                    ADD_FAILURE() << "the editor could not save " << name;
                break;
            case 7:
                presets.loadUserPreset (name);
                break;
            case 8:
                presets.deleteUserPreset (name);
                saved.erase (name);
                break;
            case 9:
            case 10:
                if (GetParam().stateThread == StateThread::messageThread)
                    stateRoundTrip (scratch, nextBlob);
                break;
            default: // let the timers and the asynchronous updates run
                TestEnvironment::pumpMessages (5);
                break;
        }
    }

    void runStress()
    {
        openEditor();

        AudioThread audio (*processor, GetParam().numChannels, maxBlockSize, 7);
        audio.start();

        juce::Random random (20240611);
        juce::MemoryBlock scratch;
        size_t nextBlob = 0;
        int steps = 0;

        // Opening an editor takes long (it decodes its images, much longer under a sanitizer), so
        // the work is counted in steps per editor rather than timed. A state thread of its own
        // runs while an editor is open, not while one is being built or torn down, which reads
        // the state tree.
        for (int e = 0; e < editorsToOpen; ++e)
        {
            if (e > 0)
            {
                closeEditor();
                TestEnvironment::pumpMessages (1);
                openEditor();
            }

            startStateThread();

            for (int i = 0; i < stepsPerEditor; ++i, ++steps)
            {
                messageThreadStep (random, scratch, nextBlob);
                TestEnvironment::pumpMessages (2);
            }

            stopStateThread();
        }

        audio.stop();
        closeEditor();
        TestEnvironment::pumpMessages (20);

        EXPECT_GT (audio.getBlocksProcessed(), 100);
        EXPECT_GT (stateCalls.load(), 10);
        EXPECT_EQ (editorsOpened, editorsToOpen);
        EXPECT_EQ (audio.getNonFiniteSamples(), 0);
        EXPECT_LE (audio.getLargestMagnitude(), 1.0f);
        EXPECT_TRUE (stateProblems.isEmpty()) << stateProblems.joinIntoString ("; ");

        // Every file in the folder is a whole preset, and every preset saved and not deleted
        // since is there.
        std::set<juce::String> found;

        for (const auto& file : TestEnvironment::presetFolder().findChildFiles (juce::File::findFiles, false, "*.tvpre"))
        {
            found.insert (file.getFileNameWithoutExtension());
            EXPECT_EQ (SavedData::presetFileProblem (file), juce::String()) << file.getFileName();
        }

        EXPECT_EQ (found, saved);

        for (auto* parameter : processor->getParameters())
            EXPECT_TRUE (std::isfinite (parameter->getValue())) << parameter->getName (32);

        juce::MemoryBlock last;
        processor->getStateInformation (last);
        EXPECT_EQ (SavedData::stateBlobProblem (last), juce::String());

        std::cout << "[ stress   ] " << steps << " message-thread steps, " << audio.getBlocksProcessed() << " audio blocks, "
                  << stateCalls.load() << " state round trips, " << editorsOpened << " editors\n";
    }

    std::unique_ptr<BrisvaneProcessor> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    EditorControls controls;
    std::vector<juce::MemoryBlock> blobs;
    std::set<juce::String> saved;
    juce::StringArray stateProblems;
    std::atomic<long long> stateCalls{ 0 };
    std::atomic<bool> stateRunning{ false };
    std::thread stateThread;
    int editorsOpened = 0;
};

TEST_P (ThreadStress, KeepsOutputFiniteAndEveryPresetFileWhole)
{
    runStress();
}

std::string caseName (const ::testing::TestParamInfo<StressCase>& c)
{
    return c.param.name;
}

INSTANTIATE_TEST_SUITE_P (Host,
                          ThreadStress,
                          ::testing::Values (StressCase{ "StereoStateOnMessageThread", StateThread::messageThread, Work::everything, 2 },
                                             StressCase{ "MonoStateOnMessageThread", StateThread::messageThread, Work::everything, 1 },
                                             StressCase{ "StereoStateOnItsOwnThreadWhileParametersMove", StateThread::ownThread, Work::parametersOnly, 2 },
                                             StressCase{ "StereoStateOnItsOwnThreadWithPresetWork", StateThread::ownThread, Work::everything, 2 }),
                          caseName);

} // namespace
