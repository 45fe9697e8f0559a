// The vector powf (10, x) against the C library's powf (10, x) for every one of the 2^32 float
// bit patterns of x (finite values, both zeros, subnormals, ±Inf and every NaN, where any NaN
// matches any NaN), on all cores.
//
// glibc holds two builds of powf and picks one when it is loaded: the FMA build on CPUs with
// AVX2 and FMA, the plain one elsewhere, or wherever GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA
// hides those features from it. Each variant of the vector powf follows one build
// (VectorPow10.h), so a run checks the variants that follow the build it finds running, each
// input against one powf call; ctest runs the program both ways, so that on a CPU with FMA
// each variant meets its own build. Which build runs shows in one result that the two round
// differently.
//
// Usage: brisvane-exhaustive-pow10 [--expect plain|fma]
// Prints the differences per variant; exits non-zero if there are any, if no variant was
// checked, or if the build running is not the one expected.
#include "ExhaustiveCheck.h"
#include "engine/VectorPow10.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace
{
enum class Build
{
    plain,
    fma,
    unknown
};

const char* nameOf (Build b)
{
    return b == Build::plain ? "plain" : (b == Build::fma ? "fma" : "unknown");
}

/** Which of glibc 2.36's builds of powf is running: they round powf (0x1.ef4eep+2,
    -0x1.ca0f52p+3) to neighbouring floats (a pair found by a search over random arguments).
    The arguments are read through volatiles, so the compiler cannot fold the call. */
Build runningBuild()
{
    volatile float x = 0x1.ef4eep+2f, y = -0x1.ca0f52p+3f;
    const uint32_t result = Exhaustive::bitsOf (::powf (x, y));
    return result == 0x2a55fc3fu ? Build::plain : (result == 0x2a55fc3eu ? Build::fma : Build::unknown);
}

void libmPow10 (const float* in, float* expected, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        expected[i] = ::powf (10.0f, in[i]);
}
} // namespace

int main (int argc, char** argv)
{
    const Build build = runningBuild();
    std::printf ("the C library runs its %s build of powf\n", nameOf (build));

    if (argc == 3 && std::string (argv[1]) == "--expect" && std::string (argv[2]) != nameOf (build))
    {
        const char* tunables = std::getenv ("GLIBC_TUNABLES");
        std::printf ("expected its %s build (GLIBC_TUNABLES=%s)\n", argv[2], tunables != nullptr ? tunables : "");
        return 1;
    }

    // The variants that follow the running build; with a build of unknown rounding, every
    // variant the CPU has.
    std::vector<Exhaustive::Candidate> variants;

    for (const auto& v : VectorPow10::variants())
    {
        if (! v.isSupported())
            std::printf ("%s: not supported by this CPU, not checked\n", v.name);
        else if (build != Build::unknown && v.fused != (build == Build::fma))
            std::printf ("%s: follows the other build, not checked in this run\n", v.name);
        else
            variants.push_back ({ v.name, v.apply });
    }

    const uint64_t differences = Exhaustive::checkEveryFloat (variants, libmPow10, "powf");
    return differences == 0 && ! variants.empty() ? 0 : 1;
}
