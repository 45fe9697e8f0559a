/*
 * Feeds a VST3 audio processor blocks of sound and automation from fixed buffers. A test fills
 * ParameterChanges, which finds or opens one ParamValueQueue per parameter and appends points to
 * it, then passes it to Processing::process along with the input samples. Processing owns the
 * sample storage, the bus descriptions and the transport context, and borrows the Effect, which
 * must outlive it because the destructor still calls stop. start has to succeed before process,
 * which uses the processor pointer without checking it.
 */
#include "RawVst3Processing.h"

namespace RawVst3
{
using namespace Steinberg;

//==============================================================================
void ParamValueQueue::reset (Vst::ParamID newId) noexcept
{
    id = newId;
    // Old offsets and values stay in the arrays; the zero count alone makes them unreachable
    // through getPoint.
    count = 0;
}

tresult PLUGIN_API ParamValueQueue::getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value)
{
    if (index < 0 || index >= count)
        return kResultFalse;

    sampleOffset = offsets[index];
    value = values[index];
    return kResultTrue;
}

tresult PLUGIN_API ParamValueQueue::addPoint (int32 sampleOffset, Vst::ParamValue value, int32& index)
{
    // The seventeenth point is refused and index is left untouched.
    if (count >= capacity)
        return kResultFalse;

    index = count++;
    offsets[index] = sampleOffset;
    values[index] = value;
    return kResultTrue;
}

tresult PLUGIN_API ParamValueQueue::queryInterface (const TUID queryIid, void** obj)
{
    if (FUnknownPrivate::iidEqual (queryIid, FUnknown_iid) || FUnknownPrivate::iidEqual (queryIid, Vst::IParamValueQueue_iid))
    {
        *obj = static_cast<Vst::IParamValueQueue*> (this);
        // No reference is added, since addRef and release are constant here and lifetime belongs
        // to the enclosing object.
        return kResultOk;
    }

    *obj = nullptr;
    return kNoInterface;
}

//==============================================================================
void ParameterChanges::add (Vst::ParamID id, int32 sampleOffset, double value) noexcept
{
    int32 index = 0;

    // index first receives the queue's slot, then addPoint overwrites it with the point's slot. A
    // ninth distinct parameter gets a null queue, so its change is dropped silently, as is a point
    // for a full queue.
    if (auto* queue = addParameterData (id, index))
        queue->addPoint (sampleOffset, value, index);
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData (int32 index)
{
    return index >= 0 && index < count ? &queues[index] : nullptr;
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData (const Vst::ParamID& id, int32& index)
{
    // Reusing an existing queue keeps each ID in one place: adding IDs 5, 9, 5 gives two queues,
    // the first with two points.
    for (int32 i = 0; i < count; ++i)
    {
        if (queues[i].getParameterId() == id)
        {
            index = i;
            return &queues[i];
        }
    }

    if (count >= capacity)
        return nullptr;

    index = count++;
    // clear only zeroes the count of queues, so a reused slot still holds the previous block's ID
    // and points until this reset.
    queues[index].reset (id);
    return &queues[index];
}

tresult PLUGIN_API ParameterChanges::queryInterface (const TUID queryIid, void** obj)
{
    if (FUnknownPrivate::iidEqual (queryIid, FUnknown_iid) || FUnknownPrivate::iidEqual (queryIid, Vst::IParameterChanges_iid))
    {
        *obj = static_cast<Vst::IParameterChanges*> (this);
        return kResultOk;
    }

    *obj = nullptr;
    return kNoInterface;
}

//==============================================================================
Processing::Processing (Effect& e, double rate, int maxBlock, int channels)
    : effect (e)
    , sampleRate (rate)
    , maxBlockSize (maxBlock)
    , numChannels (channels)
    , inputStorage ((size_t) channels, std::vector<float> ((size_t) maxBlock))
    , outputStorage ((size_t) channels, std::vector<float> ((size_t) maxBlock))
{
    for (int ch = 0; ch < channels; ++ch)
    {
        // These pointers stay valid because the storage vectors are never resized after
        // construction.
        inputs.push_back (inputStorage[(size_t) ch].data());
        outputs.push_back (outputStorage[(size_t) ch].data());
    }

    inputBus.numChannels = channels;
    inputBus.channelBuffers32 = inputs.data();
    outputBus.numChannels = channels;
    outputBus.channelBuffers32 = outputs.data();

    context.sampleRate = rate;
    context.tempo = 120.0;
    context.state = Vst::ProcessContext::kPlaying | Vst::ProcessContext::kTempoValid;
}

Processing::~Processing()
{
    stop();
}

juce::String Processing::start()
{
    auto* processor = effect.getProcessor();
    auto* component = effect.getComponent();

    if (processor == nullptr || component == nullptr)
        return "no audio processor";

    Vst::SpeakerArrangement arrangement = numChannels == 1 ? Vst::SpeakerArr::kMono : Vst::SpeakerArr::kStereo;
    Vst::SpeakerArrangement in[] = { arrangement }, out[] = { arrangement };

    if (processor->setBusArrangements (in, 1, out, 1) != kResultTrue)
        return "setBusArrangements";

    Vst::ProcessSetup setup{ Vst::kRealtime, Vst::kSample32, maxBlockSize, sampleRate };

    if (processor->setupProcessing (setup) != kResultTrue)
        return "setupProcessing";

    if (component->setActive (true) != kResultOk)
        return "setActive";

    processor->setProcessing (true);
    // Set only once every checked step has passed, so stop does nothing after a failed start.
    started = true;
    return {};
}

void Processing::stop()
{
    if (! started)
        return;

    // Clearing the flag first makes a second stop, such as the destructor's, harmless. The calls
    // below undo start in reverse order.
    started = false;
    effect.getProcessor()->setProcessing (false);
    effect.getComponent()->setActive (false);
}

void Processing::setPlaying (bool playing) noexcept
{
    context.state = playing ? (Vst::ProcessContext::kTempoValid | Vst::ProcessContext::kPlaying) : (uint32) Vst::ProcessContext::kTempoValid;
}

tresult Processing::process (int numSamples, ParameterChanges* changes, ParameterChanges* outgoing) noexcept
{
    Vst::ProcessData data;
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = numSamples;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inputBus;
    data.outputs = &outputBus;
    data.inputParameterChanges = changes;
    data.outputParameterChanges = outgoing;
    data.processContext = &context;

    const auto result = effect.getProcessor()->process (data);
    // Advanced after the call, so the processor sees the position of the block's first sample:
    // with blocks of 512 that is 0, 512, 1024.
    context.projectTimeSamples += numSamples;
    context.continousTimeSamples += numSamples;
    return result;
}
} // namespace RawVst3
