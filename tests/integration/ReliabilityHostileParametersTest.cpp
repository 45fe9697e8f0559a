// Hostile normalised values sent to the built module the two ways a VST3 host sends them:
// IEditController::setParamNormalized and a parameter change in IAudioProcessor::process. Each
// parameter ends finite and inside its range, the audio stays finite and the state the host
// saves holds numbers only.
#include "RawVst3Module.h"
#include "ReliabilitySupport.h"
#include "ReliabilityVst3Processing.h"
#include "TestEnvironment.h"
#include "state/UntrustedXml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace Steinberg;

const RawVst3::ClassId processorClassId{ 0xAB, 0xCD, 0xEF, 0x01, 0x91, 0x82, 0xFA, 0xEB, 0x54, 0x4F, 0x56, 0x52, 0x42, 0x72, 0x73, 0x76 };

// A NaN never compares equal, not even to itself, so code that meets this value must test it with
// std::isnan.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

struct Parameter
{
    const char* id;
    // Plain range, with the normalised 0 to 1 mapped linearly onto it. Both ends are allowed
    // values.
    double start, end;
};

// The ids double as keys into the saved state and as parts of the test names. The test expects
// exactly this many entries in the state, so a new row also needs the count there changed.
const Parameter parameters[] = { { "bypass", 0, 1 }, { "input", 0, 24 }, { "drive", 0, 1 }, { "output", -20, 12 } };

struct HostileValue
{
    const char* name;
    double normalised;
    double expected; // normalised value afterwards; NaN: the value it had
};

// Numbers beyond either end, infinities included, must land on the nearer end, while both NaN
// signs must leave the parameter where it was. For "output", 1.5 becomes 1.0 and so plain 12.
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

enum class Route
{
    controller,
    process
};

struct HostileCase
{
    Route route;
    Parameter parameter;
    HostileValue value;
};

// Builds the full cross product: 2 routes, 4 parameters and 8 values give 64 cases.
std::vector<HostileCase> allCases()
{
    std::vector<HostileCase> cases;

    for (auto route : { Route::controller, Route::process })
        for (const auto& p : parameters)
            for (const auto& v : hostileValues)
                cases.push_back ({ route, p, v });

    return cases;
}

