// The parameters and buses as a host sees them: through the raw edit controller (IDs, units,
// flags, normalised defaults) and through JUCE's hosting (names, ranges, texts, layouts), and
// where hostile values sent by a host leave each parameter.
#include "RawVst3Module.h"
#include "RawVst3Processing.h"
#include "TestEnvironment.h"
#include "hosting/HostedPlugin.h"
#include "state/UntrustedXml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

using namespace Steinberg;

namespace
{
// The raw controller tests and the JUCE hosting test share these rows. A row's position is also
// the parameter index in both, so reordering the parameters in the module means reordering the
// table.
struct ExpectedParameter
{
    const char* name;
    const char* id;
    const char* units;
    // In VST3, 0 means continuous and 1 a two-state switch; the hosting test expects isDiscrete()
    // for anything above 0.
    int32 stepCount;
    // Compared to within a few units in the last place, so Drive's row widens 0.15f (about
    // 0.150000006) because a plain 0.15 would not match. Output's default of 0 dB in -20 to 12 is
    // 20 / 32 = 0.625.
    double defaultNormalised;
    const char* minimumText; // the module's text at 0 and 1: the range ends
    const char* maximumText;
    const char* defaultText;
    const char* freshText; // a new instance starts on "Init (Bypass)", not on the defaults
    bool isBypass;
};

// Drive's default is 0.15 (what "reset to default" gives), but a new instance's drive is 0.
const ExpectedParameter expectedParameters[] = {
    { "Bypass", "bypass", "", 1, 0.0, "Off", "On", "Off", "Off", true },
    { "Input", "input", "dB", 0, 0.0, "0.0", "24.0", "0.0", "0.0", false },
    { "Drive", "drive", "", 0, (double) 0.15f, "0.000", "1.000", "0.150", "0.000", false },
    { "Output", "output", "dB", 0, 20.0 / 32.0, "-20.0", "12.0", "0.0", "0.0", false },
};

// A refused conversion comes back as a marker that matches no expected text, so the caller's
// comparison fails under its own SCOPED_TRACE with the parameter's name.
juce::String paramText (Vst::IEditController& controller, Vst::ParamID id, double normalised)
{
    Vst::String128 text{};

    if (controller.getParamStringByValue (id, normalised, text) != kResultOk)
        return "<none>";

    return RawVst3::fromUtf16 (text);
}

// Opens the module, creates one effect and hands its edit controller to the tests. Each step needs
// the one before it, so SetUp stops at the first failure and the test body does not run.
class RawController : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (module.isOpen()) << module.getError();
        factory = module.getFactory();
        ASSERT_NE (factory, nullptr);
        effect = std::make_unique<RawVst3::Effect> (*factory, RawVst3::processorClassId);
        ASSERT_TRUE (effect->isValid());
        controller = effect->getController();
        ASSERT_NE (controller, nullptr);
    }

    // Ends the effect while the factory and the module still exist. A derived fixture that holds
    // something built on the effect must drop that first and then call this.
    void TearDown() override { effect.reset(); }

    RawVst3::Module module{ TestEnvironment::builtBundle() };
    IPtr<IPluginFactory> factory;
    std::unique_ptr<RawVst3::Effect> effect;
    // A plain pointer that holds no reference: it is usable only until TearDown resets the effect.
    Vst::IEditController* controller = nullptr;
};
} // namespace

//==============================================================================
TEST_F (RawController, ListsBypassInputDriveOutputWithTheirIdsUnitsAndFlags)
{
    // Has to be fatal, because the loop uses the controller's count to index expectedParameters.
    ASSERT_EQ (controller->getParameterCount(), (int32) std::size (expectedParameters));

    for (int32 i = 0; i < controller->getParameterCount(); ++i)
    {
        const auto& expected = expectedParameters[i];
        SCOPED_TRACE (expected.name);

        Vst::ParameterInfo info{};
        ASSERT_EQ (controller->getParameterInfo (i, info), kResultOk);

        EXPECT_EQ (RawVst3::fromUtf16 (info.title), expected.name);
        // VST3 identifies parameters by number, here derived from the text id. Hosts store that
        // number in sessions and automation, so a changed text id would detach what users have
        // saved.
        EXPECT_EQ (info.id, RawVst3::paramIdOf (expected.id));
        EXPECT_EQ (RawVst3::fromUtf16 (info.units), expected.units);
        EXPECT_EQ (info.stepCount, expected.stepCount);
        EXPECT_DOUBLE_EQ (info.defaultNormalizedValue, expected.defaultNormalised);
        EXPECT_EQ ((info.flags & Vst::ParameterInfo::kIsBypass) != 0, expected.isBypass);
        EXPECT_NE (info.flags & Vst::ParameterInfo::kCanAutomate, 0);
        EXPECT_EQ (info.flags & Vst::ParameterInfo::kIsReadOnly, 0);
    }
}

