// Audio through the built module, hosted by JUCE's VST3 hosting, against the same processor run
// in-process: both run the same shared code, so every sample must be bit-identical, whatever
// the settings, the layout and the block size.
#include "ProcessInBlocks.h"
#include "TestEnvironment.h"
#include "hosting/HostedPlugin.h"
#include "plugin/PluginProcessor.h"
#include "presets/PresetManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>

namespace
{
constexpr double sampleRate = 48000.0;

struct Values
{
    std::optional<double> bypass, input, drive, output;
};

struct AudioCase
{
    const char* name;
    int factoryRow; // 0-based row applied first, or -1
    Values values;  // then these, in plain units
    int blockSize;
    bool mono;
    Values changeAtHalf; // automation between two blocks halfway through
};

void PrintTo (const AudioCase& c, std::ostream* os) { *os << c.name; }

const AudioCase audioCases[] = {
    { "FreshInstance", -1, {}, 512, false, {} },
    { "ConsoleWarm", 3, {}, 256, false, {} },
    { "FxDestroy", 46, {}, 100, false, {} },
    { "EveryMaximum", -1, { 0.0, 24.0, 1.0, 12.0 }, 64, false, {} },
    { "EveryMinimum", -1, { 0.0, 0.0, 0.0, -20.0 }, 1024, false, {} },
    { "Bypassed", -1, { 1.0, 12.0, 0.5, 6.0 }, 512, false, {} },
    { "MonoLayout", -1, { 0.0, 6.0, 0.35, -5.0 }, 480, true, {} },
    { "OddBlockSize", 4, {}, 37, false, {} },
    { "SingleSampleBlocks", 7, {}, 1, false, {} },
    { "AutomationHalfway", 3, {}, 500, false, { 0.0, 18.0, 0.8, -10.0 } },
    { "BypassSwitchedHalfway", 5, {}, 512, false, { 1.0, {}, {}, {} } },
};

/** A second and a half of a loud bass tone, a sweep and noise, peaking above full scale so
    that the input limiter and the saturator have work to do. Fixed seed: the same every run. */
juce::AudioBuffer<float> makeTestSignal (int channels)
{
    const int frames = (int) (1.5 * sampleRate);
    juce::AudioBuffer<float> audio (channels, frames);
    juce::Random random (0x5eed);

    for (int i = 0; i < frames; ++i)
    {
        const double t = i / sampleRate;
        const double swell = 0.3 + 0.9 * std::sin (juce::MathConstants<double>::pi * t / 1.5);
        const double bass = std::sin (juce::MathConstants<double>::twoPi * 55.0 * t);
        const double sweep = std::sin (juce::MathConstants<double>::twoPi * (200.0 + 3000.0 * t) * t);
        const double noise = random.nextFloat() * 2.0 - 1.0;

        audio.setSample (0, i, (float) (swell * (0.7 * bass + 0.2 * sweep) + 0.05 * noise));

        if (channels > 1)
            audio.setSample (1, i, (float) (swell * (0.5 * bass - 0.4 * sweep) + 0.05 * noise));
    }

    return audio;
}

void applyInProcess (BrisvaneProcessor& processor, const Values& values)
{
    const std::pair<const char*, std::optional<double>> items[] = {
        { "bypass", values.bypass },
        { "input", values.input },
        { "drive", values.drive },
        { "output", values.output }
    };

    for (const auto& [id, value] : items)
    {
        if (! value.has_value())
            continue;

        auto* parameter = processor.apvts.getParameter (id);
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) *value));
        parameter->endChangeGesture();
    }
}

void applyHosted (Hosting::HostedPlugin& plugin, const Values& values)
{
    const std::pair<const char*, std::optional<double>> items[] = {
        { "Bypass", values.bypass },
        { "Input", values.input },
        { "Drive", values.drive },
        { "Output", values.output }
    };

    for (const auto& [name, value] : items)
        if (value.has_value())
            plugin.setPlainValue (name, *value);
}

Values factoryValues (int row)
{
    const auto& preset = PresetManager::factory()[(size_t) row];
    return { std::nullopt, (double) preset.inputDb, (double) preset.drive, (double) preset.outputDb };
}

