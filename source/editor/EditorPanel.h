// The panel behind the editor's controls: the brushed-metal background with its vignette and
// bevels, the header with the wordmark, title and gold rule, the recessed knob panel and the
// footer line. It paints from its two images and the three bands it is given, and keeps an image
// of itself on the device pixels it was last painted on.
#pragma once

#include "DeviceGrid.h"

#include <juce_graphics/juce_graphics.h>

class EditorPanel
{
public:
    /** The brushed-metal plate and the maker's wordmark. Either may be invalid (a resource that
        did not decode): the panel then shows the plain gradient, or no wordmark. */
    juce::Image plate, wordmark;

    /** Where the header, the knob panel and the footer go, in the coordinates painted in. */
    juce::Rectangle<int> header, knobs, footer;

    /** Paints the panel over bounds. Every meter's frame change repaints the panel behind the
        meter, and drawing the plate resampled costs a hundred times more than copying what it
        gives, so the panel is painted once into an image of the device pixels it covers and
        copied from there at whole pixels. That image is made again when the scale painted at,
        the bounds, the bands or the images change, and the old one goes. */
    void paint (juce::Graphics&, juce::Rectangle<int> bounds);

    /** The panel painted afresh, as paint() paints it into its kept image. */
    void paintAfresh (juce::Graphics&, juce::Rectangle<int> bounds) const;

private:
    // The panel as paintAfresh paints it on the device pixels of one paint's grid, and what it
    // was painted from.
    struct KeptImage
    {
        juce::Image image;
        DeviceGrid grid;
        juce::Point<int> topLeft; // the device pixel of the image's top-left, as grid counts it
        juce::Rectangle<int> bounds;
        juce::Image plate, wordmark;
        juce::Rectangle<int> header, knobs, footer;

        bool madeFor (const EditorPanel&, juce::Rectangle<int> bounds, const DeviceGrid&) const noexcept;
    };

    KeptImage kept;
};
