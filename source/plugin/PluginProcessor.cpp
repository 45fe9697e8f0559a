#include "PluginProcessor.h"

#include "engine/SaturationStages.h"
#include "state/Parameters.h"
#include "state/PluginState.h"

namespace
{
// Hosts have been seen to pass 0 or garbage before they know their rate; design for the
// default rate then, rather than divide by zero.
double usableSampleRate (double sampleRate) noexcept
{
    return (std::isfinite (sampleRate) && sampleRate > 0.0) ? sampleRate : 44100.0;
}

//==============================================================================
// The per-sample chain runs in chunks of up to chunkSize frames. First the ramps give each
// frame's values (shared by both channels); then each stage of the chain runs over the whole
// chunk, with its output kept on the stack for the next. The two channels go side by side,
// one in each lane of a pair of doubles. Every sample still takes exactly the steps, in the
// same order and precision, of the chain taken one sample at a time (packed SSE2 arithmetic
// rounds each lane as scalar arithmetic does), so the output is the same to the bit. The
// stages only get out of each other's way: the filter recursions of both channels run
// together, and the libm calls of the saturator no longer sit in the middle of them.
constexpr size_t chunkSize = 64;

// nextFrameValues and processChunk are compiled twice, and the loader picks one build for
// the CPU: on CPUs with FMA, std::fma becomes the instruction instead of a call into libm.
// The results are the same either way (a fused multiply-add is exact by definition).
// Not under ThreadSanitizer: the loader runs the clones' resolver before the sanitizer's
// runtime is set up, and the instrumented resolver crashes the program at start-up.
#if defined(__SANITIZE_THREAD__)
#define BRISVANE_CHAIN_CLONES
#else
#define BRISVANE_CHAIN_CLONES __attribute__ ((target_clones ("fma", "default")))
#endif

/** One chunk's per-frame values. */
struct FrameValues
{
    float g[chunkSize];       // input gain, linear
    float pre[chunkSize];     // drive pre-gain, 1 + 7·d
    float d[chunkSize];       // drive, 0..1
    float comp[chunkSize];    // level compensation
    float outGain[chunkSize]; // output gain, linear
};

/** g, pre and comp for the latest ramp values. pow and sqrt run only when the input or the
    drive ramp has moved: same inputs give the same results, so no output bit changes. The
    NaN start values make the first frame of every block compute them. */
struct GainLaw
{
    float inputDb = std::numeric_limits<float>::quiet_NaN();
    float drive = std::numeric_limits<float>::quiet_NaN();
    float g = 0.0f, pre = 1.0f, comp = 1.0f;

    void update (float newInputDb, float newDrive) noexcept
    {
        const bool inputMoved = newInputDb != inputDb;
        const bool driveMoved = newDrive != drive;

        if (inputMoved)
        {
            inputDb = newInputDb;
            g = Saturation::gainFromDb (newInputDb); // 0 at -100 dB or less
        }

        if (driveMoved)
        {
            drive = newDrive;
            pre = Saturation::preGain (newDrive);
        }

        // With g = 0 this gives 1, the value silence needs.
        if (inputMoved || driveMoved)
            comp = Saturation::compensation (g, pre);
    }
};

/** Advances the three ramps by n frames (order: input, drive, output) into f. While none of
    them moves, every frame has the ramps' targets, so the chunk is filled without stepping. */
BRISVANE_CHAIN_CLONES void nextFrameValues (LinearSmoother& input, LinearSmoother& drive, LinearSmoother& output, GainLaw& law, FrameValues& f, size_t n) noexcept
{
    if (! input.isRamping() && ! drive.isRamping() && ! output.isRamping())
    {
        law.update (input.getTargetValue(), drive.getTargetValue());
        const float d = drive.getTargetValue(), outGain = output.getTargetValue();

        for (size_t i = 0; i < n; ++i)
        {
            f.g[i] = law.g;
            f.pre[i] = law.pre;
            f.d[i] = d;
            f.comp[i] = law.comp;
            f.outGain[i] = outGain;
        }

        return;
    }

    for (size_t i = 0; i < n; ++i)
    {
        const float inputDb = input.getNextValue();
        f.d[i] = drive.getNextValue();
        f.outGain[i] = output.getNextValue();

        law.update (inputDb, f.d[i]);
        f.g[i] = law.g;
        f.pre[i] = law.pre;
        f.comp[i] = law.comp;
    }
}

//==============================================================================
// Both channels' filters side by side: lane 0 is channel 0, lane 1 channel 1.
using Double2 = double __attribute__ ((vector_size (16)));
using Float2 = float __attribute__ ((vector_size (8)));

inline Double2 widen (Float2 x) noexcept { return __builtin_convertvector(x, Double2); }
inline Float2 roundToFloat (Double2 x) noexcept { return __builtin_convertvector(x, Float2); }

/** The same Biquad of both channels; process is Biquad::process, lane by lane. */
struct BiquadPair
{
    Double2 b0, b1, b2, a1, a2, z1, z2;

