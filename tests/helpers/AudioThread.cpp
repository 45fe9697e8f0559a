/*
 * Drives a processor from a second thread with generated audio in blocks of changing size and
 * measures what comes back. One launch leads into a loop that fills a buffer, has it processed in
 * place, scans it and publishes the tallies through atomics, until a flag is cleared and the
 * thread is joined.
 */
#include "AudioThread.h"

#include <cmath>

AudioThread::AudioThread (BrisvaneProcessor& p, int channels, int maxSize, unsigned seed)
    : processor (p)
    , numChannels (channels)
    , maxBlockSize (maxSize)
    , state (seed * 2654435761u + 1u)
    , storage (channels, maxSize)
{
}

AudioThread::~AudioThread()
{
    // Joining here matters because destroying a std::thread that is still joinable calls
    // std::terminate.
    stop();
}

void AudioThread::start()
{
    keepRunning = true;
    thread = std::thread ([this]
                          { run(); });
}

void AudioThread::stop()
{
    keepRunning = false;

    if (thread.joinable())
        thread.join();
}

void AudioThread::run()
{
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> block;
    double phase = 0.0;
    // These two tallies begin at zero in each run, so a restart replaces the published values,
    // while blocks keeps adding up.
    long long bad = 0;
    float peak = 0.0f;

    while (keepRunning.load (std::memory_order_relaxed))
    {
        // A small linear congruential generator: the same sequence of sizes every run.
        state = state * 1664525u + 1013904223u;
        const unsigned pick = state >> 8;
        // A pick of 16 gives 1 + 16 % 7 = 3 samples; with a maximum of 512, a pick of 1001 gives
        // 490.
        const int size = (pick % 8 == 0) ? 1 + (int) (pick % 7) : 1 + (int) (pick % (unsigned) maxBlockSize);

        for (int i = 0; i < size; ++i)
        {
            phase += 0.0271;
            state = state * 1664525u + 1013904223u;
            const float noise = (float) (state >> 9) / 8388608.0f - 1.0f;
            const float x = (float) (0.6 * std::sin (phase) + 0.3 * std::sin (phase * 7.1)) + 0.05f * noise; // below full scale

            for (int ch = 0; ch < numChannels; ++ch)
                storage.setSample (ch, i, ch == 0 ? x : -x);
        }

        block.setDataToReferTo (storage.getArrayOfWritePointers(), numChannels, size);
        processor.processBlock (block, midi);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const float* out = block.getReadPointer (ch);

            for (int i = 0; i < size; ++i)
            {
                if (! std::isfinite (out[i]))
                    ++bad;
                else
                    peak = std::max (peak, std::abs (out[i]));
            }
        }

        nonFinite.store (bad, std::memory_order_relaxed);
        largest.store (peak, std::memory_order_relaxed);
        blocks.fetch_add (1, std::memory_order_relaxed);
    }
}
