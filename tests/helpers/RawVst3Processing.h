// The audio side of a VST3 host, on the raw interfaces: bus arrangements, setupProcessing,
// setActive and setProcessing, then IAudioProcessor::process with the host's own buffers and
// parameter changes. Nothing here allocates once it is set up, so it can run where allocations
// are counted.
#pragma once

#include "RawVst3Module.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wzero-as-null-pointer-constant", "-Wsign-conversion", "-Wextra-semi", "-Wnon-virtual-dtor", "-Wunused-parameter")
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <vector>

namespace RawVst3
{
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor")

/** One parameter's points for one block, in a fixed number of slots. */
class ParamValueQueue final : public Steinberg::Vst::IParamValueQueue
{
public:
    static constexpr int capacity = 16;

    void reset (Steinberg::Vst::ParamID newId) noexcept;

    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    Steinberg::int32 PLUGIN_API getPointCount() override { return count; }
    Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& sampleOffset, Steinberg::Vst::ParamValue& value) override;
    Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value, Steinberg::int32& index) override;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; } // owned by ParameterChanges

private:
    Steinberg::Vst::ParamID id = 0;
    Steinberg::int32 count = 0;
    Steinberg::int32 offsets[capacity]{};
    Steinberg::Vst::ParamValue values[capacity]{};
};

/** The parameter changes of one block, as a host hands them to process. */
class ParameterChanges final : public Steinberg::Vst::IParameterChanges
{
public:
    static constexpr int capacity = 8;

    void clear() noexcept { count = 0; }

    /** Adds a point for the parameter, starting its queue if it has none yet. */
    void add (Steinberg::Vst::ParamID id, Steinberg::int32 sampleOffset, double value) noexcept;

    Steinberg::int32 PLUGIN_API getParameterCount() override { return count; }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID& id, Steinberg::int32& index) override;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; } // owned by the test

private:
    ParamValueQueue queues[capacity];
    Steinberg::int32 count = 0;
};

JUCE_END_IGNORE_WARNINGS_GCC_LIKE

//==============================================================================
/** Drives one Effect's audio processor the way a host does, with separate input and output
    buffers of its own. */
class Processing
{
public:
    Processing (Effect&, double sampleRate, int maxBlockSize, int numChannels);
    ~Processing();

    /** setBusArrangements, setupProcessing, setActive (true), setProcessing (true). Empty on
        success, otherwise the step that failed. */
    juce::String start();

    /** setProcessing (false), setActive (false). */
    void stop();

    float* input (int channel) noexcept { return inputs[(size_t) channel]; }
    const float* output (int channel) const noexcept { return outputs[(size_t) channel]; }

    /** Whether the process context says the transport is playing (it does at first). While it
        does, JUCE's controller leaves parameter changes from setParamNormalized to process. */
    void setPlaying (bool) noexcept;

    /** One process call of numSamples (at most maxBlockSize) with these incoming changes and a
        list for the outgoing ones (either may be null). */
    Steinberg::tresult process (int numSamples, ParameterChanges* changes, ParameterChanges* outgoing = nullptr) noexcept;

private:
    Effect& effect;
    const double sampleRate;
    const int maxBlockSize, numChannels;
    std::vector<std::vector<float>> inputStorage, outputStorage;
    std::vector<float*> inputs, outputs;
    Steinberg::Vst::AudioBusBuffers inputBus, outputBus;
    Steinberg::Vst::ProcessContext context{};
    bool started = false;
};
} // namespace RawVst3
