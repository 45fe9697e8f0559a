// The look of every standard control in the editor: film-strip knobs with a gold value arc, the
// dark-and-gold text buttons and combo box of the preset bar, the fonts, and the default colours
// of the controls it leaves to JUCE.
#pragma once

#include "Look.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace TVJ
{
/** Where a knob goes inside the rotary area that juce::Slider hands to drawRotarySlider. */
struct KnobGeometry
{
    juce::Rectangle<float> workArea; // the rotary area less 4 px on every side
    float size = 0.0f;               // s: the smaller side of the work area
    juce::Rectangle<float> knob;     // the square the film-strip frame is scaled into
    juce::Rectangle<float> shadow;   // bounds of the drop-shadow circle, 3 px below the knob
    float arcRadius = 0.0f;          // radius of the track and value arcs, around the knob centre
};

KnobGeometry knobGeometry (int x, int y, int width, int height) noexcept;

/** The knob square snapped to whole pixels (each value truncated toward zero) for drawing the frame. */
juce::Rectangle<int> knobFrameDestination (const KnobGeometry&) noexcept;

/** The frame of a strip with the given number of frames for a slider position of 0..1,
    rounded to the nearest frame and kept inside the strip. */
int knobFrameIndex (float sliderPosition, int frameCount) noexcept;

/** Angles (radians, clockwise from 12 o'clock) of the track and the value arc. */
struct KnobArcs
{
    float trackStart, trackEnd;
    float valueStart, valueEnd;
};

/** With a film strip the arcs keep their own fixed sweep, whatever the slider's rotary angles;
    without one (vector fallback) they follow the slider's rotary angles. */
KnobArcs knobArcs (bool hasFilmStrip, float sliderPosition, float rotaryStartAngle, float rotaryEndAngle) noexcept;

class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    LookAndFeel();
    ~LookAndFeel() override;

    void drawButtonBackground (juce::Graphics&,
                               juce::Button&,
                               const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted,
                               bool shouldDrawButtonAsDown) override;

    void drawButtonText (juce::Graphics&,
                         juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

    void drawComboBox (juce::Graphics&,
                       int width,
                       int height,
                       bool isButtonDown,
                       int buttonX,
                       int buttonY,
                       int buttonW,
                       int buttonH,
                       juce::ComboBox&) override;

    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Font getLabelFont (juce::Label&) override;

    void drawRotarySlider (juce::Graphics&,
                           int x,
                           int y,
                           int width,
                           int height,
                           float sliderPosProportional,
                           float rotaryStartAngle,
                           float rotaryEndAngle,
                           juce::Slider&) override;

    /** The box of drawComboBox with its outline colour already chosen (gold while the box has
        the keyboard focus, its own outline colour otherwise). */
    static void drawComboBoxShape (juce::Graphics&, int width, int height, juce::Colour background, juce::Colour outline);

    /** The decoded knob film strip; invalid until the editor assigns it, which switches the
        knobs to their vector fallback (shadow and arcs only). */
    juce::Image knobStrip;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel)
};
} // namespace TVJ
