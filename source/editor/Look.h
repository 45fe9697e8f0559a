// The look shared by the editor, its painting, the look-and-feel and the widgets: the palette and
// the one font factory.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace TVJ
{
/** The seven colours of the panel. Translucent variants are made where they are used, with
    juce::Colour::withAlpha. */
namespace Col
{
    inline const juce::Colour bg{ 0xff0b0b0f };         // near-black background
    inline const juce::Colour panel{ 0xff111111 };      // dark panel
    inline const juce::Colour metalLight{ 0xffd9d9d9 }; // light metal grey
    inline const juce::Colour metalDark{ 0xffb8b8b8 };  // darker metal grey: captions, secondary text
    inline const juce::Colour gold{ 0xfff2b705 };       // accent
    inline const juce::Colour goldBright{ 0xffffe600 }; // bright accent: focus, caret, highlights
    inline const juce::Colour text{ 0xffeaeaea };       // main text
} // namespace Col

/** Every font of the editor comes from here: JUCE's default sans-serif typeface (no font is
    embedded) at the given height, bold or plain, with the extra kerning factor applied. */
inline juce::Font makeFont (float height, bool bold, float extraKerning)
{
    return juce::Font (height, bold ? juce::Font::bold : juce::Font::plain)
        .withExtraKerningFactor (extraKerning);
}

/** Frames in a film strip (a column of square frames as wide as the image): height / width,
    at least 1, so a strip lower than it is wide counts as one frame. */
inline int filmStripFrameCount (const juce::Image& strip) noexcept
{
    const auto frameSize = strip.getWidth();
    return frameSize > 0 ? juce::jmax (1, strip.getHeight() / frameSize) : 1;
}
} // namespace TVJ
