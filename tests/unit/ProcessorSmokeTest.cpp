/*
 * Checks a newly constructed processor's name, active preset and drive value, with no
 * prepareToPlay call and no audio.
 */
#include "PluginProcessor.h"

#include <gtest/gtest.h>

TEST (Processor, StartsOnInitBypassWithNameBrisvane)
{
    BrisvaneProcessor processor;
    EXPECT_EQ (processor.getName(), "Brisvane");
    EXPECT_EQ (processor.presetManager.getActivePresetName(), "Init (Bypass)");
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("drive")->load(), 0.0f);
}
