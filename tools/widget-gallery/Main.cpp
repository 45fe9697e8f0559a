// brisvane-widget-gallery OUT_DIR: renders the look's widgets, through their own paint code,
// and previews of the embedded images into PNG files, for review of the look without a host.
#include "editor/LogoBypassButton.h"
#include "editor/Look.h"
#include "editor/TVJLookAndFeel.h"
#include "editor/VUMeter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <BinaryData.h>

#include <iostream>

namespace
{
// An image that cannot be decoded is left invalid here; renderImagePreviews later names it on
// stderr and skips it.
struct EmbeddedImages
{
    juce::Image emblem, wordmark, panel, knobStrip, meterStrip;
};

EmbeddedImages decodeEmbeddedImages()
{
    EmbeddedImages images;
    auto decode = [] (const char* data, int size)
    { return juce::ImageFileFormat::loadFrom (data, (size_t) size); };

    images.emblem = decode (BinaryData::logo_tvj_png, BinaryData::logo_tvj_pngSize);
    images.wordmark = decode (BinaryData::logo_tovarin_png, BinaryData::logo_tovarin_pngSize);
    images.panel = decode (BinaryData::panel_metal_png, BinaryData::panel_metal_pngSize);
    images.knobStrip = decode (BinaryData::knob_strip_png, BinaryData::knob_strip_pngSize);
    images.meterStrip = decode (BinaryData::vu_meter_png, BinaryData::vu_meter_pngSize);
    return images;
}

// Holds the output folder and the overall result. A failed write clears ok and the remaining
// pictures are still attempted; main turns the flag into the exit code.
class Gallery
{
public:
    explicit Gallery (juce::File folder)
        : outDir (std::move (folder))
    {
    }

    /** Writes an image as an opaque PNG (everything is drawn onto bg first). */
    void write (const juce::String& name, const juce::Image& image)
    {
        const auto file = outDir.getChildFile (name + ".png");
        // FileOutputStream continues at the end of an existing file, so without the deletion a
        // second run would append its PNG to the old one.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;

        if (out.openedOk() && png.writeImageToStream (image.convertedToFormat (juce::Image::RGB), out))
        {
            std::cout << file.getFullPathName() << "  " << image.getWidth() << " x " << image.getHeight() << "\n";
            return;
        }

        std::cerr << "cannot write " << file.getFullPathName() << "\n";
        ok = false;
    }

    /** A canvas of the given size filled with the panel's background. */
    static juce::Image canvas (int width, int height)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        g.fillAll (TVJ::Col::bg);
        return image;
    }

    /** Paints a component (children included) onto the background, as its parent would. */
    static juce::Image render (juce::Component& component)
    {
        auto image = canvas (component.getWidth(), component.getHeight());
        juce::Graphics g (image);
        // Painting goes straight into the image, so the component needs neither a parent nor a
        // window. The false keeps the component's own alpha in effect.
        component.paintEntireComponent (g, false);
        return image;
    }

    /** Enlarges pixel for pixel, so every drawn pixel can be inspected. */
    static juce::Image zoomed (const juce::Image& image, int factor)
    {
        // Low quality resampling repeats the nearest pixel instead of blending: a 41 x 32 button
        // at factor 4 becomes 164 x 128 with hard edges.
        return image.rescaled (image.getWidth() * factor, image.getHeight() * factor, juce::Graphics::lowResamplingQuality);
    }

    bool ok = true;

private:
    juce::File outDir;
};

