// What the host sees of the processor: the four parameters, the bus layouts it accepts, its
// fixed answers, and the state a new instance starts in.
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

using namespace ProcessorTest;

namespace
{
struct ParameterCase
{
    int index;
    const char* id;
    const char* name;
    const char* label;
    float start, end, interval, defaultValue;
};

class ParameterLayout : public testing::TestWithParam<ParameterCase>
{
};
} // namespace

TEST_P (ParameterLayout, HasTheIdNameRangeDefaultAndLabelHostsList)
{
    const auto& c = GetParam();
    BrisvaneProcessor processor;
    const auto& parameters = processor.getParameters();
    ASSERT_EQ (parameters.size(), 4);

    auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameters[c.index]);
    ASSERT_NE (p, nullptr);

    EXPECT_EQ (p->getParameterID(), c.id);
    EXPECT_EQ (p->getName (100), c.name);
    EXPECT_EQ (p->getLabel(), c.label);
    EXPECT_EQ (p->getVersionHint(), 1);
    EXPECT_EQ (processor.apvts.getParameter (c.id), p);

    const auto& range = p->getNormalisableRange();
    EXPECT_EQ (range.start, c.start);
    EXPECT_EQ (range.end, c.end);
    EXPECT_FLOAT_EQ (range.interval, c.interval);
    EXPECT_EQ (range.skew, 1.0f);
    EXPECT_FALSE (range.symmetricSkew);
    EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getDefaultValue()), c.defaultValue);

    EXPECT_TRUE (p->isAutomatable());
    EXPECT_FALSE (p->isMetaParameter());
    EXPECT_FALSE (p->isOrientationInverted());
    EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter);
}

INSTANTIATE_TEST_SUITE_P (InHostOrder,
                          ParameterLayout,
                          testing::Values (ParameterCase{ 0, "bypass", "Bypass", "", 0.0f, 1.0f, 1.0f, 0.0f },
                                           ParameterCase{ 1, "input", "Input", "dB", 0.0f, 24.0f, 0.1f, 0.0f },
                                           ParameterCase{ 2, "drive", "Drive", "", 0.0f, 1.0f, 0.001f, 0.15f },
                                           ParameterCase{ 3, "output", "Output", "dB", -20.0f, 12.0f, 0.1f, 0.0f }),
                          [] (const testing::TestParamInfo<ParameterCase>& c)
                          { return std::string (c.param.id); });

TEST (ProcessorParameters, BypassIsASwitchAndIsTheHostsBypass)
{
    BrisvaneProcessor processor;
    auto* bypass = dynamic_cast<juce::AudioParameterBool*> (processor.apvts.getParameter ("bypass"));
    ASSERT_NE (bypass, nullptr);
    EXPECT_FALSE (bypass->get());
    EXPECT_EQ (static_cast<juce::AudioProcessorParameter*> (bypass)->getDefaultValue(), 0.0f);
    EXPECT_EQ (processor.getBypassParameter(), bypass);
}

TEST (ProcessorParameters, AreSnappedToTheirIntervals)
{
    BrisvaneProcessor processor;
    setParameter (processor, "input", 3.14159f);
    setParameter (processor, "drive", 0.12345f);
    setParameter (processor, "output", 30.0f);

    EXPECT_FLOAT_EQ (plainValue (processor, "input"), 3.1f);
    EXPECT_FLOAT_EQ (plainValue (processor, "drive"), 0.123f);
    EXPECT_EQ (plainValue (processor, "output"), 12.0f);
}

//==============================================================================
TEST (NewProcessor, StartsOnInitBypassWithBypassOff)
{
    BrisvaneProcessor processor;
    EXPECT_EQ (plainValue (processor, "input"), 0.0f);
    EXPECT_EQ (plainValue (processor, "drive"), 0.0f);
    EXPECT_EQ (plainValue (processor, "output"), 0.0f);
    EXPECT_EQ (plainValue (processor, "bypass"), 0.0f);
    EXPECT_EQ (processor.presetManager.getActivePresetName(), "Init (Bypass)");
    EXPECT_EQ (processor.apvts.state.getType().toString(), "PARAMS");
}

