// The chain as the plug-in runs it: in chunks of frames, stage by stage over each chunk, with
// the two channels side by side in the two lanes of a vector. Same steps, same order, same
// precision as the plain chain (Chain.h), so the same bits; tests prove it for every variant.
//
// The code is compiled once per instruction set (the variants) and a dispatch, chosen once when
// the program or module is loaded, runs the best one the CPU has. The saturator and the soft
// clipper take their tanh from VectorTanh, which gives tanhf's bits, and the gain law of
// ramping frames its powf (10, x) from VectorPow10, which gives powf's; or, where a check at
// load finds that the running C library differs, from tanhf or powf itself. Tests and
// benchmarks can run each variant, every way, by name.
#pragma once

#include "ChainState.h"
#include "CpuVariants.h"

#include <cstddef>

namespace ChunkedChain
{
/** Frames per chunk: the ramps fill a chunk's frame values, then each stage runs over it. */
constexpr size_t chunkSize = 64;

/** One block in place, as Chain::process: left is channel 0, right channel 1 (nullptr in mono,
    where tone[1] is left alone). An empty block changes nothing. Run it inside a flush-to-zero
    scope (ScopedFlushToZero, or JUCE's ScopedNoDenormals). */
using BlockFunction = BlockPeaks (*) (ChainState&, const ChainParameters&, float* left, float* right, size_t numFrames) noexcept;

/** The chunked chain compiled for one instruction set. Every variant gives the same bits. */
struct Variant
{
    const char* name;                        // "baseline" (SSE2), "fma" (AVX2 and FMA)
    bool (*isSupported)() noexcept;          // whether this CPU can run it
    BlockFunction process;                   // the vector tanh and the vector powf
    BlockFunction processWithLibmTanh;       // the C library's tanhf, a value at a time
    BlockFunction processWithLibmPow;        // the C library's powf, a frame at a time
    BlockFunction processWithLibmTanhAndPow; // both from the C library
};

/** Every variant, from the baseline (any x86-64) up; the dispatch takes the last one that the
    CPU supports. */
using VariantList = CpuVariants::List<Variant>;

VariantList variants() noexcept;

/** The variant that process runs, chosen once at load time. */
const Variant& selectedVariant() noexcept;

/** What process runs of a variant: the vector tanh where it agrees with the C library's tanhf
    (VectorTanh::agreesWith), the vector powf where it agrees with powf (VectorPow10::agreesWith),
    the C library's own function where not. */
BlockFunction blockFunction (const Variant& variant, bool vectorTanhAgreesWithLibm, bool vectorPowAgreesWithLibm) noexcept;

/** Whether the vector tanh and the vector powf agreed with the running C library when the
    program or the module was loaded, so that process uses them. */
bool usesVectorTanh() noexcept;
bool usesVectorPow() noexcept;

/** One block through the selected variant, with the vector tanh and powf where they agreed. */
BlockPeaks process (ChainState& state, const ChainParameters& parameters, float* left, float* right, size_t numFrames) noexcept;
} // namespace ChunkedChain
