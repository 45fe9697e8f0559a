// The four parameters' plain values of a processor in one struct: read as the audio thread
// reads them, set as a host sets them, and compared, for the tests of saved states and presets.
#pragma once

#include "plugin/PluginProcessor.h"
#include "state/ParameterIds.h"

#include <gtest/gtest.h>

#include <utility>

namespace ParameterValues
{
struct Values
{
    float bypass, input, drive, output;
};

/** The raw values, as processBlock reads them. */
inline Values valuesOf (BrisvaneProcessor& processor)
{
    auto raw = [&] (const char* id)
    { return processor.apvts.getRawParameterValue (id)->load(); };
    return { raw (ParameterIds::bypass), raw (ParameterIds::input), raw (ParameterIds::drive), raw (ParameterIds::output) };
}

/** Sets one parameter by its plain value, telling the host. */
inline void set (BrisvaneProcessor& processor, const char* id, float plain)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

/** Sets all four. */
inline void set (BrisvaneProcessor& processor, const Values& v)
{
    for (const auto& [id, plain] : { std::pair{ ParameterIds::bypass, v.bypass }, { ParameterIds::input, v.input }, { ParameterIds::drive, v.drive }, { ParameterIds::output, v.output } })
        set (processor, id, plain);
}

inline void expectValues (BrisvaneProcessor& processor, const Values& expected)
{
    const auto actual = valuesOf (processor);
    EXPECT_FLOAT_EQ (actual.bypass, expected.bypass);
    EXPECT_FLOAT_EQ (actual.input, expected.input);
    EXPECT_FLOAT_EQ (actual.drive, expected.drive);
    EXPECT_FLOAT_EQ (actual.output, expected.output);
}
} // namespace ParameterValues
