// Where the editor's bands and controls go, as a pure function of the editor's bounds and the size
// of the bypass emblem: resized() places the children at these rectangles and the panel paints
// its header, knob panel and footer from them.
#pragma once

#include <juce_graphics/juce_graphics.h>

struct EditorLayout
{
    /** The bands, top to bottom: header, preset bar, meters, knobs, footer (with gaps). */
    juce::Rectangle<int> header, presetBar, meters, knobs, footer;

    // The preset bar: < [box] > SAVE DELETE. The name editor opens over the box.
    juce::Rectangle<int> presetBack, presetBox, presetNext, presetSave, presetDelete;

    juce::Rectangle<int> inMeter, outMeter;

    juce::Rectangle<int> inputLabel, inputKnob;
    juce::Rectangle<int> driveLabel, driveKnob;
    juce::Rectangle<int> outputLabel, outputKnob;

    juce::Rectangle<int> bypass;

    /** The layout of an editor of these bounds whose bypass emblem image has this width and
        height; an emblem with no pixels (it did not decode) gets a 46 px wide button. */
    static EditorLayout of (juce::Rectangle<int> bounds, juce::Rectangle<int> emblem) noexcept;
};
