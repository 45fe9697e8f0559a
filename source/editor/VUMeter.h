// A passive VU meter: one frame of the meter film strip with a caption under it. The editor's
// timer picks the frame; the meter only draws it and never takes mouse clicks.
#pragma once

#include "DeviceGrid.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>
#include <vector>

class VUMeter : public juce::Component
{
public:
    VUMeter();
    ~VUMeter() override;

    void paint (juce::Graphics&) override;

    /** First row of the frame drawn for frameIndex in a strip of square frames of the given
        size: frames below 0 show the first frame, frames past the end the last one. */
    static int sourceRow (int frameIndex, int stripWidth, int stripHeight) noexcept;

    /** Where the frame goes: the full width, and a square of that width from the top edge, or
        the whole height when the meter is wider than it is high. */
    static juce::Rectangle<int> destination (int width, int height) noexcept;

    /** The caption's strip along the bottom edge: 20 px, or the whole meter if it is lower. */
    static juce::Rectangle<int> captionArea (int width, int height) noexcept;

    /** Repaints the meter after frameIndex changed from previousFrame. When the meter last drew
        its frames from the resampled frames it keeps, only the rectangle in which the two
        frames differ is repainted, and nothing when they do not differ at all; otherwise the
        whole meter. */
    void repaintFrameChange (int previousFrame);

    /** Resamples up to count of the frames this meter has not shown yet, on the device pixels
        of its last paint, so that none costs a resampling when it is first shown. Does nothing
        until the meter has painted from kept frames at its size and scale. False once every
        frame is made. */
    bool prepareKeptFrames (int count);

    /** Draws from the same kept frames as another meter of the same size and strip, painted at
        the same scale and position within a device pixel: a meter for which any of these
        differs makes its own as soon as it paints, and the two share again once they agree. */
    void shareKeptFramesWith (VUMeter& other);

    // Message thread only (the editor's timer and painting). Whoever changes filmStrip,
    // caption or frameIndex repaints the meter afterwards.
    juce::Image filmStrip; // the decoded meter strip; invalid leaves the meter blank
    juce::String caption;  // text under the meter, none when empty
    float level = 0.0f;    // the editor timer's smoothed peak, linear gain
    int frameIndex = 0;    // frame to draw, 0 (needle at rest) to the strip's last

private:
    /** The frames resampled onto the device pixels of the meter's paint, made the first time
        each is drawn and kept while the strip, the meter's size and the grid it is painted on
        stay the same. Frames differ from one another only around the needle, so one frame (the
        middle one) is kept whole and every other frame as the rectangle in which its pixels
        differ from it. */
    struct PreparedFrames
    {
        struct Patch
        {
            bool made = false;
            juce::Rectangle<int> area; // within pixels; empty: the frame is the middle frame's pixels
            juce::Image pixels;
        };

        juce::Image strip; // what they were made from
        juce::Rectangle<int> destination;
        DeviceGrid grid;
        juce::Rectangle<int> pixels; // the destination's device pixels, as grid counts them
        int middleFrame = 0;
        juce::Image middle;
        std::vector<Patch> patches;
        int madeCount = 0; // patches made besides the middle frame's
    };

    /** One frame of the strip drawn into the destination, resampled at high quality. */
    static void drawResampledFrame (juce::Graphics&, const juce::Image& strip, int row, juce::Rectangle<int> destination);

    const PreparedFrames::Patch& preparedFrame (int frame, juce::Rectangle<int> destination, const DeviceGrid&);
    static bool framesFit (const PreparedFrames&, const juce::Image& strip, juce::Rectangle<int> destination, const DeviceGrid&) noexcept;
    bool keptFramesMatch (juce::Rectangle<int> destination, const DeviceGrid&) const noexcept;
    void drawKeptFrame (juce::Graphics&, const DeviceGrid&, const PreparedFrames::Patch&) const;

    std::shared_ptr<PreparedFrames> prepared = std::make_shared<PreparedFrames>();
    juce::Component::SafePointer<VUMeter> sharingPartner; // the meter shareKeptFramesWith named
    std::optional<DeviceGrid> lastPaintGrid;              // set when the last paint drew from kept frames

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VUMeter)
};
