// A float's bit pattern and back, and the comparison the vector functions are held to: what the
// engine's vector code, its guards at load and their checks share.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace FloatBits
{
inline uint32_t bitsOf (float f) noexcept
{
    uint32_t b;
    std::memcpy (&b, &f, sizeof (b));
    return b;
}

inline float fromBits (uint32_t b) noexcept
{
    float f;
    std::memcpy (&f, &b, sizeof (f));
    return f;
}

/** The same bits, or both NaN (of any sign and payload): what a vector function must give of
    the C library's result for one input. */
inline bool sameResult (float expected, float got) noexcept
{
    return std::isnan (expected) ? std::isnan (got) : bitsOf (expected) == bitsOf (got);
}
} // namespace FloatBits
