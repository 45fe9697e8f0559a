/*
 * Draws a toggle button from one image, with its geometry worked out apart from its drawing. The
 * static helpers take only sizes and flags and touch no member, so the same inputs give the same
 * rectangles and colours. On each paint the button's size, the image's size and the toggle state
 * go through them, and the results are drawn back to front: glow, emblem, then the plate and its
 * text when toggled on.
 */
#include "LogoBypassButton.h"

#include "Look.h"

namespace
{
const juce::Colour bypassRed{ 0xffcc2222 };
}

LogoBypassButton::LogoBypassButton()
    : juce::Button ("Bypass")
{
    // Toggle state on = bypassed; the editor's attachment keeps it in step with "bypass".
    setClickingTogglesState (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTooltip ("Bypass: click para activar/desactivar el procesamiento");
}

LogoBypassButton::~LogoBypassButton() = default;

LogoBypassButton::LogoLayout LogoBypassButton::fitLogo (float bw, float bh, float logoW, float logoH, bool down) noexcept
{
    const auto aspect = logoW / logoH;
    auto w = bw;
    auto h = bw / aspect;

    // Width limits the fit first, and height takes over only if that comes out too tall. A 100 x
    // 50 logo in a 46 x 40 button stays 46 x 23, at y 8.5.
    if (bw / aspect > bh)
    {
        w = aspect * bh;
        h = bh;
    }

    auto lx = bw / 2.0f - w / 2.0f;
    auto ly = bh / 2.0f - h / 2.0f;

    if (down)
    {
        w = juce::jmax (0.0f, w - 2.0f);
        h = juce::jmax (0.0f, h - 2.0f);
        lx += 1.0f;
        ly += 1.0f;
    }

    LogoLayout layout;
    layout.logo = { lx, ly, w, h };
    layout.glow = { lx - 8.0f, ly - 8.0f, juce::jmax (0.0f, w + 16.0f), juce::jmax (0.0f, h + 16.0f) };
    layout.glowCentre = { lx + w / 2.0f, ly + h / 2.0f };
    // The gradient's radius is the distance from the centre to this point, so it follows the
    // emblem's height: 20.7 px for a height of 23.
    layout.glowFadeY = layout.glowCentre.y + 0.9f * h;
    return layout;
}

juce::Rectangle<float> LogoBypassButton::plateArea (float bw, float bh) noexcept
{
    // At a button height of 40 the plate spans y 30 to 39, inset one pixel within the text's band
    // of 29 to 40.
    const auto ph = juce::jmin (bh, 11.0f);
    return { 1.0f, bh - ph + 1.0f, juce::jmax (0.0f, bw - 2.0f), juce::jmax (0.0f, ph - 2.0f) };
}

juce::Rectangle<float> LogoBypassButton::plateTextArea (float bw, float bh) noexcept
{
    const auto ph = juce::jmin (bh, 11.0f);
    return { 0.0f, bh - ph, bw, ph };
}

juce::Colour LogoBypassButton::glowColour (bool bypassed, bool highlighted) noexcept
{
    if (bypassed)
        return bypassRed.withAlpha (highlighted ? 0.35f : 0.18f);

    return TVJ::Col::goldBright.withAlpha (highlighted ? 0.55f : 0.32f);
}

void LogoBypassButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // Returning here also keeps fitLogo from dividing by the height of a missing image.
    if (! logo.isValid())
        return;

    const auto bypassed = getToggleState();
    const auto bw = (float) getWidth();
    const auto bh = (float) getHeight();
    const auto layout = fitLogo (bw, bh, (float) logo.getWidth(), (float) logo.getHeight(), shouldDrawButtonAsDown);

    const auto centre = layout.glowCentre;
    g.setGradientFill (juce::ColourGradient (glowColour (bypassed, shouldDrawButtonAsHighlighted),
                                             centre.x,
                                             centre.y,
                                             juce::Colours::transparentBlack,
                                             centre.x,
                                             layout.glowFadeY,
                                             true));
    g.fillEllipse (layout.glow);

    g.setOpacity (bypassed ? 0.35f : 1.0f);
    // Taking 2 px off both sides alters the pressed rectangle's proportions slightly; centred
    // placement keeps the emblem's own, so 44 x 21 shows a 2:1 logo at 42 x 21.
    g.drawImage (logo, layout.logo, juce::RectanglePlacement::centred, false);
    g.setOpacity (1.0f);

    if (bypassed)
    {
        g.setColour (juce::Colours::black.withAlpha (0.65f));
        g.fillRoundedRectangle (plateArea (bw, bh), 2.0f);

        g.setColour (TVJ::Col::goldBright);
        g.setFont (TVJ::makeFont (8.5f, true, 0.15f));
        g.drawText ("BYPASS", plateTextArea (bw, bh), juce::Justification::centred, true);
    }
}