void renderKnobs (Gallery& gallery, const juce::Image& strip)
{
    // Declared before the knob so that it is destroyed after it; the knob refers to it without
    // owning it.
    TVJ::LookAndFeel lookAndFeel;
    lookAndFeel.knobStrip = strip;

    juce::Slider knob;
    knob.setLookAndFeel (&lookAndFeel);
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 90, 18);
    // Angles run clockwise from the top, so 1.25 pi is the lower left and 2.75 pi the lower right:
    // a sweep of 270 degrees whose middle, 2 pi, points straight up. The final true stops the knob
    // at its ends.
    knob.setRotaryParameters (1.25f * juce::MathConstants<float>::pi, 2.75f * juce::MathConstants<float>::pi, true);
    knob.setRange (0.0, 1.0);
    knob.textFromValueFunction = [] (double value)
    { return juce::String (juce::roundToInt (value * 100.0)) + " %"; };
    knob.setSize (190, 150);

    // Positions whose nearest strip frame is 0, 64 and 127.
    for (int frame : { 0, 64, 127 })
    {
        knob.setValue (frame / 127.0, juce::dontSendNotification);
        // For frame 0 the slider already holds 0, so setValue changes nothing and the box would
        // keep text made before textFromValueFunction was set. Frame 64 is 64 / 127 = 0.504 and
        // reads "50 %".
        knob.updateText();
        gallery.write ("knob-frame-" + juce::String (frame).paddedLeft ('0', 3), Gallery::render (knob));
    }

    // Taking the strip away from the look shows how it draws a knob that has no frames to use.
    lookAndFeel.knobStrip = {};
    knob.setValue (0.5, juce::dontSendNotification);
    knob.updateText();
    gallery.write ("knob-fallback", Gallery::render (knob));

    // Detached before the look goes out of scope, since JUCE expects no component to be using a
    // look that is being destroyed.
    knob.setLookAndFeel (nullptr);
}

void renderMeters (Gallery& gallery, const juce::Image& strip)
{
    VUMeter meter;
    meter.filmStrip = strip;
    meter.caption = "IN";
    meter.setSize (190, 240);

    for (int frame : { 0, 94, 127 })
    {
        // The frame is chosen directly, so each picture is repeatable: no level is fed in and no
        // time has to pass.
        meter.frameIndex = frame;
        gallery.write ("meter-frame-" + juce::String (frame).paddedLeft ('0', 3), Gallery::render (meter));
    }
}

void renderBypassButton (Gallery& gallery, const juce::Image& emblem)
{
    LogoBypassButton button;
    button.logo = emblem;
    button.setSize (41, 32);

    // Each row gives one button state and the part of the file name that identifies it; a new row
    // adds a plain picture and an enlarged one.
    const struct
    {
        const char* name;
        bool bypassed;
        juce::Button::ButtonState state;
    } states[] = {
        { "active", false, juce::Button::buttonNormal },
        { "hovered", false, juce::Button::buttonOver },
        { "pressed", false, juce::Button::buttonDown },
        { "bypassed", true, juce::Button::buttonNormal },
        { "bypassed-hovered", true, juce::Button::buttonOver },
    };

    for (const auto& s : states)
    {
        // The toggle state carries the bypass and setState imitates the mouse, so hovering and
        // pressing can be drawn without any input events.
        button.setToggleState (s.bypassed, juce::dontSendNotification);
        button.setState (s.state);
        const auto image = Gallery::render (button);
        gallery.write (juce::String ("bypass-") + s.name, image);
        gallery.write (juce::String ("bypass-") + s.name + "-4x", Gallery::zoomed (image, 4));
    }
}

void renderPresetBarControls (Gallery& gallery)
{
    TVJ::LookAndFeel lookAndFeel;

    juce::TextButton button ("SAVE");
    button.setLookAndFeel (&lookAndFeel);
    button.setSize (72, 32);

    const struct
    {
        const char* name;
        juce::Button::ButtonState state;
    } states[] = {
        { "idle", juce::Button::buttonNormal },
        { "hover", juce::Button::buttonOver },
        { "down", juce::Button::buttonDown },
    };

    for (const auto& s : states)
    {
        button.setState (s.state);
        gallery.write (juce::String ("textbutton-") + s.name, Gallery::render (button));
    }

    juce::ComboBox box;
    box.setLookAndFeel (&lookAndFeel);
    box.addItem ("Console Warm", 1);
    box.setSelectedId (1, juce::dontSendNotification);
    box.setSize (382, 32);
    gallery.write ("combobox", Gallery::render (box));

    // Both controls let go of the shared look here, while it still exists.
    box.setLookAndFeel (nullptr);
    button.setLookAndFeel (nullptr);
}