TEST_F (RawController, ShowsRangesDefaultsAndTheFreshInstanceValues)
{
    for (const auto& expected : expectedParameters)
    {
        SCOPED_TRACE (expected.name);
        const auto id = RawVst3::paramIdOf (expected.id);

        // ParameterInfo has no fields for the plain minimum and maximum, so the range is read from
        // the texts at 0 and 1.
        EXPECT_EQ (paramText (*controller, id, 0.0), expected.minimumText);
        EXPECT_EQ (paramText (*controller, id, 1.0), expected.maximumText);
        EXPECT_EQ (paramText (*controller, id, expected.defaultNormalised), expected.defaultText);
        // Uses the current value instead of the declared default. Only Drive tells the two apart:
        // its default reads 0.150 while a new instance reads 0.000.
        EXPECT_EQ (paramText (*controller, id, controller->getParamNormalized (id)), expected.freshText);
    }
}

TEST_F (RawController, OffersOneProgramWithAnEmptyName)
{
    auto units = RawVst3::queryAs<Vst::IUnitInfo> (controller, Vst::IUnitInfo_iid);
    ASSERT_NE (units, nullptr);
    ASSERT_EQ (units->getProgramListCount(), 1);

    Vst::ProgramListInfo list{};
    ASSERT_EQ (units->getProgramListInfo (0, list), kResultOk);
    EXPECT_EQ (list.programCount, 1);

    Vst::String128 name{};
    ASSERT_EQ (units->getProgramName (list.id, 0, name), kResultOk);
    EXPECT_EQ (RawVst3::fromUtf16 (name), "");

    // With a single program the client exports no program-change parameter: the four are all.
    for (int32 i = 0; i < controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info{};
        ASSERT_EQ (controller->getParameterInfo (i, info), kResultOk);
        EXPECT_EQ (info.flags & Vst::ParameterInfo::kIsProgramChange, 0);
    }
}

//==============================================================================
TEST (HostedParameters, MatchWhatTheControllerDeclares)
{
    Hosting::HostedPlugin plugin (TestEnvironment::builtBundle());
    ASSERT_TRUE (plugin.isLoaded()) << plugin.getError();

    const auto& parameters = plugin.getInstance().getParameters();
    ASSERT_EQ (parameters.size(), (int) std::size (expectedParameters));

    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto& expected = expectedParameters[i];
        auto* p = parameters[i];
        SCOPED_TRACE (expected.name);

        // The length limit of 1024 is far above any expected text, so nothing is cut short before
        // the comparison.
        EXPECT_EQ (p->getName (1024), expected.name);
        EXPECT_EQ (p->getLabel(), expected.units);
        EXPECT_EQ (p->getText (0.0f, 1024), expected.minimumText);
        EXPECT_EQ (p->getText (1.0f, 1024), expected.maximumText);
        EXPECT_EQ (p->getText (p->getDefaultValue(), 1024), expected.defaultText);
        EXPECT_EQ (p->getText (p->getValue(), 1024), expected.freshText);
        EXPECT_EQ (p->isDiscrete(), expected.stepCount > 0);

        // JUCE's hosting exposes a VST3 parameter's numeric ID as a decimal string, not the
        // plug-in's own text id, so the expected value is converted the same way.
        if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
            EXPECT_EQ (withId->getParameterID(), juce::String (RawVst3::paramIdOf (expected.id)));
        else
            ADD_FAILURE() << "not a hosted parameter";
    }

    EXPECT_EQ (plugin.getInstance().getBypassParameter(), parameters[0]) << "the host's bypass is the Bypass parameter";
}

TEST (HostedParameters, TakeTypedValuesInTheirOwnUnits)
{
    Hosting::HostedPlugin plugin (TestEnvironment::builtBundle());
    ASSERT_TRUE (plugin.isLoaded()) << plugin.getError();

    plugin.setPlainValue ("Input", 6.0);
    plugin.setPlainValue ("Drive", 0.35);
    plugin.setPlainValue ("Output", -5.0);
    plugin.setPlainValue ("Bypass", 1.0);

    EXPECT_EQ (plugin.getValueText ("Input"), "6.0");
    EXPECT_EQ (plugin.getValueText ("Drive"), "0.350");
    EXPECT_EQ (plugin.getValueText ("Output"), "-5.0");
    EXPECT_EQ (plugin.getValueText ("Bypass"), "On");
    // The same settings seen as normalised values: 6 dB of 0 to 24 is 6 / 24 = 0.25, and -5 dB of
    // -20 to 12 is (-5 + 20) / 32 = 15 / 32. This shows that the value itself moved and not only
    // its text.
    EXPECT_FLOAT_EQ (plugin.findParameter ("Input")->getValue(), 0.25f);
    EXPECT_FLOAT_EQ (plugin.findParameter ("Output")->getValue(), 15.0f / 32.0f);
}