TEST (NewProcessor, ResettingDriveToItsDefaultGivesFifteenPercent)
{
    BrisvaneProcessor processor;
    auto* drive = processor.apvts.getParameter ("drive");
    drive->setValueNotifyingHost (drive->getDefaultValue());
    EXPECT_FLOAT_EQ (plainValue (processor, "drive"), 0.15f);
}

TEST (NewProcessor, HasNoPeaksAndTheDefaultRateYet)
{
    BrisvaneProcessor processor;
    EXPECT_EQ (processor.inputPeak.load(), 0.0f);
    EXPECT_EQ (processor.outputPeak.load(), 0.0f);
    EXPECT_EQ (processor.getCurrentSampleRate(), 44100.0);
}

//==============================================================================
TEST (ProcessorHostAnswers, AreFixed)
{
    BrisvaneProcessor processor;
    EXPECT_EQ (processor.getName(), "Brisvane");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());

    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_TRUE (processor.getProgramName (0).isEmpty());

    // Programs are not presets: these change nothing.
    processor.setCurrentProgram (5);
    processor.changeProgramName (0, "Renamed");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_TRUE (processor.getProgramName (0).isEmpty());
    EXPECT_EQ (processor.presetManager.getActivePresetName(), "Init (Bypass)");
}

TEST (ProcessorHostAnswers, LeavesTheMidiBufferAlone)
{
    auto processor = preparedProcessor (48000.0);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 3);
    auto buffer = sineBuffer (64, 440.0, 48000.0, 0.5f);

    processor->processBlock (buffer, midi);

    ASSERT_EQ (midi.getNumEvents(), 1);
    EXPECT_TRUE ((*midi.begin()).getMessage().isNoteOn());
    EXPECT_EQ ((*midi.begin()).samplePosition, 3);
}

//==============================================================================
TEST (ProcessorBuses, AreOneStereoInputAndOutputNamedInputAndOutput)
{
    BrisvaneProcessor processor;
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (processor.getBus (true, 0)->isEnabledByDefault());
}

struct LayoutCase
{
    const char* what;
    juce::AudioChannelSet input, output;
    bool withInputBus, withOutputBus;
    bool accepted;
};

class ProcessorBusLayout : public testing::TestWithParam<LayoutCase>
{
};

TEST_P (ProcessorBusLayout, IsAcceptedOnlyForMatchingMonoOrStereo)
{
    const auto& c = GetParam();
    BrisvaneProcessor processor;
    juce::AudioProcessor::BusesLayout layout;

    if (c.withInputBus)
        layout.inputBuses.add (c.input);

    if (c.withOutputBus)
        layout.outputBuses.add (c.output);

    EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.accepted) << c.what;
}

INSTANTIATE_TEST_SUITE_P (
    Layouts,
    ProcessorBusLayout,
    testing::Values (LayoutCase{ "stereo to stereo", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), true, true, true },
                     LayoutCase{ "mono to mono", juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono(), true, true, true },
                     LayoutCase{ "mono to stereo", juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(), true, true, false },
                     LayoutCase{ "stereo to mono", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono(), true, true, false },
                     LayoutCase{ "no output bus", juce::AudioChannelSet::stereo(), {}, true, false, false },
                     LayoutCase{ "no buses at all", {}, {}, false, false, false },
                     LayoutCase{ "disabled output", juce::AudioChannelSet::disabled(), juce::AudioChannelSet::disabled(), true, true, false },
                     LayoutCase{ "stereo out, no input bus", {}, juce::AudioChannelSet::stereo(), false, true, false },
                     LayoutCase{ "quadraphonic", juce::AudioChannelSet::quadraphonic(), juce::AudioChannelSet::quadraphonic(), true, true, false },
                     LayoutCase{ "5.1", juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::create5point1(), true, true, false }));

TEST (ProcessorBuses, TheHostCanSwitchToMonoAndBack)
{
    BrisvaneProcessor processor;
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());

    ASSERT_TRUE (processor.setBusesLayout (mono));
    EXPECT_EQ (processor.getMainBusNumOutputChannels(), 1);

    juce::AudioProcessor::BusesLayout monoToStereo;
    monoToStereo.inputBuses.add (juce::AudioChannelSet::mono());
    monoToStereo.outputBuses.add (juce::AudioChannelSet::stereo());
    EXPECT_FALSE (processor.setBusesLayout (monoToStereo));
    EXPECT_EQ (processor.getMainBusNumOutputChannels(), 1);
}
