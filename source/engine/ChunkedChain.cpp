#include "ChunkedChain.h"

#include "SaturationStages.h"
#include "VectorPow10.h"
#include "VectorTanh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// The per-sample chain runs in chunks of up to chunkSize frames. First the ramps give each
// frame's values (shared by both channels); then each stage of the chain runs over the whole
// chunk, with its output kept on the stack for the next. The two channels go side by side,
// one in each lane of a pair of doubles. Every sample still takes exactly the steps, in the
// same order and precision, of the chain taken one sample at a time (packed SSE2 arithmetic
// rounds each lane as scalar arithmetic does), so the output is the same to the bit. The
// stages only get out of each other's way: the filter recursions of both channels run
// together, and the libm calls of the saturator no longer sit in the middle of them. While a
// ramp moves, the gain law of the whole chunk is taken at once too, a vector at a time.
//
// The two stages, nextFrameValues and processChunk, are forced inline into each variant's
// builds of them at the end of this file, and so is everything they call.
#define BRISVANE_CHAIN_INLINE inline __attribute__ ((always_inline))

namespace
{
using ChunkedChain::chunkSize;

/** One chunk's per-frame values. */
struct FrameValues
{
    float g[chunkSize];       // input gain, linear
    float pre[chunkSize];     // drive pre-gain, 1 + 7·d
    float d[chunkSize];       // drive, 0..1
    float comp[chunkSize];    // level compensation
    float outGain[chunkSize]; // output gain, linear
};

/** g, pre and comp for the ramps at rest. pow and sqrt run only when the input or the drive
    target has changed: same inputs give the same results, so no output bit changes. The NaN
    start values make the first chunk of every block at rest compute them. */
struct GainLaw
{
    float inputDb = std::numeric_limits<float>::quiet_NaN();
    float drive = std::numeric_limits<float>::quiet_NaN();
    float g = 0.0f, pre = 1.0f, comp = 1.0f;

    BRISVANE_CHAIN_INLINE void update (float newInputDb, float newDrive) noexcept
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

/** The gain law of n ramping frames at once (g from the input ramp's dB, pre from the drive,
    comp from both), in loops the compiler can vectorise: each value depends on its own frame
    alone, so every one is what the frame-by-frame form gives. powf (10, x) comes from the
    vector powf in the variant's lanes, or from powf itself, a frame at a time, where the guard
    found the C library different. Without an FMA instruction (fmaInstruction false) the
    pre-gain is taken in double precision, which gives the fused value for every drive below
    2^50 (Saturation::preGainInDouble). */
template <typename PowLanes, bool fmaInstruction, bool vectorPow>
BRISVANE_CHAIN_INLINE void gainLawOfChunk (const float* inputDb, FrameValues& f, size_t n) noexcept
{
    using namespace Saturation;
    float tenToThe[chunkSize];

    for (size_t i = 0; i < n; ++i)
        tenToThe[i] = gainExponent (inputDb[i]);

    if constexpr (vectorPow)
    {
        VectorPow10::Detail::applyLanes<PowLanes> (tenToThe, tenToThe, n);
    }
    else
    {
        for (size_t i = 0; i < n; ++i)
            tenToThe[i] = std::pow (10.0f, tenToThe[i]);
    }

    for (size_t i = 0; i < n; ++i)
        f.g[i] = gainOutput (inputDb[i], tenToThe[i]);

    bool preInDouble = ! fmaInstruction;

    if (preInDouble)
        for (size_t i = 0; i < n; ++i)
            preInDouble &= std::abs (f.d[i]) < preGainInDoubleLimit;

    if (preInDouble)
    {
        for (size_t i = 0; i < n; ++i)
            f.pre[i] = preGainInDouble (f.d[i]);
    }
    else
    {
        for (size_t i = 0; i < n; ++i)
            f.pre[i] = preGain (f.d[i]);
    }

    for (size_t i = 0; i < n; ++i)
        f.comp[i] = compensationArgument (f.g[i], f.pre[i]);

    for (size_t i = 0; i < n; ++i)
        f.comp[i] = compensationOutput (f.comp[i]);
}

/** Advances the three ramps by n frames (order: input, drive, output) into f. While none of
    them moves, every frame has the ramps' targets, so the chunk is filled without stepping;
    while only the output gain moves, the gain law is the targets' too. */
template <typename PowLanes, bool fmaInstruction, bool vectorPow>
BRISVANE_CHAIN_INLINE void nextFrameValues (LinearSmoother& input, LinearSmoother& drive, LinearSmoother& output, GainLaw& law, FrameValues& f, size_t n) noexcept
{
    // A ramp at rest stays at rest until the next block retargets it.
    const bool lawMoves = input.isRamping() || drive.isRamping();

    if (! lawMoves && ! output.isRamping())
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

    // Each step of a ramp adds to the one before, so this part goes frame by frame. The ramps
    // step as local copies, which stay in registers: the stores into f could otherwise be
    // stores into them, and every step would wait for the one before to reach memory.
    float inputDb[chunkSize];
    LinearSmoother in = input, dr = drive, out = output;

    for (size_t i = 0; i < n; ++i)
    {
        inputDb[i] = in.getNextValue();
        f.d[i] = dr.getNextValue();
        f.outGain[i] = out.getNextValue();
    }

    input = in;
    drive = dr;
    output = out;

    if (lawMoves)
    {
        gainLawOfChunk<PowLanes, fmaInstruction, vectorPow> (inputDb, f, n);
        return;
    }

    law.update (input.getTargetValue(), drive.getTargetValue());

    for (size_t i = 0; i < n; ++i)
    {
        f.g[i] = law.g;
        f.pre[i] = law.pre;
        f.comp[i] = law.comp;
    }
}

//==============================================================================
// Both channels' filters side by side: lane 0 is channel 0, lane 1 channel 1.
using Double2 = double __attribute__ ((vector_size (16)));
using Float2 = float __attribute__ ((vector_size (8)));

BRISVANE_CHAIN_INLINE Double2 widen (Float2 x) noexcept { return __builtin_convertvector(x, Double2); }
BRISVANE_CHAIN_INLINE Float2 roundToFloat (Double2 x) noexcept { return __builtin_convertvector(x, Float2); }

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

