// What the host sees of the processor: the four parameters, what they hold whatever value a host
// sends, the bus layouts it accepts, its fixed answers, and the state a new instance starts in.
#include "EditorControls.h"
#include "ProcessorTestSupport.h"
#include "SavedDataChecks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ProcessorTest;

namespace
{
// One row of the parameter table. Start, end, interval and default are in plain units such as dB,
// not in the 0 to 1 form a host sends. The index is the position in getParameters(), so the rows
// also fix the order of the parameters.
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
    // An ASSERT, because the rows index this array from 0 to 3 and a shorter one would be read
    // past its end.
    ASSERT_EQ (parameters.size(), 4);

    // The array hands out base class pointers, which know neither the ID nor the range, hence the
    // cast; a null result ends the test before the first use.
    auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameters[c.index]);
    ASSERT_NE (p, nullptr);

    EXPECT_EQ (p->getParameterID(), c.id);
    EXPECT_EQ (p->getName (100), c.name);
    EXPECT_EQ (p->getLabel(), c.label);
    EXPECT_EQ (p->getVersionHint(), 1);
    // Position and ID must lead to the same object, since hosts go by one and the tests and the
    // state tree by the other.
    EXPECT_EQ (processor.apvts.getParameter (c.id), p);

    const auto& range = p->getNormalisableRange();
    EXPECT_EQ (range.start, c.start);
    EXPECT_EQ (range.end, c.end);
    EXPECT_FLOAT_EQ (range.interval, c.interval);
    EXPECT_EQ (range.skew, 1.0f);
    EXPECT_FALSE (range.symmetricSkew);
    // getDefaultValue() is normalised, so it is converted back before the comparison. The output's
    // 0 dB, for example, is stored as (0 + 20) / 32 = 0.625, and -20 + 0.625 * 32 gives 0 again.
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
    // AudioParameterBool makes its override of this method private, so the call goes through the
    // base class; being virtual, it still reaches the override.
    EXPECT_EQ (static_cast<juce::AudioProcessorParameter*> (bypass)->getDefaultValue(), 0.0f);
    EXPECT_EQ (processor.getBypassParameter(), bypass);
}

TEST (ProcessorParameters, AreSnappedToTheirIntervals)
{
    BrisvaneProcessor processor;
    // Input moves in steps of 0.1: 3.14159 is 31.4 steps, rounds to 31 and reads 3.1. Drive moves
    // in steps of 0.001: 123.45 steps round to 123, which reads 0.123. The output's 30 lies above
    // its range and ends at the limit of 12.
    setParameter (processor, "input", 3.14159f);
    setParameter (processor, "drive", 0.12345f);
    setParameter (processor, "output", 30.0f);

    EXPECT_FLOAT_EQ (plainValue (processor, "input"), 3.1f);
    EXPECT_FLOAT_EQ (plainValue (processor, "drive"), 0.123f);
    EXPECT_EQ (plainValue (processor, "output"), 12.0f);
}

//==============================================================================
// Whatever normalised value a host sends (below 0, above 1, NaN, infinities), each parameter
// holds a finite value inside its range, the audio stays finite and the saved state holds
// numbers only. The same through the editor's knobs.
namespace
{
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();
// The marker is compared with ==, so it must be an ordinary number and not NaN, which equals
// nothing. It lies outside 0 to 1 and cannot be mistaken for a real expected value.
constexpr float keep = -12345.0f; // "the parameter keeps the value it had"

struct HostileValue
{
    const char* name;
    float normalised;
    float expected; // the normalised value the parameter then holds
};

// Numbers and infinities go to the nearer end of the range. NaN has no nearer end, so the
// parameter holds on to its old value. The names become part of the test names, which allows them
// no spaces or punctuation.
const HostileValue hostileValues[] = {
    { "BelowZero", -0.5f, 0.0f },
    { "FarBelowZero", -1.0e30f, 0.0f },
    { "NegativeZero", -0.0f, 0.0f },
    { "AboveOne", 1.5f, 1.0f },
    { "FarAboveOne", 1.0e30f, 1.0f },
    { "PlusInfinity", inf, 1.0f },
    { "MinusInfinity", -inf, 0.0f },
    { "QuietNaN", nan, keep },
    { "NegativeNaN", -nan, keep },
    { "SignallingNaN", std::numeric_limits<float>::signaling_NaN(), keep },
};

const char* const parameterIds[] = { "bypass", "input", "drive", "output" };

struct HostileCase
{
    const char* id;
    HostileValue value;
};

// Pairs each ID with each value: 4 parameters times 10 values make 40 cases, and each of the two
// TEST_P bodies runs all of them.
std::vector<HostileCase> allCases()
{
    std::vector<HostileCase> cases;

    for (const auto* id : parameterIds)
        for (const auto& v : hostileValues)
            cases.push_back ({ id, v });

    return cases;
}

/** The block's largest magnitude, or NaN when any sample is not finite. */
float processSine (BrisvaneProcessor& processor)
{
    // 2048 frames is the block size the callers give to prepareToPlay; a longer buffer here would
    // break what the processor was promised. At 48 kHz, 0.05 radians per sample is a sine of about
    // 382 Hz, so the block holds some 16 cycles.
    juce::AudioBuffer<float> buffer (2, 2048);

    for (int i = 0; i < buffer.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample (ch, i, 0.8f * (float) std::sin (0.05 * i));

    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    float peak = 0.0f;

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float x = buffer.getSample (ch, i);

            // This has to come before std::max: a comparison with NaN is false, so max (peak, NaN)
            // returns the old peak and the bad sample would go unnoticed.
            if (! std::isfinite (x))
                return nan;

            peak = std::max (peak, std::abs (x));
        }

    return peak;
}

// GoogleTest builds a new fixture for each case, so every hostile value meets its own new
// processor and nothing carries over from the case before.
class HostileParameterValue : public ::testing::TestWithParam<HostileCase>
{
protected:
    void SetUp() override
    {
        parameter = processor.apvts.getParameter (GetParam().id);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the bodies can use the
        // pointer without checking it again.
        ASSERT_NE (parameter, nullptr);

        // Bypass off, the parameter under test a quarter of the way up its range (bypass: off).
        processor.apvts.getParameter ("bypass")->setValueNotifyingHost (0.0f);
        // A quarter is 6 dB for the input, 0.25 for drive and -12 dB for the output. It is neither
        // end of the range, so a NaN that was turned into 0 or 1 differs from one that was
        // ignored.
        parameter->setValueNotifyingHost (juce::String (GetParam().id) == "bypass" ? 0.0f : 0.25f);
        // Read back instead of assumed to be 0.25, so that the exact comparison later holds
        // whatever rounding the parameter applied.
        before = parameter->getValue();
        // Comes after the starting values and before the hostile one, which therefore arrives as a
        // change to a processor that is ready to play.
        processor.prepareToPlay (48000.0, 2048);
    }

