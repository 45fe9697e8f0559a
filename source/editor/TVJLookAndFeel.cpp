/*
 * Paints the editor's rotary knobs, text buttons and combo boxes, and sets default colours for
 * standard controls. Pure helper functions turn a rotary area and a slider position into
 * rectangles, a film-strip frame number and arc angles; drawRotarySlider calls them in turn and
 * does the painting. Whether knobStrip holds a valid image decides both if a frame is drawn and
 * which sweep the arcs use. The combo box reads its colours through findColour, while buttons are
 * painted straight from the Col palette.
 */
#include "TVJLookAndFeel.h"

namespace TVJ
{
namespace
{
    // The value arc's own sweep when the knob is drawn from the film strip: 215 deg to
    // 504.8 deg, 289.8 deg (1.61 pi) at full scale, independent of the slider's rotary angles.
    constexpr float stripArcStart = 3.7524579f;
    constexpr float stripArcEnd = 8.810422f;
    // Must stay equal to stripArcEnd minus stripArcStart: the track is drawn to the end angle, the
    // value arc to start plus position times sweep, and the two meet at full scale only while
    // these agree.
    constexpr float stripArcSweep = 5.0579643f;

    constexpr float cornerRadius = 5.0f;

    void strokeArc (juce::Graphics& g, float cx, float cy, float radius, float from, float to, float thickness)
    {
        // The final true starts a new sub-path at the arc's first point; otherwise a straight line
        // would lead into the arc. The rounded caps extend half the thickness beyond both angles.
        juce::Path arc;
        arc.addCentredArc (cx, cy, radius, radius, 0.0f, from, to, true);
        g.strokePath (arc, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
} // namespace

KnobGeometry knobGeometry (int x, int y, int width, int height) noexcept
{
    KnobGeometry geo;
    // The 4 px margin gives the widest glow stroke room: 9 px wide on a radius of s / 2 - 1, it
    // reaches 3.5 px past the work area's smaller side. Sides under 8 px clamp to zero rather than
    // going negative.
    geo.workArea = { (float) x + 4.0f,
                     (float) y + 4.0f,
                     (float) juce::jmax (0, width - 8),
                     (float) juce::jmax (0, height - 8) };

    // The smaller side sets the scale and the knob is centred on the longer one. An area of 100 x
    // 120 at the origin gives s = 92 and a centre of (50, 60).
    const auto s = juce::jmin (geo.workArea.getWidth(), geo.workArea.getHeight());
    const auto cx = geo.workArea.getCentreX();
    const auto cy = geo.workArea.getCentreY();
    geo.size = s;

    // The knob square leaves 7 % of s on each side for the shadow and the arcs.
    const auto u = 0.07f * s;
    const auto k = juce::jmax (0.0f, s - 2.0f * u);
    // With s = 92, u is 6.44 and k is 79.12, so the knob square starts at (10.44, 20.44).
    geo.knob = { cx - s / 2.0f + u, cy - s / 2.0f + u, k, k };

    const auto kcx = geo.knob.getX() + k / 2.0f;
    const auto kcy = geo.knob.getY() + k / 2.0f;
    // The shadow is 5 % of s wider than the knob on each side: 79.12 + 9.2 = 88.32 for s = 92.
    const auto d = juce::jmax (0.0f, k + 2.0f * (0.05f * s));
    geo.shadow = { kcx - d / 2.0f, kcy + 3.0f - d / 2.0f, d, d };

    // Zero or negative once s is 2 or less; drawRotarySlider tests for that before stroking.
    geo.arcRadius = s / 2.0f - 1.0f;
    return geo;
}

juce::Rectangle<int> knobFrameDestination (const KnobGeometry& geo) noexcept
{
    return { (int) geo.knob.getX(), (int) geo.knob.getY(), (int) geo.knob.getWidth(), (int) geo.knob.getHeight() };
}

int knobFrameIndex (float sliderPosition, int frameCount) noexcept
{
    const auto last = juce::jmax (1, frameCount) - 1;
    // Adding 0.5 makes the later truncation round to nearest: with 101 frames, position 0.256
    // gives 26.1 and so frame 26. A frame count of zero or less is treated as one frame.
    const auto index = (float) last * sliderPosition + 0.5f;

    // Also catches a NaN position, which must not reach the integer conversion.
    if (! (index >= 1.0f))
        return 0;

    // Position 1 lands half a frame past the last one, so it is capped here, as is a position
    // above 1, before the conversion to int.
    if (index >= (float) last)
        return last;

    return (int) index;
}

KnobArcs knobArcs (bool hasFilmStrip, float sliderPosition, float rotaryStartAngle, float rotaryEndAngle) noexcept
{
    // At position 0.5 the value arc ends at 3.752 + 2.529 = 6.281 radians, almost exactly 12
    // o'clock after one full turn.
    if (hasFilmStrip)
        return { stripArcStart, stripArcEnd, stripArcStart, stripArcStart + sliderPosition * stripArcSweep };

    return { rotaryStartAngle,
             rotaryEndAngle,
             rotaryStartAngle,
             rotaryStartAngle + sliderPosition * (rotaryEndAngle - rotaryStartAngle) };
}

//==============================================================================
LookAndFeel::LookAndFeel()
{
    setColour (juce::Slider::textBoxTextColourId, Col::text);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::Label::textColourId, Col::text);
    // drawComboBox looks up the background and outline ids on the box itself, so a colour set on
    // one box overrides these defaults.
    setColour (juce::ComboBox::backgroundColourId, Col::bg);
    setColour (juce::ComboBox::textColourId, Col::text);
    setColour (juce::ComboBox::outlineColourId, Col::metalDark.withAlpha (0.6f));
    setColour (juce::ComboBox::arrowColourId, Col::gold);
    setColour (juce::PopupMenu::backgroundColourId, Col::panel);
    setColour (juce::PopupMenu::textColourId, Col::text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Col::gold);
    setColour (juce::PopupMenu::highlightedTextColourId, Col::bg);
    setColour (juce::TextButton::buttonColourId, Col::bg);
    setColour (juce::TextButton::textColourOffId, Col::text);
    setColour (juce::TextButton::textColourOnId, Col::bg);
    setColour (juce::TextEditor::backgroundColourId, Col::bg);
    setColour (juce::TextEditor::textColourId, Col::text);
    setColour (juce::TextEditor::highlightColourId, Col::gold.withAlpha (0.5f));
    setColour (juce::TextEditor::highlightedTextColourId, Col::text);
    setColour (juce::TextEditor::outlineColourId, Col::gold.withAlpha (0.6f));
    setColour (juce::TextEditor::focusedOutlineColourId, Col::goldBright);
    setColour (juce::CaretComponent::caretColourId, Col::goldBright);
    setColour (juce::BubbleComponent::backgroundColourId, Col::panel);
    setColour (juce::BubbleComponent::outlineColourId, Col::gold);
}

LookAndFeel::~LookAndFeel() = default;

// Every text button looks the same whatever colours or toggle state it holds: the background
// colour argument is deliberately ignored.
void LookAndFeel::drawButtonBackground (juce::Graphics& g,
                                        juce::Button& button,
                                        const juce::Colour&,
                                        bool shouldDrawButtonAsHighlighted,
                                        bool shouldDrawButtonAsDown)
{
    // The half-pixel inset centres the 1 px outline within the outermost pixels, so the
    // component's edge does not clip it.
    const auto r = button.getLocalBounds().toFloat().reduced (0.5f);

    // Down is tested first because a pressed button can be reported as highlighted too.
    if (shouldDrawButtonAsDown)
        g.setGradientFill (juce::ColourGradient (Col::goldBright, r.getX(), r.getY(), Col::gold, r.getX(), r.getBottom(), false));
    else if (shouldDrawButtonAsHighlighted)
        g.setColour (Col::gold.withAlpha (0.22f));
    else
        g.setColour (Col::bg);

    g.fillRoundedRectangle (r, cornerRadius);

    // Replaces the gradient or fill colour set above, which would otherwise paint the outline as
    // well.
    g.setColour (shouldDrawButtonAsDown || shouldDrawButtonAsHighlighted ? Col::gold : Col::metalDark.withAlpha (0.6f));
    g.drawRoundedRectangle (r, cornerRadius, 1.0f);
}

void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool shouldDrawButtonAsDown)
{
    g.setFont (makeFont (13.0f, true, 0.05f));
    // The pressed background is the gold gradient, so the text switches colour to stay readable on
    // it.
    g.setColour (shouldDrawButtonAsDown ? Col::bg : Col::text);
    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, true);
}

void LookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    // Passing false counts focus on the box itself only, not on a child component.
    drawComboBoxShape (g,
                       width,
                       height,
                       box.findColour (juce::ComboBox::backgroundColourId),
                       box.hasKeyboardFocus (false) ? Col::gold : box.findColour (juce::ComboBox::outlineColourId));
}

void LookAndFeel::drawComboBoxShape (juce::Graphics& g, int width, int height, juce::Colour background, juce::Colour outline)
{
    const auto w = (float) width;
    const auto h = (float) height;

    g.setColour (background);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, cornerRadius);

    g.setColour (outline);
    // The stroke is inset by half its width; the clamps keep a box under 1 px from getting a
    // negative size.
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f), cornerRadius, 1.0f);

    // A small downward arrow centred 16 px from the right edge.
    juce::Path arrow;
    // In a 200 x 30 box the corners are (180, 13), (188, 13) and (184, 18).
    arrow.addTriangle (w - 20.0f, h / 2.0f - 2.0f, w - 12.0f, h / 2.0f - 2.0f, w - 16.0f, h / 2.0f + 3.0f);
    g.setColour (Col::gold);
    g.fillPath (arrow);
}

juce::Font LookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return makeFont (14.0f, true, 0.0f);
}

// Every label gets this font, whatever font the label itself holds.
juce::Font LookAndFeel::getLabelFont (juce::Label&)
{
    return makeFont (12.0f, true, 0.12f);
}

