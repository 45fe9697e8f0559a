/*
 * Divides the editor's bounds into the rectangles of its parts, using nothing but those bounds and
 * the emblem's proportions. Each removeFrom call returns a strip and shrinks the rectangle it was
 * called on, so the order of the calls is the layout, and moving one shifts whatever is cut later.
 */
#include "EditorLayout.h"

EditorLayout EditorLayout::of (juce::Rectangle<int> bounds, juce::Rectangle<int> emblem) noexcept
{
    EditorLayout l;
    auto area = bounds;

    l.header = area.removeFromTop (72);
    l.footer = area.removeFromBottom (40);
    area.removeFromTop (12);
    area = area.reduced (18, 0);

    l.presetBar = area.removeFromTop (32);
    area.removeFromTop (14);
    l.meters = area.removeFromTop (240);
    area.removeFromTop (12);
    // The knobs get the height left over after 422 px of fixed strips: 178 px of a 600 px editor.
    l.knobs = area;

    // Two 190 × 240 meters with a 24 px gap, centred on the meter band.
    const int meterCentreX = l.meters.getX() + l.meters.getWidth() / 2;
    const int meterTop = l.meters.getY() + (l.meters.getHeight() - 240) / 2;
    // 202 is a meter's width plus half the gap.
    l.inMeter = { meterCentreX - 202, meterTop, 190, 240 };
    l.outMeter = { meterCentreX + 12, meterTop, 190, 240 };

    // Knob row: the larger drive knob in the centre, input and output either side.
    auto row = l.knobs.reduced (18, 14);
    // Below 380 px the drive column shrinks to half the row, leaving the sides the rest.
    const int columnWidth = std::min (190, row.getWidth() / 2);
    const int side = (row.getWidth() - columnWidth) / 2;

    juce::Rectangle<int> centre (row.getX() + side, row.getY(), columnWidth, row.getHeight());
    l.driveLabel = centre.removeFromTop (20);
    l.driveKnob = centre;

    auto left = row.removeFromLeft (side).reduced (8, 18);
    l.inputLabel = left.removeFromTop (16);
    l.inputKnob = left;

    auto right = row.removeFromRight (side).reduced (8, 18);
    l.outputLabel = right.removeFromTop (16);
    l.outputKnob = right;

    auto bar = l.presetBar;
    l.presetDelete = bar.removeFromRight (92);
    bar.removeFromRight (6);
    l.presetSave = bar.removeFromRight (72);
    bar.removeFromRight (12);
    l.presetBack = bar.removeFromLeft (34);
    l.presetNext = bar.removeFromRight (34);
    l.presetBox = bar.reduced (6, 0);

    // The bypass emblem sits at the right of the footer, as wide as its aspect ratio asks.
    const int buttonHeight = std::max (0, l.footer.getHeight() - 8);
    // A 200 × 100 emblem on the 40 px footer gives 32 px high and 64 wide; an empty one would
    // divide by zero, hence the fixed width.
    const int buttonWidth = emblem.getWidth() > 0 && emblem.getHeight() > 0
                                ? juce::roundToInt ((float) buttonHeight * (float) emblem.getWidth() / (float) emblem.getHeight())
                                : 46;
    l.bypass = { l.footer.getX() + std::max (0, l.footer.getWidth() - 24) - buttonWidth,
                 l.footer.getY() + 4,
                 buttonWidth,
                 buttonHeight };

    return l;
}
