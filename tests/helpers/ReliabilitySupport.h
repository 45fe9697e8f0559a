// What the reliability tests share: the editor's controls found as a user meets them, an audio
// thread that keeps a processor busy, the editor's save flow, and a strict check of a preset file.
#pragma once

#include "plugin/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <thread>

namespace Reliability
{
/** The editor's controls, found among its direct children by what they show or control. Any of
    them is nullptr when the editor does not have it. */
struct EditorControls
{
    juce::Slider* input = nullptr;  // the knob whose range ends at 24
    juce::Slider* drive = nullptr;  // ... at 1
    juce::Slider* output = nullptr; // ... at 12
    juce::Button* bypass = nullptr; // the component named "Bypass"
    juce::ComboBox* presetBox = nullptr;
    juce::TextButton* back = nullptr;
    juce::TextButton* next = nullptr;
    juce::TextButton* save = nullptr; // named "SAVE"; its caption changes, its name does not
    juce::TextButton* remove = nullptr;
    juce::TextEditor* nameEditor = nullptr;

    bool isComplete() const noexcept;
};

EditorControls findControls (juce::Component& editor);

/** Clicks SAVE, types the name and clicks OK, pumping the message loop as a user's clicks
    would. Returns the save button's caption afterwards ("SAVED!", "ERROR", or "SAVE" when the
    name was empty). */
juce::String saveThroughEditor (const EditorControls&, const juce::String& name);

/** Empty when the file is a complete user preset: XML with root "PARAMS" and exactly four
    "PARAM" children, one for each of "bypass", "input", "drive" and "output", each with a finite
    number as its value. Otherwise what is wrong with it. */
juce::String presetFileProblem (const juce::File&);

/** Empty when every "value" in the state blob's tree is a finite number; otherwise the first
    that is not. */
juce::String stateBlobProblem (const juce::MemoryBlock&);

//==============================================================================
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
} // namespace Reliability
