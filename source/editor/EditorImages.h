// Decoding the editor's embedded PNGs. Each editor decodes its own five images once, and the two
// film strips, nearly all of that work, decode on worker threads while the rest is built.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <future>

/** Decodes one embedded PNG straight from the module's read-only data (no copy). A missing
    resource gives an invalid image, and every user of it has a fallback. */
juce::Image loadEmbeddedImage (const char* data, int size);

/** One embedded image decoded on a short-lived worker thread of its own, while the thread that
    made the job goes on with other work; take() waits for it. The two film strips are nearly
    all of an editor's decoding work (about 36 million bytes of pixels, 100 ms and more), so
    they decode side by side with each other and with the rest of the editor's construction.
    When no thread can be started, take() decodes on the calling thread instead. */
class ImageDecodeJob
{
public:
    ImageDecodeJob (const char* imageData, int imageSize);

    /** The decoded image, once the worker thread has finished it. */
    juce::Image take();

private:
    const char* data;
    int size;
    std::future<juce::Image> decoded; // its destructor waits for a job that was never taken
};