    /** The parameter's normalised and plain values, the audio and the state after the change. */
    void expectSafeOutcome()
    {
        const auto& c = GetParam();
        // The parameter's normalised value and the plain value the state tree hands out are held
        // in separate places, so one could be fine while the other is not; both are checked.
        const float value = parameter->getValue();
        const float plain = processor.apvts.getRawParameterValue (c.id)->load();
        const auto& range = parameter->getNormalisableRange();

        EXPECT_TRUE (std::isfinite (value)) << "normalised value " << value;
        // The marker is swapped for the value SetUp read back. A sent 1.5 must give exactly 1,
        // while a NaN must give exactly what was there before.
        EXPECT_EQ (value, c.value.expected == keep ? before : c.value.expected);
        EXPECT_TRUE (std::isfinite (plain)) << "plain value " << plain;
        EXPECT_GE (plain, range.start);
        EXPECT_LE (plain, range.end);

        const float peak = processSine (processor);
        EXPECT_TRUE (std::isfinite (peak));
        // Holds for the bypass cases as well: when a value above 1 switches bypass on, the sine
        // passes unchanged with its peak of 0.8.
        EXPECT_LE (peak, 1.0f);

        juce::MemoryBlock state;
        processor.getStateInformation (state);
        EXPECT_EQ (SavedData::stateBlobProblem (state), juce::String());
    }

    BrisvaneProcessor processor;
    // Belongs to the processor above and must not be deleted here.
    juce::RangedAudioParameter* parameter = nullptr;
    float before = 0.0f;
};

TEST_P (HostileParameterValue, SentNotifyingTheHostLeavesTheParameterFiniteAndInRange)
{
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (GetParam().value.normalised);
    parameter->endChangeGesture();
    expectSafeOutcome();
}

TEST_P (HostileParameterValue, SetDirectlyByTheHostLeavesTheParameterFiniteAndInRange)
{
    // What a host's automation does through the plug-in client, without the notification back.
    static_cast<juce::AudioProcessorParameter*> (parameter)->setValue (GetParam().value.normalised);
    // setValueNotifyingHost calls setValue too and then tells the listeners; here only the first
    // half happens, so the guard has to sit in setValue itself to pass both tests.
    expectSafeOutcome();
}

INSTANTIATE_TEST_SUITE_P (EveryParameter,
                          HostileParameterValue,
                          ::testing::ValuesIn (allCases()),
                          [] (const ::testing::TestParamInfo<HostileCase>& c)
                          { return std::string (c.param.id) + "_" + c.param.value.name; });

//==============================================================================
TEST (HostileParameterValue, ThroughTheEditorsKnobsNaNLeavesEveryParameterFinite)
{
    BrisvaneProcessor processor;
    processor.prepareToPlay (48000.0, 2048);
    // Declared after the processor, so it is destroyed first; an editor must not outlive the
    // processor it belongs to.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    const auto controls = EditorTest::findControls (*editor);
    ASSERT_TRUE (controls.isComplete());

    for (auto* knob : { controls.input, controls.drive, controls.output })
    {
        // The synchronous notification runs the knob's listeners inside setValue. An asynchronous
        // one would wait for a message loop, and the checks below could run before the value had
        // arrived.
        knob->setValue (nan, juce::sendNotificationSync);
        knob->setValue (inf, juce::sendNotificationSync);
        knob->setValue (-inf, juce::sendNotificationSync);
    }

    for (const auto* id : parameterIds)
    {
        const float plain = processor.apvts.getRawParameterValue (id)->load();
        EXPECT_TRUE (std::isfinite (plain)) << id << " = " << plain;
    }

    const float peak = processSine (processor);
    EXPECT_TRUE (std::isfinite (peak));

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    EXPECT_EQ (SavedData::stateBlobProblem (state), juce::String());
}

TEST (HostileParameterValue, ParametersKeepTheClassesHostsAndTheEditorRelyOn)
{
    // The guarded parameters are still JUCE's classes with the same settings.
    BrisvaneProcessor processor;
    EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (processor.apvts.getParameter ("bypass")), nullptr);

