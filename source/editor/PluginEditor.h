// The plug-in's editor: a fixed 680 × 620 panel with the three knobs, the two VU meters, the
// emblem bypass switch and the preset bar, painted in brushed metal and gold.
#pragma once

#include "EditorLayout.h"
#include "EditorPanel.h"
#include "LogoBypassButton.h"
#include "TVJLookAndFeel.h"
#include "VUMeter.h"

#include <juce_audio_processors/juce_audio_processors.h>

class BrisvaneProcessor;

class BrisvaneEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    explicit BrisvaneEditor (BrisvaneProcessor&);
    ~BrisvaneEditor() override;

    /** Draws the panel behind the controls (EditorPanel), from the image of it that it keeps
        while the scale it is painted at, the editor's size, layout and images stay the same. */
    void paint (juce::Graphics&) override;
    void resized() override;

    /** Runs 30 times a second: the preset bar's caption countdowns, then the meters. */
    void timerCallback() override;
    static constexpr int timerHz = 30;

    /** "v" and the major and minor parts of a version number: "v1.2" for "1.2.0". The footer
        shows it for the build's version, BRISVANE_VERSION. */
    static juce::String versionCaption (juce::StringRef version);

    //==============================================================================
    // The preset bar (PresetBar.cpp). All of it runs on the message thread.

    /** Rebuilds the preset box (FACTORY rows, then USER files) and selects the active preset. */
    void refreshPresetList();

    /** Selects the item named like the active preset, or nothing ("Custom"); applies nothing. */
    void selectCurrentPresetInBox();

    /** Selects and applies the previous (−1) or next (+1) item, wrapping through the list. */
    void stepPreset (int delta);

    void onSaveClicked();
    void commitSave();
    void hideSaveEditor();
    void onDeleteClicked();

    static constexpr int savedCaptionTicks = 30;    // "SAVED!" for 1 s
    static constexpr int errorCaptionTicks = 60;    // "ERROR" for 2 s
    static constexpr int userOnlyCaptionTicks = 45; // "USER ONLY" for 1.5 s
    static constexpr int sureCaptionTicks = 90;     // "SURE?" for 3 s

    //==============================================================================
    // The meters' ballistics (MeterBallistics.cpp), pure functions of level and peak.

    /** The meter frame (0 … 127) for a smoothed peak level: −23 dB or less is frame 0, 0 dB and
        above frame 127, linear in dB between. */
    static int meterFrameForLevel (float level) noexcept;

    /** One tick of meter ballistics: fast attack towards a higher peak, slow release otherwise. */
    static float meterBallistics (float level, float peak) noexcept;

private:
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    void setupKnob (juce::Slider&, juce::Label&, const juce::String& labelText, const juce::String& tooltip);

    // The preset bar's private steps (PresetBar.cpp): its setup, made once by the constructor,
    // the box's change handler, the timer's caption countdowns and the focus-loss check.
    void setupPresetBar();
    void presetBoxChanged();
    void runCaptionCountdowns();
    bool nameEditorFocusLossShouldClose() const;

    void updateMeter (VUMeter&, float peak); // MeterBallistics.cpp

    TVJ::LookAndFeel lookAndFeel;
    BrisvaneProcessor& audioProcessor;

    EditorPanel panel; // with the plate and wordmark images

    juce::Image emblemImage;
    juce::Image knobStripImage;
    juce::Image meterStripImage;

    LogoBypassButton bypassButton;
    std::unique_ptr<ButtonAttachment> bypassAttachment;

    juce::Slider inputKnob, driveKnob, outputKnob;
    juce::Label inputLabel, driveLabel, outputLabel;
    std::unique_ptr<SliderAttachment> inputAttachment, driveAttachment, outputAttachment;

    juce::ComboBox presetBox;
    juce::TextButton presetBackButton{ "<" };
    juce::TextButton presetNextButton{ ">" };
    juce::TextButton presetSaveButton{ "SAVE" };
    juce::TextButton presetDeleteButton{ "DELETE" };
    juce::TextEditor presetNameEditor;

    int deleteCaptionTicks = 0;
    bool deleteArmed = false;
    int saveCaptionTicks = 0;

    // The preset a pending delete was armed for. A confirming click deletes only that preset;
    // if the active preset has changed meanwhile, the click asks again for the new one.
    juce::String deleteArmedFor;

    VUMeter inMeter, outMeter;

    EditorLayout layout;

    // The timer resamples the meters' frames a few per tick until all are kept (timerCallback).
    static constexpr int framesPreparedPerTick = 2;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrisvaneEditor)
};