    BiquadPair (const Biquad& l, const Biquad& r) noexcept
        : b0{ l.b0, r.b0 }
        , b1{ l.b1, r.b1 }
        , b2{ l.b2, r.b2 }
        , a1{ l.a1, r.a1 }
        , a2{ l.a2, r.a2 }
        , z1{ l.z1, r.z1 }
        , z2{ l.z2, r.z2 }
    {
    }

    Float2 process (Float2 in) noexcept
    {
        const Double2 x = widen (in);
        const Double2 y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return roundToFloat (y);
    }

    void storeState (Biquad& l, Biquad& r) const noexcept
    {
        l.z1 = z1[0], l.z2 = z2[0];
        r.z1 = z1[1], r.z2 = z2[1];
    }
};

/** The DC blockers of both channels; process is DcBlocker::process, lane by lane. */
struct DcBlockerPair
{
    Double2 x1, y1;

    DcBlockerPair (const DcBlocker& l, const DcBlocker& r) noexcept
        : x1{ l.x1, r.x1 }
        , y1{ l.y1, r.y1 }
    {
    }

    Double2 process (Double2 x, Double2 r) noexcept
    {
        const Double2 y = (x - x1) + r * y1;
        x1 = x;
        y1 = y;
        return y;
    }

    void storeState (DcBlocker& l, DcBlocker& r) const noexcept
    {
        l.x1 = x1[0], l.y1 = y1[0];
        r.x1 = x1[1], r.y1 = y1[1];
    }
};

/** Two ToneChannels worked on in registers for the length of a chunk. */
struct ToneChannelPair
{
    BiquadPair highPass, preLowShelf, preHighShelf, postLowShelf, postHighShelf;
    DcBlockerPair dcBlocker;

    ToneChannelPair (const ToneChannel& l, const ToneChannel& r) noexcept
        : highPass (l.highPass, r.highPass)
        , preLowShelf (l.preLowShelf, r.preLowShelf)
        , preHighShelf (l.preHighShelf, r.preHighShelf)
        , postLowShelf (l.postLowShelf, r.postLowShelf)
        , postHighShelf (l.postHighShelf, r.postHighShelf)
        , dcBlocker (l.dcBlocker, r.dcBlocker)
    {
    }

