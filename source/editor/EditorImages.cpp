/*
 * Turns embedded PNG bytes into images, on a worker thread when one starts and otherwise inside
 * take().
 */
#include "EditorImages.h"

#include <system_error>

juce::Image loadEmbeddedImage (const char* data, int size)
{
    if (data == nullptr || size <= 0)
        return {};

    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}

ImageDecodeJob::ImageDecodeJob (const char* imageData, int imageSize)
    : data (imageData)
    , size (imageSize)
{
    try
    {
        decoded = std::async (std::launch::async, loadEmbeddedImage, data, size);
    }
    catch (const std::system_error&)
    {
        // No thread could be started: take() decodes on the calling thread.
    }
}

juce::Image ImageDecodeJob::take()
{
    // get() empties the future, so a second take() would decode the image again on the calling
    // thread.
    return decoded.valid() ? decoded.get() : loadEmbeddedImage (data, size);
}