//==============================================================================
namespace
{
// The four rows are every mix of mono and stereo on the two sides; accepted is true just where
// both sides agree.
struct LayoutCase
{
    const char* name;
    bool inputStereo, outputStereo;
    bool accepted;
};

void PrintTo (const LayoutCase& c, std::ostream* os) { *os << c.name; }

const LayoutCase layoutCases[] = {
    { "StereoToStereo", true, true, true },
    { "MonoToMono", false, false, true },
    { "MonoToStereo", false, true, false },
    { "StereoToMono", true, false, false },
};

class BusLayouts : public ::testing::TestWithParam<LayoutCase>
{
};
} // namespace

TEST_P (BusLayouts, AreAcceptedOnlyWhenInputEqualsOutput)
{
    const auto& layout = GetParam();
    const auto setOf = [] (bool stereo)
    { return stereo ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::mono(); };

    // Through JUCE's hosting, as a JUCE-based DAW asks.
    {
        // Each route has its own scope, so this hosted instance is gone before the raw module is
        // opened below.
        Hosting::HostedPlugin plugin (TestEnvironment::builtBundle());
        ASSERT_TRUE (plugin.isLoaded()) << plugin.getError();

        juce::AudioProcessor::BusesLayout request;
        request.inputBuses.add (setOf (layout.inputStereo));
        request.outputBuses.add (setOf (layout.outputStereo));
        // This only asks whether the layout would be taken, while the raw call further down
        // requests the change itself. Both answers must agree with the table.
        EXPECT_EQ (plugin.getInstance().checkBusesLayoutSupported (request), layout.accepted);
    }

    // Through IAudioProcessor::setBusArrangements, as any VST3 host asks.
    {
        RawVst3::Module module (TestEnvironment::builtBundle());
        ASSERT_TRUE (module.isOpen()) << module.getError();
        auto factory = module.getFactory();
        // Declared after the module and the factory so that it is destroyed before them.
        RawVst3::Effect effect (*factory, RawVst3::processorClassId);
        ASSERT_NE (effect.getProcessor(), nullptr);

        Vst::SpeakerArrangement in = layout.inputStereo ? Vst::SpeakerArr::kStereo : Vst::SpeakerArr::kMono;
        Vst::SpeakerArrangement out = layout.outputStereo ? Vst::SpeakerArr::kStereo : Vst::SpeakerArr::kMono;
        // Comparing the bool with the table lets one line serve both outcomes: a refused layout
        // may return any code other than kResultTrue.
        EXPECT_EQ (effect.getProcessor()->setBusArrangements (&in, 1, &out, 1) == kResultTrue, layout.accepted);
    }
}

INSTANTIATE_TEST_SUITE_P (FourLayouts, BusLayouts, ::testing::ValuesIn (layoutCases), [] (const auto& testCase)
                          { return std::string (testCase.param.name); });

TEST (ModuleBuses, AreOneStereoInputAndOutputAndNoMidi)
{
    RawVst3::Module module (TestEnvironment::builtBundle());
    ASSERT_TRUE (module.isOpen()) << module.getError();
    auto factory = module.getFactory();
    RawVst3::Effect effect (*factory, RawVst3::processorClassId);
    ASSERT_TRUE (effect.isValid());
    auto* component = effect.getComponent();

    EXPECT_EQ (component->getBusCount (Vst::kEvent, Vst::kInput), 0) << "no MIDI input";
    EXPECT_EQ (component->getBusCount (Vst::kEvent, Vst::kOutput), 0) << "no MIDI output";
    ASSERT_EQ (component->getBusCount (Vst::kAudio, Vst::kInput), 1);
    ASSERT_EQ (component->getBusCount (Vst::kAudio, Vst::kOutput), 1);

    for (const auto& [direction, name] : { std::pair<Vst::BusDirection, const char*>{ Vst::kInput, "Input" }, { Vst::kOutput, "Output" } })
    {
        Vst::BusInfo info{};
        ASSERT_EQ (component->getBusInfo (Vst::kAudio, direction, 0, info), kResultOk);
        EXPECT_EQ (RawVst3::fromUtf16 (info.name), name);
        EXPECT_EQ (info.channelCount, 2);
        EXPECT_EQ (info.busType, Vst::kMain);
        // Default-active buses are the ones a host is told to switch on from the start, so a plain
        // insert has sound without further set-up.
        EXPECT_NE (info.flags & Vst::BusInfo::kDefaultActive, 0u);
    }

    Hosting::HostedPlugin plugin (TestEnvironment::builtBundle());
    ASSERT_TRUE (plugin.isLoaded()) << plugin.getError();
    EXPECT_FALSE (plugin.getInstance().acceptsMidi());
    EXPECT_FALSE (plugin.getInstance().producesMidi());
    // A tail of zero tells the host that it may stop processing as soon as the input ends.
    EXPECT_EQ (plugin.getInstance().getTailLengthSeconds(), 0.0);
}