    void storeState (ToneChannel& l, ToneChannel& r) const noexcept
    {
        highPass.storeState (l.highPass, r.highPass);
        preLowShelf.storeState (l.preLowShelf, r.preLowShelf);
        preHighShelf.storeState (l.preHighShelf, r.preHighShelf);
        postLowShelf.storeState (l.postLowShelf, r.postLowShelf);
        postHighShelf.storeState (l.postHighShelf, r.postHighShelf);
        dcBlocker.storeState (l.dcBlocker, r.dcBlocker);
    }
};

/** What the saturator gives for silence (about 5e-8). It stands in for the saturator where
    the drive is 0: there sat × d is a zero with the sign of sat, so the mix s + sat × d is s
    whatever sat is, unless s is ±0 as well, and then sat is this very value. */
const float saturatedSilence = Saturation::saturate (0.0f);

/** The block's running peaks, one per lane (the two channels are folded at the end). */
struct Peaks
{
    float in[2] = { 0.0f, 0.0f };
    float out[2] = { 0.0f, 0.0f };
};

/** One chunk through the whole chain, in place. io[0] is channel 0; io[1] is channel 1 in
    stereo, nullptr in mono. In mono, lane 1 runs on a copy of channel 0 with a copy of
    tone[1] and nothing of it is kept: no output, no peak, no filter state. */
BRISVANE_CHAIN_CLONES void processChunk (ToneChannel* tone, float* const* io, size_t n, const FrameValues& f, double dcCoefficient, Peaks& peaks) noexcept
{
    using namespace Saturation;

    const bool stereo = io[1] != nullptr;
    const size_t numChannels = stereo ? 2 : 1;
    const float* in[2] = { io[0], stereo ? io[1] : io[0] };
    ToneChannelPair c (tone[0], tone[1]);
    float inPeak[2] = { peaks.in[0], peaks.in[1] };
    float s[2][chunkSize], m[2][chunkSize], o[2][chunkSize];

    // Input gain (this is what the input meter shows), drive pre-gain, then pre-emphasis:
    // +3 dB lows, -2 dB highs.
    for (size_t i = 0; i < n; ++i)
    {
        const float a0 = f.g[i] * limitInput (in[0][i]);
        const float a1 = f.g[i] * limitInput (in[1][i]);
        inPeak[0] = std::max (std::abs (a0), inPeak[0]);
        inPeak[1] = std::max (std::abs (a1), inPeak[1]);

        const Float2 v{ a0 * f.pre[i], a1 * f.pre[i] };
        const Float2 emphasised = c.preHighShelf.process (c.preLowShelf.process (c.highPass.process (v)));
        s[0][i] = emphasised[0];
        s[1][i] = emphasised[1];
    }

    // Saturator, mixed with the clean signal by the drive amount. (tanh and fma are libm
    // calls; in a loop of their own they leave the filter recursions undisturbed.)
    for (size_t ch = 0; ch < numChannels; ++ch)
    {
        for (size_t i = 0; i < n; ++i)
        {
            const float sat = f.d[i] != 0.0f ? saturate (s[ch][i]) : saturatedSilence;
            m[ch][i] = driveMix (s[ch][i], sat, f.d[i]);
        }
    }

    if (! stereo)
        std::fill (m[1], m[1] + n, 0.0f);

    // De-emphasis (the exact inverse of the pre-emphasis), the DC blocker, then level
    // compensation and output gain, multiplied in that order.
    for (size_t i = 0; i < n; ++i)
    {
        const Float2 u = c.postHighShelf.process (c.postLowShelf.process (Float2{ m[0][i], m[1][i] }));
        const Double2 y = c.dcBlocker.process (widen (u), Double2{ dcCoefficient, dcCoefficient });
        const Float2 scaled = roundToFloat (y) * f.comp[i] * f.outGain[i];
        o[0][i] = scaled[0];
        o[1][i] = scaled[1];
    }

    // Soft clipper, and the output meter.
    for (size_t ch = 0; ch < numChannels; ++ch)
    {
        float outPeak = peaks.out[ch];

        for (size_t i = 0; i < n; ++i)
        {
            const float out = softClip (o[ch][i]);
            outPeak = std::max (std::abs (out), outPeak);
            io[ch][i] = out;
        }

        peaks.out[ch] = outPeak;
    }

    peaks.in[0] = inPeak[0];
    peaks.in[1] = inPeak[1];

    ToneChannel unusedInMono = tone[1];
    c.storeState (tone[0], stereo ? tone[1] : unusedInMono);
}

#undef BRISVANE_CHAIN_CLONES
} // namespace

//==============================================================================
BrisvaneProcessor::BrisvaneProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , apvts (*this, nullptr, "PARAMS", createParameterLayout())
    , presetManager (apvts)
{
    bypassValue = apvts.getRawParameterValue ("bypass");
    inputValue = apvts.getRawParameterValue ("input");
    driveValue = apvts.getRawParameterValue ("drive");
    outputValue = apvts.getRawParameterValue ("output");

    // Every new instance starts on the first factory preset, "Init (Bypass)".
    if (! PresetManager::factory().empty())
        presetManager.applyFactoryPreset (0);
}

BrisvaneProcessor::~BrisvaneProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout BrisvaneProcessor::createParameterLayout()
{
    return BrisvaneParameters::createLayout();
}

//==============================================================================
const juce::String BrisvaneProcessor::getName() const { return "Brisvane"; }

