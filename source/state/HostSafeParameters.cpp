#include "HostSafeParameters.h"

#include <cmath>

namespace
{
// JUCE keeps each parameter's value in a private member and makes setValue private too, so
// an override can neither call JUCE's setValue nor write the value by name. A pointer to a
// private member may still be named in an explicit instantiation (the standard does not apply
// access checking there), and that is how the overrides below write the very storage that
// JUCE's get(), getValue() and the saved state read. Nothing else of JUCE's class changes.
template <typename Tag, typename Tag::Type member>
struct MemberExposer
{
    friend typename Tag::Type memberOf (Tag) noexcept { return member; }
};

struct FloatValue
{
    using Type = std::atomic<float> juce::AudioParameterFloat::*;
    friend Type memberOf (FloatValue) noexcept;
};

struct BoolValue
{
    using Type = std::atomic<float> juce::AudioParameterBool::*;
    friend Type memberOf (BoolValue) noexcept;
};

template struct MemberExposer<FloatValue, &juce::AudioParameterFloat::value>;
template struct MemberExposer<BoolValue, &juce::AudioParameterBool::value>;
} // namespace

void HostSafeParameterFloat::setValue (float newValue)
{
    // Not a number: no value at all, so the parameter stays where it is.
    if (std::isnan (newValue))
        return;

    // As JUCE's own setValue: convertFrom0to1 limits to 0..1 (infinities included), maps to the
    // range and snaps to the interval.
    this->*memberOf (FloatValue{}) = convertFrom0to1 (newValue);
    valueChanged (get());
}

void HostSafeParameterBool::setValue (float newValue)
{
    if (std::isnan (newValue))
        return;

    // JUCE stores the normalised value unchanged (get() is value >= 0.5); keep it within 0..1.
    this->*memberOf (BoolValue{}) = juce::jlimit (0.0f, 1.0f, newValue);
    valueChanged (get());
}
