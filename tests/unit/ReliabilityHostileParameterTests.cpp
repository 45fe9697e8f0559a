// Whatever normalised value a host sends (below 0, above 1, NaN, infinities), each parameter
// holds a finite value inside its range, the audio stays finite and the saved state holds
// numbers only. The same through the editor's knobs.
#include "ReliabilitySupport.h"
#include "editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float keep = -12345.0f; // "the parameter keeps the value it had"

struct HostileValue
{
    const char* name;
    float normalised;
    float expected; // the normalised value the parameter then holds
};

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

            if (! std::isfinite (x))
                return nan;

            peak = std::max (peak, std::abs (x));
        }

    return peak;
}

class HostileParameterValue : public ::testing::TestWithParam<HostileCase>
{
protected:
    void SetUp() override
    {
        parameter = processor.apvts.getParameter (GetParam().id);
        ASSERT_NE (parameter, nullptr);

        // Bypass off, the parameter under test a quarter of the way up its range (bypass: off).
        processor.apvts.getParameter ("bypass")->setValueNotifyingHost (0.0f);
        parameter->setValueNotifyingHost (juce::String (GetParam().id) == "bypass" ? 0.0f : 0.25f);
        before = parameter->getValue();
        processor.prepareToPlay (48000.0, 2048);
    }

    /** The parameter's normalised and plain values, the audio and the state after the change. */
    void expectSafeOutcome()
    {
        const auto& c = GetParam();
        const float value = parameter->getValue();
        const float plain = processor.apvts.getRawParameterValue (c.id)->load();
        const auto& range = parameter->getNormalisableRange();

        EXPECT_TRUE (std::isfinite (value)) << "normalised value " << value;
        EXPECT_EQ (value, c.value.expected == keep ? before : c.value.expected);
        EXPECT_TRUE (std::isfinite (plain)) << "plain value " << plain;
        EXPECT_GE (plain, range.start);
        EXPECT_LE (plain, range.end);

        const float peak = processSine (processor);
        EXPECT_TRUE (std::isfinite (peak));
        EXPECT_LE (peak, 1.0f);

        juce::MemoryBlock state;
        processor.getStateInformation (state);
        EXPECT_EQ (Reliability::stateBlobProblem (state), juce::String());
    }

    BrisvaneProcessor processor;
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
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    const auto controls = Reliability::findControls (*editor);
    ASSERT_TRUE (controls.isComplete());

    for (auto* knob : { controls.input, controls.drive, controls.output })
    {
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
    EXPECT_EQ (Reliability::stateBlobProblem (state), juce::String());
}

TEST (HostileParameterValue, ParametersKeepTheClassesHostsAndTheEditorRelyOn)
{
    // The guarded parameters are still JUCE's classes with the same settings.
    BrisvaneProcessor processor;
    EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (processor.apvts.getParameter ("bypass")), nullptr);

    for (const auto* id : { "input", "drive", "output" })
    {
        auto* p = dynamic_cast<juce::AudioParameterFloat*> (processor.apvts.getParameter (id));
        ASSERT_NE (p, nullptr) << id;

        // get() reads the same storage that the host's setValue writes.
        static_cast<juce::AudioProcessorParameter*> (p)->setValue (1.0f);
        EXPECT_EQ (p->get(), p->range.end) << id;
        static_cast<juce::AudioProcessorParameter*> (p)->setValue (nan);
        EXPECT_EQ (p->get(), p->range.end) << id;
    }

    auto* bypass = dynamic_cast<juce::AudioParameterBool*> (processor.apvts.getParameter ("bypass"));
    static_cast<juce::AudioProcessorParameter*> (bypass)->setValue (1.0f);
    EXPECT_TRUE (bypass->get());
    static_cast<juce::AudioProcessorParameter*> (bypass)->setValue (nan);
    EXPECT_TRUE (bypass->get());
}
} // namespace
