// The chain as the plug-in runs it: in chunks of frames, stage by stage over each chunk, with
// the two channels side by side in the two lanes of a vector. Same steps, same order, same
// precision as the plain chain (Chain.h), so the same bits; tests prove it for every variant.
//
// The code is compiled once per instruction set (the variants) and a dispatch, chosen once when
// the program or module is loaded, runs the best one the CPU has. Tests and benchmarks can run
// each variant by name.
#pragma once

#include "ChainState.h"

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
    const char* name;               // "baseline", "fma"
    bool (*isSupported)() noexcept; // whether this CPU can run it
    BlockFunction process;
};

/** Every variant, from the baseline (any x86-64) up; the dispatch takes the last one that the
    CPU supports. */
struct VariantList
{
    const Variant* first;
    size_t count;

    const Variant* begin() const noexcept { return first; }
    const Variant* end() const noexcept { return first + count; }
};

VariantList variants() noexcept;

/** The variant that process runs, chosen once at load time. */
const Variant& selectedVariant() noexcept;

/** One block through the selected variant. */
BlockPeaks process (ChainState& state, const ChainParameters& parameters, float* left, float* right, size_t numFrames) noexcept;
} // namespace ChunkedChain