/** The plain values in the plug-in's own state blob inside the component state, by id. */
std::map<juce::String, juce::String> stateValues (RawVst3::Effect& effect)
{
    std::map<juce::String, juce::String> values;
    // A missing state, a missing blob or XML that does not parse all give an empty map, which the
    // caller's size check turns into a failure.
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

class HostileValueThroughTheModule : public ::testing::TestWithParam<HostileCase>
{
protected:
    void SetUp() override
    {
        // A failed assertion here makes GoogleTest skip the test body but still run TearDown, so
        // the body may rely on every pointer being set.
        ASSERT_TRUE (module.isOpen()) << module.getError();
        factory = module.getFactory();
        ASSERT_NE (factory, nullptr);
        effect = std::make_unique<RawVst3::Effect> (*factory, processorClassId);
        ASSERT_TRUE (effect->isValid());
        controller = effect->getController();
        ASSERT_NE (controller, nullptr);

        processing = std::make_unique<Reliability::RawProcessing> (*effect, 48000.0, 512, 2);
        ASSERT_EQ (processing->start(), juce::String());
        processing->setPlaying (false); // so that the controller's changes reach the processor
    }

    void TearDown() override
    {
        // The processing object was built on a reference to the effect, so it has to go first.
        processing.reset();
        effect.reset();
    }

    /** Processes a few blocks of a sine; false when any output sample is not finite or above 1. */
    bool processIsFinite (Reliability::ParameterChanges* changes)
    {
        // Eight blocks of 512 make 4096 samples per channel, about 85 ms at 48 kHz, so a bad value
        // that only shows up after the first block is caught too.
        for (int block = 0; block < 8; ++block)
        {
            // The phase runs on across blocks: block 1 starts at 0.05 * 512 = 25.6 radians, so no
            // jump at a block edge disturbs the output.
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    processing->input (ch)[i] = 0.8f * (float) std::sin (0.05 * (block * 512 + i));

            // The change is delivered once, with the first block, and the other seven run on
            // whatever value it left behind.
            if (processing->process (512, block == 0 ? changes : nullptr) != kResultTrue)
                return false;

            // The finite test is needed beside the limit, because a comparison with NaN is false
            // and would let it through.
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    if (! std::isfinite (processing->output (ch)[i]) || std::abs (processing->output (ch)[i]) > 1.0f)
                        return false;
        }

        return true;
    }

    // Declared first so that it is destroyed last: the module's code must stay loaded until the
    // factory and the effect are released.
    RawVst3::Module module{ TestEnvironment::builtBundle() };
    IPtr<IPluginFactory> factory;
    std::unique_ptr<RawVst3::Effect> effect;
    Vst::IEditController* controller = nullptr;
    std::unique_ptr<Reliability::RawProcessing> processing;
};

TEST_P (HostileValueThroughTheModule, EndsFiniteInsideTheRangeWithFiniteAudioAndState)
{
    const auto& c = GetParam();
    const auto id = Reliability::vst3ParamIdOf (c.parameter.id);
    // Bypass is a switch and could not keep 0.25, so it starts at 0. For "output" a quarter is -20
    // + 0.25 * 32 = -12.
    const double quarter = juce::String (c.parameter.id) == "bypass" ? 0.0 : 0.25;
    Reliability::ParameterChanges changes;

    // A sane value first, through the same route, so that "keeps its value" has a meaning.
    if (c.route == Route::controller)
    {
        controller->setParamNormalized (id, quarter);
        ASSERT_TRUE (processIsFinite (nullptr));
        controller->setParamNormalized (id, c.value.normalised);
        EXPECT_TRUE (processIsFinite (nullptr));
    }
    else
    {
        changes.add (id, 0, quarter);
        ASSERT_TRUE (processIsFinite (&changes));
        // Without this the quarter would be sent again at the same sample offset as the hostile
        // value.
        changes.clear();
        changes.add (id, 0, c.value.normalised);
        EXPECT_TRUE (processIsFinite (&changes));
    }

    const auto values = stateValues (*effect);
    ASSERT_EQ (values.size(), 4u);

    // All parameters are checked, not just the one under attack, so damage spilling over to a
    // neighbour is seen as well.
    for (const auto& p : parameters)
    {
        const auto text = values.at (p.id);
        const auto number = UntrustedXml::readNumber (text);
        ASSERT_TRUE (number.has_value() && std::isfinite (*number)) << p.id << " saved as '" << text << "'";
        EXPECT_GE (*number, p.start) << p.id;
        EXPECT_LE (*number, p.end) << p.id;
    }

    const double expectedNormalised = std::isnan (c.value.expected) ? quarter : c.value.expected;
    // With "output", AboveOne gives -20 + 1 * 32 = 12 and NaN falls back to the quarter, -12.
    const double expectedPlain = c.parameter.start + expectedNormalised * (c.parameter.end - c.parameter.start);
    EXPECT_NEAR (*UntrustedXml::readNumber (values.at (c.parameter.id)), expectedPlain, 1.0e-4);
}

INSTANTIATE_TEST_SUITE_P (Host,
                          HostileValueThroughTheModule,
                          ::testing::ValuesIn (allCases()),
                          [] (const ::testing::TestParamInfo<HostileCase>& i)
                          {
                              // Gives names such as SetParamNormalized_output_NaN. GoogleTest
                              // wants them unique and made of letters, digits and underscores,
                              // which binds the ids and value names in the tables.
                              return std::string (i.param.route == Route::controller ? "SetParamNormalized_" : "ProcessChange_") + i.param.parameter.id + "_" + i.param.value.name;
                          });
} // namespace