    for (const auto* id : { "input", "drive", "output" })
    {
        // JUCE's float parameter class keeps its setValue private, which is why the calls below go
        // through the base class.
        auto* p = dynamic_cast<juce::AudioParameterFloat*> (processor.apvts.getParameter (id));
        ASSERT_NE (p, nullptr) << id;

        // get() reads the same storage that the host's setValue writes.
        static_cast<juce::AudioProcessorParameter*> (p)->setValue (1.0f);
        EXPECT_EQ (p->get(), p->range.end) << id;
        // The parameter stands at the top of its range by now, so a NaN that reset it to the start
        // or to the default would show.
        static_cast<juce::AudioProcessorParameter*> (p)->setValue (nan);
        EXPECT_EQ (p->get(), p->range.end) << id;
    }

    auto* bypass = dynamic_cast<juce::AudioParameterBool*> (processor.apvts.getParameter ("bypass"));
    static_cast<juce::AudioProcessorParameter*> (bypass)->setValue (1.0f);
    EXPECT_TRUE (bypass->get());
    // Bypass is on at this point for a reason: a stored NaN would fail any threshold comparison
    // and read as off.
    static_cast<juce::AudioProcessorParameter*> (bypass)->setValue (nan);
    EXPECT_TRUE (bypass->get());
}
} // namespace

//==============================================================================
TEST (NewProcessor, StartsOnInitBypassWithBypassOff)
{
    BrisvaneProcessor processor;
    EXPECT_EQ (plainValue (processor, "input"), 0.0f);
    // Not the parameter's own default of 0.15: a new instance starts on the preset's values, and
    // the next test reaches the default by resetting drive.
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
    // Both calls speak in normalised values, so the default passes through without conversion.
    drive->setValueNotifyingHost (drive->getDefaultValue());
    EXPECT_FLOAT_EQ (plainValue (processor, "drive"), 0.15f);
}

TEST (NewProcessor, HasNoPeaksAndTheSignalPathOfANewChainState)
{
    SideBySide pair;
    // The peaks are read before the probe, which sends audio through the processor and would move
    // them.
    EXPECT_EQ (pair.processor.inputPeak.load(), 0.0f);
    EXPECT_EQ (pair.processor.outputPeak.load(), 0.0f);

    // A new ChainState: 44.1 kHz, identity filters, instant ramps (the engine's NewChainState
    // tests). The rate reaches the sound only through a preparation, which sets it; the rest
    // sounds, so the probe hears a processor that started from anything else.
    EXPECT_EQ (pair.probe(), "");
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
    // Program 5 lies beyond the only one there is, and the current program must still be 0.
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

    // An ASSERT, because the lines below dereference the first event, which an emptied buffer
    // would not have.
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

// A missing bus and a disabled bus are different layouts, so the two flags say whether a bus is
// added at all. Where a flag is false, the channel set beside it is ignored.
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

    // An empty channel set is the same as a disabled one. Adding it regardless would turn the case
    // without buses into the disabled case.
    if (c.withInputBus)
        layout.inputBuses.add (c.input);

    if (c.withOutputBus)
        layout.outputBuses.add (c.output);

    // The question alone changes no layout. The description goes into the message because these
    // cases have no name generator and are only numbered.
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

    // An ASSERT, because the refusal below says something only if the processor really is in mono
    // by then.
    ASSERT_TRUE (processor.setBusesLayout (mono));
    EXPECT_EQ (processor.getMainBusNumOutputChannels(), 1);

    juce::AudioProcessor::BusesLayout monoToStereo;
    monoToStereo.inputBuses.add (juce::AudioChannelSet::mono());
    monoToStereo.outputBuses.add (juce::AudioChannelSet::stereo());
    EXPECT_FALSE (processor.setBusesLayout (monoToStereo));
    // A refused layout must leave the previous one in force: still one output channel, not the two
    // that were asked for.
    EXPECT_EQ (processor.getMainBusNumOutputChannels(), 1);
}