void LookAndFeel::drawRotarySlider (juce::Graphics& g,
                                    int x,
                                    int y,
                                    int width,
                                    int height,
                                    float sliderPosProportional,
                                    float rotaryStartAngle,
                                    float rotaryEndAngle,
                                    juce::Slider&)
{
    const auto geo = knobGeometry (x, y, width, height);
    const auto kcx = geo.knob.getCentreX();
    const auto kcy = geo.knob.getCentreY();

    const auto d = geo.shadow.getWidth();
    // A radial gradient centred on the knob, not on the lower shadow circle. Its radius of 0.6 d
    // exceeds the circle's 0.5 d, so the shadow still has a faint edge where the ellipse cuts it,
    // slightly stronger at the top than at the bottom.
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.65f), kcx, kcy, juce::Colours::transparentBlack, kcx, kcy + 0.6f * d, true));
    g.fillEllipse (geo.shadow);

    const auto hasStrip = knobStrip.isValid();

    if (hasStrip)
    {
        // Frames are square and stacked vertically, so the strip's width is also the frame height
        // and the row step: frame 3 of a 160 px wide strip starts at row 480.
        const auto frameSize = knobStrip.getWidth();
        const auto index = knobFrameIndex (sliderPosProportional, filmStripFrameCount (knobStrip));
        const auto dest = knobFrameDestination (geo);

        // The resampling quality is whatever the context holds: the knob square is close to
        // the frame size, so the default is enough.
        g.drawImage (knobStrip,
                     dest.getX(),
                     dest.getY(),
                     dest.getWidth(),
                     dest.getHeight(),
                     0,
                     index * frameSize,
                     frameSize,
                     frameSize,
                     false);
    }

    // A work area of 2 px or less leaves no room for an arc.
    if (geo.arcRadius <= 0.0f)
        return;

    // Uses the same hasStrip as the frame drawing, so the arcs' sweep cannot disagree with what
    // was painted.
    const auto arcs = knobArcs (hasStrip, sliderPosProportional, rotaryStartAngle, rotaryEndAngle);
    const auto r = geo.arcRadius;

    g.setColour (Col::metalDark.withAlpha (0.15f));
    strokeArc (g, kcx, kcy, r, arcs.trackStart, arcs.trackEnd, 3.0f);

    // The glow: two wide translucent strokes under a gradient core, lower-left to upper-right.
    g.setColour (Col::gold.withAlpha (0.12f));
    // Widest stroke first: each narrower one covers the middle of the last, leaving the
    // translucent edges visible as the glow.
    strokeArc (g, kcx, kcy, r, arcs.valueStart, arcs.valueEnd, 9.0f);
    g.setColour (Col::gold.withAlpha (0.28f));
    strokeArc (g, kcx, kcy, r, arcs.valueStart, arcs.valueEnd, 6.0f);
    g.setGradientFill (juce::ColourGradient (Col::gold, geo.knob.getX(), geo.knob.getBottom(), Col::goldBright, geo.knob.getRight(), geo.knob.getY(), false));
    strokeArc (g, kcx, kcy, r, arcs.valueStart, arcs.valueEnd, 3.0f);
}
} // namespace TVJ
