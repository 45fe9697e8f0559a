// Denormals off for a scope, without JUCE: the engine's tests and benchmarks run the chain in
// the floating-point mode that the plug-in's processBlock sets with juce::ScopedNoDenormals.
#pragma once

#if ! defined(__SSE__)
#error "The engine is built for x86-64, where the denormal modes live in MXCSR."
#endif

#include <xmmintrin.h>

/** Sets flush-to-zero (FTZ, bit 15) and denormals-are-zero (DAZ, bit 6) in MXCSR for its
    lifetime, exactly the bits juce::ScopedNoDenormals sets on x86-64 (its mask 0x8040), and
    puts the register back as it found it. The chain's results, and their bit-identity between
    its forms, are stated for this mode. Affects the calling thread only. */
class ScopedFlushToZero
{
public:
    static constexpr unsigned int mask = 0x8040; // FTZ | DAZ

    ScopedFlushToZero() noexcept
        : previous (_mm_getcsr())
    {
        _mm_setcsr (previous | mask);
    }

    ~ScopedFlushToZero() { _mm_setcsr (previous); }

    ScopedFlushToZero (const ScopedFlushToZero&) = delete;
    ScopedFlushToZero& operator= (const ScopedFlushToZero&) = delete;

private:
    unsigned int previous;
};
