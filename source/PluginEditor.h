// The plug-in's editor window.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class BrisvaneProcessor;

// TEMPORARY: a plain placeholder of the final size until the real panel, controls and meters
// are in. It holds no state of its own, so opening and closing it is always safe.
class BrisvaneEditor : public juce::AudioProcessorEditor
{
public:
    explicit BrisvaneEditor (BrisvaneProcessor&);
    ~BrisvaneEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrisvaneEditor)
};
