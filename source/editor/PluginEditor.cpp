// The editor's construction, layout, painting and timer. The preset bar's operations are in
// PresetBar.cpp, the meters' ballistics in MeterBallistics.cpp; the panel paints itself
// (EditorPanel.cpp) where EditorLayout puts its bands.
#include "PluginEditor.h"

#include "BinaryData.h"
#include "EditorImages.h"
#include "Look.h"
#include "plugin/PluginProcessor.h"
#include "state/ParameterIds.h"

//==============================================================================
BrisvaneEditor::BrisvaneEditor (BrisvaneProcessor& p)
    : AudioProcessorEditor (p)
    , audioProcessor (p)
{
    // Nothing reads the film strips before the first paint, so they are collected only once the
    // rest of the editor (the preset list included) is built.
    ImageDecodeJob knobStripJob (BinaryData::knob_strip_png, BinaryData::knob_strip_pngSize);
    ImageDecodeJob meterStripJob (BinaryData::vu_meter_png, BinaryData::vu_meter_pngSize);

    setLookAndFeel (&lookAndFeel);

    // paint() covers every pixel with opaque colour, so JUCE need not paint what lies behind the
    // editor (a host's wrapper fills its area black) within each meter's repaint.
    setOpaque (true);

    panel.plate = loadEmbeddedImage (BinaryData::panel_metal_png, BinaryData::panel_metal_pngSize);

    inMeter.caption = "IN";
    inMeter.repaint();
    outMeter.caption = "OUT";
    outMeter.repaint();
    addAndMakeVisible (inMeter);
    addAndMakeVisible (outMeter);

    panel.wordmark = loadEmbeddedImage (BinaryData::logo_tovarin_png, BinaryData::logo_tovarin_pngSize);
    emblemImage = loadEmbeddedImage (BinaryData::logo_tvj_png, BinaryData::logo_tvj_pngSize);
    bypassButton.logo = emblemImage;
    bypassButton.repaint();
    addAndMakeVisible (bypassButton);

    auto& apvts = audioProcessor.apvts;
    bypassAttachment = std::make_unique<ButtonAttachment> (apvts, ParameterIds::bypass, bypassButton);

    setupKnob (inputKnob, inputLabel, "INPUT", "Ganancia de entrada (0 a +24 dB): empuja el circuito");
    setupKnob (driveKnob, driveLabel, "DRIVE", "Cantidad de caracter analogico (0 a 100%)");
    setupKnob (outputKnob, outputLabel, "OUTPUT", "Nivel de salida (-20 a +12 dB)");

    // The attachments give each knob its parameter's range, step, default (double-click) and
    // text conversions; the editor's own value display replaces the texts afterwards.
    inputAttachment = std::make_unique<SliderAttachment> (apvts, ParameterIds::input, inputKnob);
    driveAttachment = std::make_unique<SliderAttachment> (apvts, ParameterIds::drive, driveKnob);
    outputAttachment = std::make_unique<SliderAttachment> (apvts, ParameterIds::output, outputKnob);

    inputKnob.textFromValueFunction = [] (double value)
    { return juce::String (value, 1) + " dB"; };

    driveKnob.textFromValueFunction = [] (double value)
    { return juce::String (juce::roundToInt (value * 100.0)) + " %"; };

    // "50", "50 %" and "50%" all mean half drive; the slider clamps to its range.
    driveKnob.valueFromTextFunction = [] (const juce::String& text)
    { return text.getDoubleValue() / 100.0; };

    outputKnob.textFromValueFunction = [] (double value)
    { return juce::String (value > 0.05 ? "+" : "") + juce::String (value, 1) + " dB"; };

    inputKnob.updateText();
    driveKnob.updateText();
    outputKnob.updateText();

    setupPresetBar();

    // Sliders and combo boxes copy some colours into their inner labels when those are made,
    // which happened before they had a parent with our look-and-feel; JUCE 7 does not tell a
    // component when a new parent brings a new look-and-feel, so tell every child once here.
    sendLookAndFeelChange();

    refreshPresetList();

    // Each child goes by a component ID, by which the component tree finds it.
    const std::pair<juce::Component*, const char*> ids[] = {
        { &inMeter, "inMeter" },
        { &outMeter, "outMeter" },
        { &bypassButton, "bypassButton" },
        { &inputKnob, "inputKnob" },
        { &inputLabel, "inputLabel" },
        { &driveKnob, "driveKnob" },
        { &driveLabel, "driveLabel" },
        { &outputKnob, "outputKnob" },
        { &outputLabel, "outputLabel" },
        { &presetBox, "presetBox" },
        { &presetBackButton, "presetBack" },
        { &presetNextButton, "presetNext" },
        { &presetSaveButton, "presetSave" },
        { &presetDeleteButton, "presetDelete" },
        { &presetNameEditor, "presetName" },
    };

    for (const auto& [child, id] : ids)
        child->setComponentID (id);

    knobStripImage = knobStripJob.take();
    meterStripImage = meterStripJob.take();
    lookAndFeel.knobStrip = knobStripImage;

    // Both meters share the one decoded strip (juce::Image shares its pixels), and, being of one
    // size, the frames they resample from it.
    inMeter.filmStrip = meterStripImage;
    inMeter.repaint();
    outMeter.filmStrip = meterStripImage;
    outMeter.repaint();
    outMeter.shareKeptFramesWith (inMeter);

    setSize (680, 620);
    startTimerHz (timerHz);
}