//==============================================================================
// Hostile normalised values sent to the module the two ways a VST3 host sends them:
// IEditController::setParamNormalized and a parameter change in IAudioProcessor::process. Each
// parameter ends finite and inside its range, the audio stays finite and the state the host
// saves holds numbers only.
namespace
{
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// The range in plain units, used to check the saved numbers and to turn a normalised value n into
// start + n * (end - start).
struct ParameterRange
{
    const char* id;
    double start, end;
};

const ParameterRange ranges[] = { { "bypass", 0, 1 }, { "input", 0, 24 }, { "drive", 0, 1 }, { "output", -20, 12 } };

struct HostileValue
{
    const char* name;
    double normalised;
    double expected; // normalised value afterwards; NaN: the value it had
};

// Finite values and infinities outside 0 to 1 end at the nearer limit. A NaN is neither below 0
// nor above 1, so comparing it with the limits does not catch it, and the parameter must keep its
// earlier value. The sign changes only a NaN's bits and its printed form.
const HostileValue hostileValues[] = {
    { "BelowZero", -0.5, 0.0 },
    { "FarBelowZero", -1.0e300, 0.0 },
    { "AboveOne", 1.5, 1.0 },
    { "FarAboveOne", 1.0e300, 1.0 },
    { "PlusInfinity", inf, 1.0 },
    { "MinusInfinity", -inf, 0.0 },
    { "NaN", nan, nan },
    { "NegativeNaN", -nan, nan },
};

// The controller route reaches the processor indirectly, through the edit controller; the process
// route puts the value straight into the block's parameter changes.
enum class Route
{
    controller,
    process
};

struct HostileCase
{
    Route route;
    ParameterRange parameter;
    HostileValue value;
};

// Builds the full product: 2 routes, 4 parameters and 8 values give 64 cases. A new row in either
// table is picked up without further changes, but its name must suit a googletest name.
std::vector<HostileCase> allCases()
{
    std::vector<HostileCase> cases;

    for (auto route : { Route::controller, Route::process })
        for (const auto& p : ranges)
            for (const auto& v : hostileValues)
                cases.push_back ({ route, p, v });

    return cases;
}

/** The plain values in the plug-in's own state blob inside the component state, by id. */
std::map<juce::String, juce::String> stateValues (RawVst3::Effect& effect)
{
    // Stays empty when there is no state, no blob or no readable XML. The caller's check for four
    // entries turns each of those into a failure, so none needs reporting here.
    std::map<juce::String, juce::String> values;
    const auto state = effect.getState();

    if (! state.has_value())
        return values;

    const auto blob = RawVst3::findStateBlob (*state);

    if (! blob.has_value())
        return values;

    if (const auto xml = juce::parseXML (blob->xmlText))
        for (const auto* child : xml->getChildIterator())
            values[child->getStringAttribute ("id")] = child->getStringAttribute ("value");

    return values;
}

class HostileValueThroughTheModule : public RawController, public ::testing::WithParamInterface<HostileCase>
{
protected:
    void SetUp() override
    {
        RawController::SetUp();

        // A failed assertion in the base SetUp returns only from that function. Without this check
        // the code below would go on to dereference an effect that may not exist.
        if (HasFatalFailure())
            return;

        processing = std::make_unique<RawVst3::Processing> (*effect, 48000.0, 512, 2);
        // start() reports problems as text, and an empty string means success; comparing it this
        // way prints the reason on failure.
        ASSERT_EQ (processing->start(), juce::String());
        processing->setPlaying (false); // so that the controller's changes reach the processor
    }

    void TearDown() override
    {
        // Processing was built on the effect, so it has to go before the base class resets the
        // effect.
        processing.reset();
        RawController::TearDown();
    }

