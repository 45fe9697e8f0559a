// Command-line entry of the asset generator: renders the five editor images and writes
// them as PNG files; optionally also writes preview crops at the sizes the editor uses.
#include "Assets.h"

#include <juce_events/juce_events.h>

#include <png.h>

#include <csetjmp>
#include <iostream>
#include <vector>

namespace
{

/** Writes 8-bit RGB or RGBA rows the way juce::PNGImageFormat does (alpha unpremultiplied,
    an sBIT chunk), but with every row unfiltered and the strongest deflate level. Images this
    smooth compress about as well without PNG's prediction filters, and a decoder then has far
    less to do: the editor decodes the two film strips each time it opens, so their decode time
    is what matters here, not the last few percent of file size. */
bool writePng (const juce::Image& image, const juce::File& file)
{
    // FileOutputStream appends to an existing file, so start from nothing.
    if (file.existsAsFile() && ! file.deleteFile())
        return false;

    juce::FileOutputStream out (file);

    if (! out.openedOk())
        return false;

    auto* png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    auto* info = png != nullptr ? png_create_info_struct (png) : nullptr;

    if (info == nullptr)
    {
        png_destroy_write_struct (&png, nullptr);
        return false;
    }

    // libpng reports errors by longjmp; nothing with a destructor is made between here and the end.
    const auto width = image.getWidth(), height = image.getHeight();
    const auto alpha = image.hasAlphaChannel();
    std::vector<png_byte> row ((size_t) width * 4);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

    if (setjmp (png_jmpbuf (png)) != 0)
    {
        png_destroy_write_struct (&png, &info);
        return false;
    }

    png_set_write_fn (
        png,
        &out,
        [] (png_structp p, png_bytep data, png_size_t size)
        {
            if (! static_cast<juce::OutputStream*> (png_get_io_ptr (p))->write (data, size))
                png_error (p, "write failed");
        },
        [] (png_structp p)
        { static_cast<juce::OutputStream*> (png_get_io_ptr (p))->flush(); });

    png_set_IHDR (png, info, (png_uint_32) width, (png_uint_32) height, 8, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_set_filter (png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level (png, 9);

    png_color_8 significantBits{};
    significantBits.red = significantBits.green = significantBits.blue = 8;
    significantBits.alpha = alpha ? 8 : 0;
    png_set_sBIT (png, info, &significantBits);
    png_write_info (png, info);

    for (int y = 0; y < height; ++y)
    {
        auto* dst = row.data();

        for (int x = 0; x < width; ++x)
        {
            auto p = pixels.getPixelColour (x, y);
            *dst++ = p.getRed();
            *dst++ = p.getGreen();
            *dst++ = p.getBlue();

            if (alpha)
                *dst++ = p.getAlpha();
        }

        png_write_row (png, row.data());
    }

    png_write_end (png, info);
    png_destroy_write_struct (&png, &info);
    return out.getStatus().wasOk();
}

juce::Image frameOf (const juce::Image& strip, int index)
{
    const auto size = strip.getWidth();
    return strip.getClippedImage ({ 0, index * size, size, size });
}

/** The image drawn the way the editor draws it: scaled with high-quality resampling
    onto its dark background. */
juce::Image onBackground (const juce::Image& image, int w, int h, juce::Colour background)
{
    juce::Image out (juce::Image::RGB, w, h, true);
    juce::Graphics g (out);
    g.fillAll (background);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (image, juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) h), juce::RectanglePlacement::stretchToFit);
    return out;
}

/** Several pictures side by side, each enlarged by an integer factor without smoothing,
    so single pixels can be judged. */
juce::Image sheet (const juce::Array<juce::Image>& images, int zoom, juce::Colour background)
{
    int w = 8, h = 0;

    for (const auto& im : images)
    {
        w += im.getWidth() * zoom + 8;
        h = juce::jmax (h, im.getHeight() * zoom);
    }

    juce::Image out (juce::Image::RGB, w, h + 16, true);
    juce::Graphics g (out);
    g.fillAll (background);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    int x = 8;

    for (const auto& im : images)
    {
        g.drawImage (im, x, 8, im.getWidth() * zoom, im.getHeight() * zoom, 0, 0, im.getWidth(), im.getHeight());
        x += im.getWidth() * zoom + 8;
    }

    return out;
}

void writePreviews (const juce::File& dir, const juce::Image& emblem, const juce::Image& wordmark, const juce::Image& panel, const juce::Image& knob, const juce::Image& meter)
{
    dir.createDirectory();
    const juce::Colour bg (0xff0b0b0f), panelGrey (0xff1a1a1e);

    juce::Array<juce::Image> knobFrames, knobSmall, meterFrames, meterSmall;

    for (auto i : { 0, 32, 63, 64, 95, 127 })
    {
        knobFrames.add (frameOf (knob, i));
        knobSmall.add (onBackground (frameOf (knob, i), 122, 122, panelGrey));
    }

    for (auto i : { 0, 64, 94, 127 })
    {
        meterFrames.add (frameOf (meter, i));
        meterSmall.add (onBackground (frameOf (meter, i), 190, 190, panelGrey));
    }

    writePng (sheet (knobFrames, 1, panelGrey), dir.getChildFile ("knob_frames.png"));
    writePng (sheet (knobSmall, 2, panelGrey), dir.getChildFile ("knob_display_x2.png"));
    writePng (sheet ({ frameOf (knob, 64) }, 3, panelGrey), dir.getChildFile ("knob_frame64_x3.png"));
    writePng (sheet (meterFrames, 1, panelGrey), dir.getChildFile ("meter_frames.png"));
    writePng (sheet ({ frameOf (meter, 94) }, 3, panelGrey), dir.getChildFile ("meter_frame94_x3.png"));
    writePng (sheet (meterSmall, 2, panelGrey), dir.getChildFile ("meter_display_x2.png"));
    writePng (sheet ({ onBackground (emblem, 41, 32, bg) }, 4, bg), dir.getChildFile ("emblem_41x32_x4.png"));
    writePng (sheet ({ emblem }, 1, bg), dir.getChildFile ("emblem_on_dark.png"));
    writePng (sheet ({ emblem }, 1, juce::Colour (0xffe8e8e8)), dir.getChildFile ("emblem_on_light.png"));
    writePng (sheet ({ onBackground (wordmark, 220, 34, bg) }, 3, bg), dir.getChildFile ("wordmark_220x34_x3.png"));
    writePng (sheet ({ wordmark }, 1, bg), dir.getChildFile ("wordmark_on_dark.png"));
    writePng (onBackground (panel, 680, 620, bg), dir.getChildFile ("panel_680x620.png"));
    writePng (panel.getClippedImage ({ 500, 0, 344, 200 }), dir.getChildFile ("panel_crop_top.png"));
}

} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juceInit;

    juce::File outDir, previewDir;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);

        if (arg == "--previews" && i + 1 < argc)
            previewDir = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
        else if (! arg.startsWith ("-") && outDir == juce::File())
            outDir = juce::File::getCurrentWorkingDirectory().getChildFile (arg);
        else
            outDir = juce::File();
    }

    if (outDir == juce::File())
    {
        std::cerr << "usage: brisvane-assetgen <output folder> [--previews <folder>]\n";
        return 2;
    }

    if (! outDir.createDirectory())
    {
        std::cerr << "cannot create " << outDir.getFullPathName() << "\n";
        return 1;
    }

    // The wordmark and the meter's figures are glyph outlines of this face.
    const juce::Font sans (juce::Font::getDefaultSansSerifFontName(), 12.0f, juce::Font::bold);
    std::cout << "sans-serif bold: " << sans.getTypefacePtr()->getName() << " " << sans.getTypefacePtr()->getStyle() << "\n";

    struct Job
    {
        const char* fileName;
        juce::Image (*render)();
        juce::Image image;
    };

    Job jobs[]{ { "logo_tvj.png", AssetGen::renderEmblem, {} },
                { "logo_tovarin.png", AssetGen::renderWordmark, {} },
                { "panel_metal.png", AssetGen::renderPanel, {} },
                { "knob_strip.png", AssetGen::renderKnobStrip, {} },
                { "vu_meter.png", AssetGen::renderVuMeterStrip, {} } };

    for (auto& job : jobs)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        job.image = job.render();
        const auto file = outDir.getChildFile (job.fileName);

        if (! writePng (job.image, file))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            return 1;
        }

        // Read it back the way the editor will, and insist on the same size and channels.
        const auto decoded = juce::ImageFileFormat::loadFrom (file);

        if (decoded.getWidth() != job.image.getWidth() || decoded.getHeight() != job.image.getHeight()
            || decoded.hasAlphaChannel() != job.image.hasAlphaChannel())
        {
            std::cerr << file.getFullPathName() << " does not decode to the image written\n";
            return 1;
        }

        std::cout << job.fileName << ": " << job.image.getWidth() << " x " << job.image.getHeight()
                  << (job.image.hasAlphaChannel() ? " RGBA, " : " RGB, ") << file.getSize() << " bytes, "
                  << juce::roundToInt (juce::Time::getMillisecondCounterHiRes() - start) << " ms\n";
    }

    if (previewDir != juce::File())
        writePreviews (previewDir, jobs[0].image, jobs[1].image, jobs[2].image, jobs[3].image, jobs[4].image);

    return 0;
}
