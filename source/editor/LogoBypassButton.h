// The bypass switch, drawn as the maker's emblem: a gold glow while the effect runs; a red glow,
// a dimmed emblem and a "BYPASS" plate while it is bypassed (toggle state on).
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class LogoBypassButton : public juce::Button
{
public:
    LogoBypassButton();
    ~LogoBypassButton() override;

    /** Where the emblem and its glow go in a button of bw x bh. */
    struct LogoLayout
    {
        juce::Rectangle<float> logo;   // the emblem, fitted with its aspect ratio and centred
        juce::Rectangle<float> glow;   // the glow ellipse, 8 px beyond the emblem on every side
        juce::Point<float> glowCentre; // where the glow colour is strongest
        float glowFadeY = 0.0f;        // y where the radial glow reaches transparent (below the centre)
    };

    /** The emblem of logoW x logoH fitted into (0, 0, bw, bh); while pressed it shrinks by one
        pixel on every side about the same centre. */
    static LogoLayout fitLogo (float bw, float bh, float logoW, float logoH, bool down) noexcept;

    /** The dark plate along the bottom edge, and the rectangle its "BYPASS" text is centred in.
        Neither moves while the button is pressed. */
    static juce::Rectangle<float> plateArea (float bw, float bh) noexcept;
    static juce::Rectangle<float> plateTextArea (float bw, float bh) noexcept;

    static juce::Colour glowColour (bool bypassed, bool highlighted) noexcept;

    /** The decoded emblem; without a valid one the button draws nothing but still toggles. */
    juce::Image logo;

protected:
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LogoBypassButton)
};
