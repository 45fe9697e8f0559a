// What the engine's code compiled once per instruction set shares: the list of its variants and
// the choice, made once at load time, of the best one the CPU can run.
#pragma once

#include <cstddef>

namespace CpuVariants
{
/** The variants of one piece of code, from the baseline (any x86-64) up. */
template <typename Variant>
struct List
{
    const Variant* first;
    size_t count;

    const Variant* begin() const noexcept { return first; }
    const Variant* end() const noexcept { return first + count; }
};

/** The list of a table of variants. */
template <typename Variant, size_t count>
constexpr List<Variant> listOf (const Variant (&table)[count]) noexcept
{
    return { table, count };
}

/** The last variant in the list that the CPU supports (isSupported); the first one must run
    on any x86-64. */
template <typename Variant>
const Variant& best (List<Variant> list) noexcept
{
    const Variant* chosen = list.first;

    for (const auto& v : list)
        if (v.isSupported())
            chosen = &v;

    return *chosen;
}
} // namespace CpuVariants
