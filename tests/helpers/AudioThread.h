// A host's audio thread in a test: processBlock called back to back on a prepared processor while
// the test does other things on the message thread, or on threads of its own.
#pragma once

#include "plugin/PluginProcessor.h"

#include <atomic>
#include <thread>

/** A thread that calls processBlock back to back, as a host's audio callback does, on a
    prepared processor: block sizes vary pseudo-randomly from 1 to maxBlockSize, the input is a
    changing mix of tones and noise, and each output sample is checked for being finite. */
class AudioThread
{
public:
    AudioThread (BrisvaneProcessor&, int numChannels, int maxBlockSize, unsigned seed = 1);
    ~AudioThread();

    void start();
    void stop();

    long long getBlocksProcessed() const noexcept { return blocks.load(); }
    long long getNonFiniteSamples() const noexcept { return nonFinite.load(); }
    float getLargestMagnitude() const noexcept { return largest.load(); }

private:
    void run();

    BrisvaneProcessor& processor;
    const int numChannels, maxBlockSize;
    unsigned state;
    juce::AudioBuffer<float> storage;
    std::thread thread;
    std::atomic<bool> keepRunning{ false };
    std::atomic<long long> blocks{ 0 }, nonFinite{ 0 };
    std::atomic<float> largest{ 0.0f };
};