/** 16 frames of a film strip, evenly spread from the first to the last, in two rows. */
juce::Image contactSheet (const juce::Image& strip, int cell)
{
    constexpr int columns = 8, rows = 2, count = columns * rows;
    // The strip is read as square frames stacked from top to bottom, so its width is also the
    // height of one frame.
    const auto frameSize = strip.getWidth();
    const auto frames = TVJ::filmStripFrameCount (strip);
    const auto labelHeight = 12;

    auto sheet = Gallery::canvas (columns * cell, rows * (cell + labelHeight));
    juce::Graphics g (sheet);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.setFont (TVJ::makeFont (9.0f, true, 0.0f));
    g.setColour (TVJ::Col::metalDark);

    for (int i = 0; i < count; ++i)
    {
        // Dividing by count - 1 puts both the first and the last frame on the sheet. With 128
        // frames, i = 1 gives 8.47, so frame 8, and i = 15 gives exactly 127.
        const auto frame = juce::roundToInt (i * (frames - 1) / (double) (count - 1));
        const auto x = (i % columns) * cell;
        // Integer division picks the row: with cells of 60, i = 9 lands in column 1 of row 1, at x
        // = 60 and y = 72, because each row also holds a 12 pixel label.
        const auto y = (i / columns) * (cell + labelHeight);
        g.drawImage (strip, x, y, cell, cell, 0, frame * frameSize, frameSize, frameSize, false);
        g.drawText (juce::String (frame), x, y + cell, cell, labelHeight, juce::Justification::centred, false);
    }

    return sheet;
}

/** An image drawn onto the background, scaled by a factor. */
juce::Image preview (const juce::Image& image, float scale)
{
    // Sizes are rounded to whole pixels: 301 at a scale of 0.25 gives 75.
    const auto w = juce::roundToInt ((float) image.getWidth() * scale);
    const auto h = juce::roundToInt ((float) image.getHeight() * scale);
    auto result = Gallery::canvas (w, h);
    juce::Graphics g (result);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (image, 0, 0, w, h, 0, 0, image.getWidth(), image.getHeight(), false);
    return result;
}

void renderImagePreviews (Gallery& gallery, const EmbeddedImages& images)
{
    // Scaled down to keep the folder small; the strips as contact sheets of square cells.
    const struct
    {
        const char* name;
        // A reference into the caller's images, which outlive this table. A sheetCell above 0
        // selects a contact sheet and leaves scale unused; 0 selects a scaled preview.
        const juce::Image& image;
        float scale;
        int sheetCell;
    } previews[] = {
        { "image-logo_tvj", images.emblem, 0.5f, 0 },
        { "image-logo_tovarin", images.wordmark, 0.5f, 0 },
        { "image-panel_metal", images.panel, 0.25f, 0 },
        { "image-knob_strip", images.knobStrip, 0.0f, 60 },
        { "image-vu_meter", images.meterStrip, 0.0f, 90 },
    };

    for (const auto& p : previews)
    {
        // A skipped image does not clear gallery.ok, so it leaves the exit code as it is.
        if (! p.image.isValid())
            std::cerr << "skipped " << p.name << ": not embedded or not decodable\n";
        else if (p.sheetCell > 0)
            gallery.write (p.name, contactSheet (p.image, p.sheetCell));
        else
            gallery.write (p.name, preview (p.image, p.scale));
    }
}
} // namespace

int main (int argc, char** argv)
{
    // The exit code is 2 for wrong usage, 1 when the folder or a picture could not be written, and
    // 0 otherwise.
    if (argc != 2)
    {
        std::cerr << "usage: brisvane-widget-gallery OUT_DIR\n";
        return 2;
    }

    // Has to exist before any component or font is used, and being declared first it also shuts
    // JUCE down after the images and the gallery are gone.
    juce::ScopedJuceInitialiser_GUI juce;

    // A relative OUT_DIR is resolved against the working directory; an absolute one is taken as it
    // stands.
    const auto outDir = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));

    // Also succeeds when the folder already exists, so a run can be repeated into the same place.
    if (! outDir.createDirectory())
    {
        std::cerr << "cannot create " << outDir.getFullPathName() << "\n";
        return 1;
    }

    const auto images = decodeEmbeddedImages();

    Gallery gallery (outDir);
    renderKnobs (gallery, images.knobStrip);
    renderMeters (gallery, images.meterStrip);
    renderBypassButton (gallery, images.emblem);
    renderPresetBarControls (gallery);
    renderImagePreviews (gallery, images);

    return gallery.ok ? 0 : 1;
}
