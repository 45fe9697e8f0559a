// The engine's own denormal scope: flush-to-zero and denormals-are-zero while it lives, the
// register as it was after it.
#include "engine/ScopedFlushToZero.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace
{
// volatile, so the compiler neither folds the arithmetic nor moves it across the scope.
float product (float a, float b)
{
    volatile float x = a, y = b;
    return x * y;
}

float sum (float a, float b)
{
    volatile float x = a, y = b;
    return x + y;
}

constexpr unsigned int ftz = 1u << 15, daz = 1u << 6;
} // namespace

TEST (ScopedFlushToZero, SetsFlushToZeroAndDenormalsAreZeroWhileItLives)
{
    const unsigned int outside = _mm_getcsr();
    _mm_setcsr (outside & ~(ftz | daz));

    {
        ScopedFlushToZero scope;
        EXPECT_EQ (_mm_getcsr() & (ftz | daz), ftz | daz);

        // A result below the smallest normal float becomes zero (FTZ), and a denormal argument
        // counts as zero (DAZ).
        EXPECT_EQ (product (FLT_MIN, 0.5f), 0.0f);
        EXPECT_EQ (sum (1.0e-40f, 0.0f), 0.0f);
    }

    EXPECT_EQ (_mm_getcsr() & (ftz | daz), 0u);
    EXPECT_GT (product (FLT_MIN, 0.5f), 0.0f);
    EXPECT_GT (sum (1.0e-40f, 0.0f), 0.0f);
    _mm_setcsr (outside);
}

TEST (ScopedFlushToZero, PutsBackTheRegisterItFound)
{
    const unsigned int outside = _mm_getcsr();

    for (const unsigned int found : { outside & ~(ftz | daz), outside | ftz, outside | daz, outside | ftz | daz })
    {
        _mm_setcsr (found);

        {
            ScopedFlushToZero outer;
            {
                ScopedFlushToZero inner;
            }
            EXPECT_EQ (_mm_getcsr() & (ftz | daz), ftz | daz) << "an inner scope keeps the outer one's mode";
        }

        EXPECT_EQ (_mm_getcsr(), found);
    }

    _mm_setcsr (outside);
}

TEST (ScopedFlushToZero, UsesTheMaskOfJucesScopedNoDenormals)
{
    // juce::ScopedNoDenormals ORs 0x8040 into MXCSR on x86-64; the processor's tests check the
    // two scopes against each other with JUCE present.
    EXPECT_EQ (ScopedFlushToZero::mask, 0x8040u);
    EXPECT_EQ (ScopedFlushToZero::mask, ftz | daz);
}