    BRISVANE_CHAIN_INLINE Float2 process (Float2 in) noexcept
    {
        const Double2 x = widen (in);
        const Double2 y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return roundToFloat (y);
    }

    void storeState (Biquad& b, int lane) const noexcept
    {
        b.z1 = z1[lane], b.z2 = z2[lane];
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

    BRISVANE_CHAIN_INLINE Double2 process (Double2 x, Double2 r) noexcept
    {
        const Double2 y = (x - x1) + r * y1;
        x1 = x;
        y1 = y;
        return y;
    }

    void storeState (DcBlocker& d, int lane) const noexcept
    {
        d.x1 = x1[lane], d.y1 = y1[lane];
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

    /** Keeps one lane's filter memories in its channel (lane 0 is channel 0). */
    void storeState (ToneChannel& t, int lane) const noexcept
    {
        highPass.storeState (t.highPass, lane);
        preLowShelf.storeState (t.preLowShelf, lane);
        preHighShelf.storeState (t.preHighShelf, lane);
        postLowShelf.storeState (t.postLowShelf, lane);
        postHighShelf.storeState (t.postHighShelf, lane);
        dcBlocker.storeState (t.dcBlocker, lane);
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

/** tanh of n values in place: the vector tanh in the variant's lanes (the same bits as
    tanhf), or tanhf itself, one value at a time, where the guard found the C library
    different. */
template <typename Lanes, bool vectorTanh>
BRISVANE_CHAIN_INLINE void tanhInPlace (float* x, size_t n) noexcept
{
    if constexpr (vectorTanh)
    {
        VectorTanh::Detail::applyLanes<Lanes> (x, x, n);
    }
    else
    {
        for (size_t i = 0; i < n; ++i)
            x[i] = std::tanh (x[i]);
    }
}

/** The soft clipper over n samples of one channel, and their largest magnitude taken into
    peak, as peak = max (|out[i]|, peak) frame by frame. Only the vectors of samples with one on
    the knee take the tanh: on most material the clipper is idle. A vector with none passes as
    it is, and its magnitudes go into per-lane peaks, folded into peak before anything else
    touches it: while no NaN comes, the largest of the same values is the same float in any
    order. (A NaN is on the knee, so it always goes frame by frame, and so does everything
    while peak is NaN.) */
template <typename Lanes, bool vectorTanh>
BRISVANE_CHAIN_INLINE void softClipChannel (const float* o, float* out, size_t n, float& peak) noexcept
{
    using namespace Saturation;
    using Float = typename Lanes::Float;
    constexpr size_t width = Lanes::width;
    Float lanePeaks{};

    const auto foldLanePeaks = [&]
    {
        for (size_t i = 0; i < width; ++i)
            peak = std::max (lanePeaks[i], peak);

        lanePeaks = Float{};
    };

    for (size_t start = 0; start < n; start += width)
    {
        const size_t w = std::min (width, n - start);

        if (w == width && ! std::isnan (peak))
        {
            Float v;
            std::memcpy (&v, o + start, sizeof (v));
            const Float magnitude = VectorTanh::Detail::floatOf<Lanes> (VectorTanh::Detail::bitsOf<Lanes> (v) & 0x7fffffffu);

            if (! VectorTanh::Detail::any<Lanes> (~(magnitude < softClipKnee)))
            {
                std::memcpy (out + start, &v, sizeof (v));
                lanePeaks = magnitude < lanePeaks ? lanePeaks : magnitude;
                continue;
            }
        }

        bool bends = false;

        for (size_t i = 0; i < w; ++i)
            bends |= softClipBends (o[start + i]);

        if (! bends)
        {
            std::copy (o + start, o + start + w, out + start);
        }
        else
        {
            float excess[width] = {};

            for (size_t i = 0; i < w; ++i)
                excess[i] = softClipExcess (o[start + i]);

            tanhInPlace<Lanes, vectorTanh> (excess, w);

            for (size_t i = 0; i < w; ++i)
                out[start + i] = softClipBends (o[start + i]) ? softClipKneeOutput (o[start + i], excess[i]) : o[start + i];
        }

        foldLanePeaks();

        for (size_t i = start; i < start + w; ++i)
            peak = std::max (std::abs (out[i]), peak);
    }

    foldLanePeaks();
}

/** One chunk through the whole chain, in place. io[0] is channel 0; io[1] is channel 1 in
    stereo, nullptr in mono. In mono, lane 1 runs on a copy of channel 0 with a copy of
    tone[1] and nothing of it is kept: no output, no peak, no filter state. Lanes are the
    vector tanh's; with vectorTanh false the saturator and clipper call tanhf instead. */
template <typename Lanes, bool vectorTanh>
BRISVANE_CHAIN_INLINE void processChunk (ToneChannel* tone, float* const* io, size_t n, const FrameValues& f, double dcCoefficient, Peaks& peaks) noexcept
{
    using namespace Saturation;

    const bool stereo = io[1] != nullptr;
    const size_t numChannels = stereo ? 2 : 1;
    const float* in[2] = { io[0], stereo ? io[1] : io[0] };
    ToneChannelPair c (tone[0], tone[1]);
    float inPeak[2] = { peaks.in[0], peaks.in[1] };
    float s[2][chunkSize], m[2][chunkSize], o[2][chunkSize];

    // Input gain (this is what the input meter shows), drive pre-gain, then pre-emphasis:
    // +3 dB lows, -2 dB highs. In three steps, a filter each, which the loop below runs on
    // three frames at once.
    const auto emphasiseStep0 = [&] (size_t i)
    {
        const float a0 = f.g[i] * limitInput (in[0][i]);
        const float a1 = f.g[i] * limitInput (in[1][i]);
        inPeak[0] = std::max (std::abs (a0), inPeak[0]);
        inPeak[1] = std::max (std::abs (a1), inPeak[1]);
        return c.highPass.process (Float2{ a0 * f.pre[i], a1 * f.pre[i] });
    };

    const auto emphasiseStep1 = [&] (Float2 x)
    { return c.preLowShelf.process (x); };

    const auto emphasiseStep2 = [&] (size_t i, Float2 x)
    {
        const Float2 emphasised = c.preHighShelf.process (x);
        s[0][i] = emphasised[0];
        s[1][i] = emphasised[1];
    };

    // Saturator, mixed with the clean signal by the drive amount: the tanh of a whole batch of
    // frames at once (m holds it for a moment).
    const auto saturate = [&] (size_t start, size_t count)
    {
        for (size_t ch = 0; ch < numChannels; ++ch)
        {
            for (size_t i = start; i < start + count; ++i)
                m[ch][i] = saturatorArgument (s[ch][i]);

            tanhInPlace<Lanes, vectorTanh> (m[ch] + start, count);

            for (size_t i = start; i < start + count; ++i)
            {
                const float sat = f.d[i] != 0.0f ? saturatorOutput (m[ch][i]) : saturatedSilence;
                m[ch][i] = driveMix (s[ch][i], sat, f.d[i]);
            }
        }

        if (! stereo)
            std::fill (m[1] + start, m[1] + start + count, 0.0f);
    };

    // De-emphasis (the exact inverse of the pre-emphasis), the DC blocker, then level
    // compensation and output gain, multiplied in that order. Three steps again.
    const auto deEmphasiseStep0 = [&] (size_t i)
    { return c.postLowShelf.process (Float2{ m[0][i], m[1][i] }); };

    const auto deEmphasiseStep1 = [&] (Float2 x)
    { return c.postHighShelf.process (x); };

    const auto deEmphasiseStep2 = [&] (size_t i, Float2 x)
    {
        const Double2 y = c.dcBlocker.process (widen (x), Double2{ dcCoefficient, dcCoefficient });
        const Float2 scaled = roundToFloat (y) * f.comp[i] * f.outGain[i];
        o[0][i] = scaled[0];
        o[1][i] = scaled[1];
    };

    // The chunk goes through in batches of frames, and the de-emphasis of one batch runs in the
    // same loop as the pre-emphasis of the next. Within each, the three filters run on three
    // frames at once, each a frame behind the one before it (a pipeline the loop fills and
    // empties in each batch): so the six filter recursions in the loop do not wait for each
    // other, only each for its own last sample. Every filter still takes the frames in order,
    // so every value is the same.
    constexpr size_t batch = 16;
    size_t previous = 0, previousCount = 0;

    for (size_t start = 0; start < n + batch; start += batch)
    {
        const size_t count = start < n ? std::min (batch, n - start) : 0;
        Float2 e0{}, e1{}, d0{}, d1{};

        for (size_t i = 0; i < std::max (count, previousCount) + 2; ++i)
        {
            // Last step first, so each step takes what the one before gave in the last round.
            if (i >= 2 && i - 2 < count)
                emphasiseStep2 (start + i - 2, e1);

            if (i >= 1 && i - 1 < count)
                e1 = emphasiseStep1 (e0);

            if (i < count)
                e0 = emphasiseStep0 (start + i);

            if (i >= 2 && i - 2 < previousCount)
                deEmphasiseStep2 (previous + i - 2, d1);

            if (i >= 1 && i - 1 < previousCount)
                d1 = deEmphasiseStep1 (d0);

            if (i < previousCount)
                d0 = deEmphasiseStep0 (previous + i);
        }

        if (count > 0)
            saturate (start, count);

        previous = start;
        previousCount = count;
    }

    // Soft clipper, and the output meter.
    for (size_t ch = 0; ch < numChannels; ++ch)
    {
        softClipChannel<Lanes, vectorTanh> (o[ch], io[ch], n, peaks.out[ch]);
    }

    peaks.in[0] = inPeak[0];
    peaks.in[1] = inPeak[1];

    c.storeState (tone[0], 0);

    if (stereo)
        c.storeState (tone[1], 1);
}

/** One block: retarget the ramps, then chunk after chunk, then fold the lanes' peaks. Each
    chunk runs through the variant's own builds of the two stages (Stages). */
template <typename Stages, bool vectorTanh, bool vectorPow>
BlockPeaks processBlock (ChainState& state, const ChainParameters& parameters, float* left, float* right, size_t numFrames) noexcept
{
    if (numFrames == 0)
        return {};

    state.retarget (parameters);

    const bool stereo = right != nullptr;
    GainLaw gainLaw;
    FrameValues frames;
    Peaks peaks;

    for (size_t start = 0; start < numFrames; start += chunkSize)
    {
        const size_t n = std::min (chunkSize, numFrames - start);
        Stages::template nextFrameValues<vectorPow> (state.inputSmoother, state.driveSmoother, state.outputGainSmoother, gainLaw, frames, n);

        float* const chunk[2] = { left + start, stereo ? right + start : nullptr };
        Stages::template processChunk<vectorTanh> (state.tone, chunk, n, frames, state.dcCoefficient, peaks);
    }

    if (! stereo)
        return { peaks.in[0], peaks.out[0] };

    return { std::max (peaks.in[0], peaks.in[1]), std::max (peaks.out[0], peaks.out[1]) };
}

//==============================================================================
// The variants: the two stages compiled for one instruction set each, everything they call
// inlined into them. -ffp-contract=off holds in every variant, so nothing is fused but the
// std::fma calls, and the results are the same (a fused multiply-add is exact by definition).
// A new variant is one more of these with its target, and one more row in the table below.

/** The build's own target, x86-64: std::fma is a call into libm, the vector tanh has four
    lanes, the vector powf two, both SSE2 (the powf as glibc's plain build). */
struct Baseline
{
    template <bool vectorPow>
    __attribute__ ((noinline)) static void nextFrameValues (LinearSmoother& input, LinearSmoother& drive, LinearSmoother& output, GainLaw& law, FrameValues& f, size_t n) noexcept
    {
        ::nextFrameValues<VectorPow10::Sse2Lanes, false, vectorPow> (input, drive, output, law, f, n);
    }

    template <bool vectorTanh>
    __attribute__ ((noinline)) static void processChunk (ToneChannel* tone, float* const* io, size_t n, const FrameValues& f, double dcCoefficient, Peaks& peaks) noexcept
    {
        ::processChunk<VectorTanh::Sse2Lanes, vectorTanh> (tone, io, n, f, dcCoefficient, peaks);
    }
};

/** With AVX2 and FMA: std::fma is the instruction, the vector tanh has eight lanes, the vector
    powf four (as glibc's FMA build). */
struct Fma
{
    template <bool vectorPow>
    __attribute__ ((noinline, target ("avx2,fma"))) static void nextFrameValues (LinearSmoother& input, LinearSmoother& drive, LinearSmoother& output, GainLaw& law, FrameValues& f, size_t n) noexcept
    {
        ::nextFrameValues<VectorPow10::FmaLanes, true, vectorPow> (input, drive, output, law, f, n);
    }

    template <bool vectorTanh>
    __attribute__ ((noinline, target ("avx2,fma"))) static void processChunk (ToneChannel* tone, float* const* io, size_t n, const FrameValues& f, double dcCoefficient, Peaks& peaks) noexcept
    {
        ::processChunk<VectorTanh::Avx2Lanes, vectorTanh> (tone, io, n, f, dcCoefficient, peaks);
    }
};

bool anyCpu() noexcept { return true; }

bool cpuHasAvx2AndFma() noexcept
{
    // VEX-encoded instructions need the OS to have enabled AVX, which the CPU's avx2 flag
    // (as GCC's runtime reads it) includes. CPUs with FMA but without AVX2 (AMD's family 15h)
    // run the baseline, as glibc gives them its plain powf.
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
}

/** The variant's four block functions, in the order of ChunkedChain::Variant. */
#define BRISVANE_BLOCK_FUNCTIONS(Stages) \
    processBlock<Stages, true, true>, processBlock<Stages, false, true>, processBlock<Stages, true, false>, processBlock<Stages, false, false>

constexpr ChunkedChain::Variant table[] = {
    { "baseline", anyCpu, BRISVANE_BLOCK_FUNCTIONS (Baseline) },
    { "fma", cpuHasAvx2AndFma, BRISVANE_BLOCK_FUNCTIONS (Fma) },
};

#undef BRISVANE_BLOCK_FUNCTIONS

// Chosen once, while the program or the module is loaded (a plain function pointer, not an
// ifunc: nothing runs before the sanitizers' runtimes are up). The guards run then too, on this
// thread: the vector tanh and the vector powf are used only if they give the running C
// library's tanhf and powf bits.
const ChunkedChain::Variant& selected = CpuVariants::best (CpuVariants::listOf (table));
const bool vectorTanhAgrees = VectorTanh::agreesWith (&::tanhf);
const bool vectorPowAgrees = VectorPow10::agreesWith (&::powf);
const ChunkedChain::BlockFunction selectedProcess = ChunkedChain::blockFunction (selected, vectorTanhAgrees, vectorPowAgrees);
} // namespace

namespace ChunkedChain
{
VariantList variants() noexcept
{
    return CpuVariants::listOf (table);
}

const Variant& selectedVariant() noexcept
{
    return selected;
}

BlockFunction blockFunction (const Variant& variant, bool vectorTanhAgreesWithLibm, bool vectorPowAgreesWithLibm) noexcept
{
    if (vectorPowAgreesWithLibm)
        return vectorTanhAgreesWithLibm ? variant.process : variant.processWithLibmTanh;

    return vectorTanhAgreesWithLibm ? variant.processWithLibmPow : variant.processWithLibmTanhAndPow;
}

bool usesVectorTanh() noexcept
{
    return vectorTanhAgrees;
}

bool usesVectorPow() noexcept
{
    return vectorPowAgrees;
}

BlockPeaks process (ChainState& state, const ChainParameters& parameters, float* left, float* right, size_t numFrames) noexcept
{
    return selectedProcess (state, parameters, left, right, numFrames);
}
} // namespace ChunkedChain

#undef BRISVANE_CHAIN_INLINE