BrisvaneEditor::~BrisvaneEditor()
{
    setAlpha (0.0f);

    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating(); mm != nullptr && mm->isThisTheMessageThread())
        stopTimer();

    bypassAttachment.reset();

    lookAndFeel.knobStrip = {};
    panel = {};
    knobStripImage = {};
    meterStripImage = {};

    // No child may refer to the look-and-feel once the members start to go.
    setLookAndFeel (nullptr);
}

void BrisvaneEditor::setupKnob (juce::Slider& knob, juce::Label& label, const juce::String& labelText, const juce::String& tooltip)
{
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 90, 18);

    // 270° of travel, from 7:30 to 4:30, stopping at both ends.
    knob.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);

    if (tooltip.isNotEmpty())
        knob.setTooltip (tooltip);

    addAndMakeVisible (knob);

    label.setText (labelText, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setColour (juce::Label::textColourId, TVJ::Col::metalDark);
    addAndMakeVisible (label);
}

//==============================================================================
void BrisvaneEditor::resized()
{
    layout = EditorLayout::of (getLocalBounds(), emblemImage.getBounds());

    panel.header = layout.header;
    panel.knobs = layout.knobs;
    panel.footer = layout.footer;

    inMeter.setBounds (layout.inMeter);
    outMeter.setBounds (layout.outMeter);

    driveLabel.setBounds (layout.driveLabel);
    driveKnob.setBounds (layout.driveKnob);
    inputLabel.setBounds (layout.inputLabel);
    inputKnob.setBounds (layout.inputKnob);
    outputLabel.setBounds (layout.outputLabel);
    outputKnob.setBounds (layout.outputKnob);

    presetDeleteButton.setBounds (layout.presetDelete);
    presetSaveButton.setBounds (layout.presetSave);
    presetBackButton.setBounds (layout.presetBack);
    presetNextButton.setBounds (layout.presetNext);
    presetBox.setBounds (layout.presetBox);
    presetNameEditor.setBounds (layout.presetBox);

    bypassButton.setBounds (layout.bypass);
}

void BrisvaneEditor::paint (juce::Graphics& g)
{
    // The host's content scale times the display's is the scale the panel keeps its image at.
    panel.paint (g, getLocalBounds());
}

juce::String BrisvaneEditor::versionCaption (juce::StringRef version)
{
    const juce::String full (version);
    const int minorEnd = full.indexOfChar (full.indexOfChar ('.') + 1, '.');

    return "v" + (minorEnd < 0 ? full : full.substring (0, minorEnd));
}

//==============================================================================
void BrisvaneEditor::timerCallback()
{
    runCaptionCountdowns();

    // Take both peaks before touching either meter; each exchange also starts the next interval.
    const float inputPeak = audioProcessor.inputPeak.exchange (0.0f);
    const float outputPeak = audioProcessor.outputPeak.exchange (0.0f);

    updateMeter (inMeter, inputPeak);
    updateMeter (outMeter, outputPeak);

    // Once the meters have painted, the frames they have not shown yet are resampled a few per
    // tick (about 1 ms), so that no change of frame waits for one: two seconds after the editor
    // first paints every frame is kept, and this costs a comparison per tick.
    inMeter.prepareKeptFrames (framesPreparedPerTick);
    outMeter.prepareKeptFrames (framesPreparedPerTick);
}

//==============================================================================
juce::AudioProcessorEditor* BrisvaneProcessor::createEditor() { return new BrisvaneEditor (*this); }