    /** Processes a few blocks of a sine; false when any output sample is not finite or above 1. */
    bool processIsFinite (RawVst3::ParameterChanges* changes)
    {
        for (int block = 0; block < 8; ++block)
        {
            // The input is written again for every block, and the phase runs on through block *
            // 512 + i, so the sine has no jump at block borders that could colour the result. At
            // 48 kHz, 0.05 radians per frame is about 382 Hz.
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    processing->input (ch)[i] = 0.8f * (float) std::sin (0.05 * (block * 512 + i));

            // The changes go in with the first block only. The seven blocks after it show whether
            // the value, once taken, still upsets the audio later on.
            if (processing->process (512, block == 0 ? changes : nullptr) != kResultTrue)
                return false;

            // The finite check cannot be folded into the level check, because a NaN compared with
            // 1.0 gives false and would pass. The ceiling also applies to the cases that end at 24
            // dB of input or 12 dB of output.
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    if (! std::isfinite (processing->output (ch)[i]) || std::abs (processing->output (ch)[i]) > 1.0f)
                        return false;
        }

        return true;
    }

    std::unique_ptr<RawVst3::Processing> processing;
};

TEST_P (HostileValueThroughTheModule, EndsFiniteInsideTheRangeWithFiniteAudioAndState)
{
    const auto& c = GetParam();
    const auto id = RawVst3::paramIdOf (c.parameter.id);
    // A value that is not on a limit, so that keeping it differs from being limited to 0 or 1.
    // Bypass has only two states and could not hold 0.25; 0 also keeps the effect in the signal
    // path.
    const double quarter = juce::String (c.parameter.id) == "bypass" ? 0.0 : 0.25;
    RawVst3::ParameterChanges changes;

    // A sane value first, through the same route, so that "keeps its value" has a meaning.
    if (c.route == Route::controller)
    {
        controller->setParamNormalized (id, quarter);
        // Blocks have to run between the two settings, so that the processor has taken the first
        // value before the hostile one arrives.
        ASSERT_TRUE (processIsFinite (nullptr));
        controller->setParamNormalized (id, c.value.normalised);
        EXPECT_TRUE (processIsFinite (nullptr));
    }
    else
    {
        changes.add (id, 0, quarter);
        ASSERT_TRUE (processIsFinite (&changes));
        // Without this the second run would send the quarter value again along with the hostile
        // one, both at frame 0.
        changes.clear();
        changes.add (id, 0, c.value.normalised);
        EXPECT_TRUE (processIsFinite (&changes));
    }

    const auto values = stateValues (*effect);
    // Exactly four entries, one for each parameter; an unreadable state gives an empty map and
    // stops the test here.
    ASSERT_EQ (values.size(), 4u);

    // Every parameter is checked, not only the one under attack, so a hostile value that spills
    // over into another one is noticed as well.
    for (const auto& p : ranges)
    {
        const auto text = values.at (p.id);
        // getDoubleValue() would turn text that is not a number into 0, which lies inside all four
        // ranges and would pass. An empty optional keeps that case apart.
        const auto number = UntrustedXml::readNumber (text);
        ASSERT_TRUE (number.has_value() && std::isfinite (*number)) << p.id << " saved as '" << text << "'";
        EXPECT_GE (*number, p.start) << p.id;
        EXPECT_LE (*number, p.end) << p.id;
    }

    // For Output, a NaN keeps 0.25 and so gives -20 + 0.25 * 32 = -12 dB, while 1.5 is limited to
    // 1 and gives 12 dB. The tolerance leaves room for float rounding on the way to the saved
    // text.
    const double expectedNormalised = std::isnan (c.value.expected) ? quarter : c.value.expected;
    const double expectedPlain = c.parameter.start + expectedNormalised * (c.parameter.end - c.parameter.start);
    EXPECT_NEAR (*UntrustedXml::readNumber (values.at (c.parameter.id)), expectedPlain, 1.0e-4);
}

INSTANTIATE_TEST_SUITE_P (Host,
                          HostileValueThroughTheModule,
                          ::testing::ValuesIn (allCases()),
                          [] (const ::testing::TestParamInfo<HostileCase>& i)
                          {
                              // Gives names such as SetParamNormalized_input_AboveOne. googletest
                              // needs them unique and made of letters, digits and underscores,
                              // which holds as long as the ids and value names do.
                              return std::string (i.param.route == Route::controller ? "SetParamNormalized_" : "ProcessChange_") + i.param.parameter.id + "_" + i.param.value.name;
                          });
} // namespace