bool hasChange (const Values& v) { return v.bypass || v.input || v.drive || v.output; }

/** Renders the first half, applies the change, renders the rest; the split falls on a block
    boundary so both hosts see the change before the same block. */
template <typename ApplyChange>
void renderWithChange (juce::AudioProcessor& processor, juce::AudioBuffer<float>& audio, int blockSize, bool change, ApplyChange&& apply)
{
    if (! change)
    {
        processInBlocks (processor, audio, blockSize);
        return;
    }

    const int split = ((audio.getNumSamples() / 2) / blockSize) * blockSize;
    juce::AudioBuffer<float> first (audio.getArrayOfWritePointers(), audio.getNumChannels(), 0, split);
    juce::AudioBuffer<float> second (audio.getArrayOfWritePointers(), audio.getNumChannels(), split, audio.getNumSamples() - split);

    processInBlocks (processor, first, blockSize);
    apply();
    processInBlocks (processor, second, blockSize);
}

/** The first sample whose bits differ, or -1. */
std::pair<int, int> firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (std::memcmp (a.getReadPointer (c) + i, b.getReadPointer (c) + i, sizeof (float)) != 0)
                return { c, i };

    return { -1, -1 };
}

class AudioThroughModule : public ::testing::TestWithParam<AudioCase>
{
};
} // namespace

TEST_P (AudioThroughModule, IsBitIdenticalToTheProcessorInProcess)
{
    const auto& test = GetParam();
    const auto layout = test.mono ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    const auto input = makeTestSignal (layout.size());

    // In-process: the shared code's processor, set up as the host will set up the module.
    BrisvaneProcessor reference;
    ASSERT_TRUE (reference.setBusesLayout ({ { layout }, { layout } }));

    if (test.factoryRow >= 0)
        reference.presetManager.applyFactoryPreset (test.factoryRow);

    applyInProcess (reference, test.values);
    reference.prepareToPlay (sampleRate, test.blockSize);

    auto expected = input;
    renderWithChange (reference, expected, test.blockSize, hasChange (test.changeAtHalf), [&]
                      { applyInProcess (reference, test.changeAtHalf); });

    // Through the module: the factory row and the values set through the hosted parameters.
    Hosting::HostedPlugin plugin (TestEnvironment::builtBundle());
    ASSERT_TRUE (plugin.isLoaded()) << plugin.getError();
    ASSERT_TRUE (plugin.setLayout (layout, layout));

    if (test.factoryRow >= 0)
        applyHosted (plugin, factoryValues (test.factoryRow));

    applyHosted (plugin, test.values);
    plugin.getInstance().prepareToPlay (sampleRate, test.blockSize);

    auto actual = input;
    renderWithChange (plugin.getInstance(), actual, test.blockSize, hasChange (test.changeAtHalf), [&]
                      { applyHosted (plugin, test.changeAtHalf); });
    plugin.getInstance().releaseResources();

    ASSERT_EQ (actual.getNumChannels(), expected.getNumChannels());
    const auto [channel, index] = firstDifference (actual, expected);
    EXPECT_EQ (index, -1) << "first difference at channel " << channel << ", sample " << index << ": module "
                          << actual.getSample (juce::jmax (0, channel), juce::jmax (0, index)) << ", in-process "
                          << expected.getSample (juce::jmax (0, channel), juce::jmax (0, index));

    // Two silent or untouched outputs would agree trivially: make sure there is signal, and that
    // the processing did something unless the case is bypassed from the start.
    EXPECT_GT (actual.getRMSLevel (0, 0, actual.getNumSamples()), 0.01f);

    const bool bypassedThroughout = test.values.bypass.value_or (0.0) >= 0.5;
    const auto [inChannel, inIndex] = firstDifference (actual, input);

    if (bypassedThroughout)
        EXPECT_EQ (inIndex, -1) << "a bypassed block leaves the audio untouched";
    else
        EXPECT_NE (inIndex, -1) << "the module left the audio untouched";
}

INSTANTIATE_TEST_SUITE_P (SettingsAndBlockSizes,
                          AudioThroughModule,
                          ::testing::ValuesIn (audioCases),
                          [] (const auto& testCase)
                          { return std::string (testCase.param.name); });
