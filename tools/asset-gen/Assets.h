// The five editor images, each drawn from nothing but code and fixed seeds.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace AssetGen
{

/** Number of frames in each film strip; frame i sits at rows i * width. */
constexpr int stripFrames = 128;

juce::Image renderEmblem();       // 320 x 251 ARGB: gold monogram interlocked with a silver ring
juce::Image renderWordmark();     // 700 x 108 ARGB: the maker's name in silver and gold
juce::Image renderPanel();        // 1344 x 768 RGB: dark brushed metal with a sheen at the top
juce::Image renderKnobStrip();    // 150 x 19200 ARGB: 128 frames of a knurled black knob
juce::Image renderVuMeterStrip(); // 220 x 28160 ARGB: 128 frames of a round VU meter

} // namespace AssetGen