void BrisvaneProcessor::prepareToPlay (double sampleRate, int)
{
    currentSampleRate = usableSampleRate (sampleRate);

    // Filters: new coefficients for the rate, empty memories.
    dcCoefficient = ToneDesign::dcCoefficient (currentSampleRate);
    tone[0].clear();
    tone[1].clear();
    configureFilters();

    // Ramps: new length, snapped to the current parameter values.
    inputSmoother.reset (currentSampleRate, rampSeconds);
    inputSmoother.setCurrentAndTargetValue (inputValue->load());
    driveSmoother.reset (currentSampleRate, rampSeconds);
    driveSmoother.setCurrentAndTargetValue (driveValue->load());
    outputGainSmoother.reset (currentSampleRate, rampSeconds);
    outputGainSmoother.setCurrentAndTargetValue (Saturation::gainFromDb (outputValue->load()));
}

void BrisvaneProcessor::configureFilters() noexcept
{
    for (auto& channel : tone)
        ToneDesign::designChannel (channel, currentSampleRate);
}

void BrisvaneProcessor::releaseResources() {}

void BrisvaneProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    if (numChannels <= 0 || numSamples <= 0)
        return;

    // Hard bypass: the buffer, the filters, the ramps and the peaks are left exactly as they are.
    if (bypassValue != nullptr && bypassValue->load() >= 0.5f)
        return;

    inputSmoother.setTargetValue (inputValue->load());
    driveSmoother.setTargetValue (driveValue->load());
    outputGainSmoother.setTargetValue (Saturation::gainFromDb (outputValue->load()));

    // Channel 0, and channel 1 in stereo; further channels are neither read nor written.
    const bool stereo = numChannels > 1;
    float* const left = buffer.getWritePointer (0);
    float* const right = stereo ? buffer.getWritePointer (1) : nullptr;

    GainLaw gainLaw;
    FrameValues frames;
    Peaks peaks;

    for (int start = 0; start < numSamples; start += (int) chunkSize)
    {
        const auto n = std::min (chunkSize, (size_t) (numSamples - start));
        nextFrameValues (inputSmoother, driveSmoother, outputGainSmoother, gainLaw, frames, n);

        float* const chunk[2] = { left + start, stereo ? right + start : nullptr };
        processChunk (tone, chunk, n, frames, dcCoefficient, peaks);
    }

    const float blockInputPeak = stereo ? std::max (peaks.in[0], peaks.in[1]) : peaks.in[0];
    const float blockOutputPeak = stereo ? std::max (peaks.out[0], peaks.out[1]) : peaks.out[0];

    // One writer, one reader that exchanges to 0: a relaxed load and store is all it takes.
    inputPeak.store (std::max (blockInputPeak, inputPeak.load (std::memory_order_relaxed)), std::memory_order_relaxed);
    outputPeak.store (std::max (blockOutputPeak, outputPeak.load (std::memory_order_relaxed)), std::memory_order_relaxed);
}

//==============================================================================
double BrisvaneProcessor::getTailLengthSeconds() const { return 0.0; }
bool BrisvaneProcessor::acceptsMidi() const { return false; }
bool BrisvaneProcessor::producesMidi() const { return false; }

juce::AudioProcessorParameter* BrisvaneProcessor::getBypassParameter() const
{
    if (! apvts.state.isValid())
        return nullptr;

    return apvts.getParameter ("bypass");
}

bool BrisvaneProcessor::hasEditor() const { return true; }

int BrisvaneProcessor::getNumPrograms() { return 1; }
int BrisvaneProcessor::getCurrentProgram() { return 0; }
void BrisvaneProcessor::setCurrentProgram (int) {}
const juce::String BrisvaneProcessor::getProgramName (int) { return {}; }
void BrisvaneProcessor::changeProgramName (int, const juce::String&) {}

//==============================================================================
void BrisvaneProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    PluginState::write (apvts, presetManager.getStateTreeLock(), destData);
}

void BrisvaneProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    PluginState::restore (apvts, presetManager.getStateTreeLock(), data, sizeInBytes);
}

//==============================================================================
bool BrisvaneProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mainOut = layouts.getMainOutputChannelSet();
    const auto mainIn = layouts.getMainInputChannelSet();

    if (mainOut != juce::AudioChannelSet::stereo() && mainOut != juce::AudioChannelSet::mono())
        return false;

    return mainIn == mainOut;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new BrisvaneProcessor();
}
