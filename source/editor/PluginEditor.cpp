#include "PluginEditor.h"

#include "BinaryData.h"
#include "Look.h"
#include "plugin/PluginProcessor.h"

#include <future>
#include <system_error>

namespace
{
// Decodes one embedded PNG straight from the module's read-only data (no copy). A missing
// resource gives an invalid image, and every user of it has a fallback.
juce::Image loadEmbeddedImage (const char* data, int size)
{
    if (data == nullptr || size <= 0)
        return {};

    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}

/** One embedded image decoded on a short-lived worker thread of its own, while the thread that
    made the job goes on with other work; take() waits for it. The two film strips are nearly
    all of an editor's decoding work (about 36 million bytes of pixels, 100 ms and more), so
    they decode side by side with each other and with the rest of the editor's construction.
    When no thread can be started, take() decodes on the calling thread instead. */
class ImageDecodeJob
{
public:
    ImageDecodeJob (const char* imageData, int imageSize)
        : data (imageData)
        , size (imageSize)
    {
        try
        {
            decoded = std::async (std::launch::async, loadEmbeddedImage, data, size);
        }
        catch (const std::system_error&)
        {
        }
    }

    juce::Image take()
    {
        return decoded.valid() ? decoded.get() : loadEmbeddedImage (data, size);
    }

private:
    const char* data;
    int size;
    std::future<juce::Image> decoded; // its destructor waits for a job that was never taken
};

juce::Rectangle<int> nonNegative (int x, int y, int w, int h)
{
    return { x, y, std::max (0, w), std::max (0, h) };
}
} // namespace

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

    panelImage = loadEmbeddedImage (BinaryData::panel_metal_png, BinaryData::panel_metal_pngSize);

    inMeter.caption = "IN";
    inMeter.repaint();
    outMeter.caption = "OUT";
    outMeter.repaint();
    addAndMakeVisible (inMeter);
    addAndMakeVisible (outMeter);

    wordmarkImage = loadEmbeddedImage (BinaryData::logo_tovarin_png, BinaryData::logo_tovarin_pngSize);
    emblemImage = loadEmbeddedImage (BinaryData::logo_tvj_png, BinaryData::logo_tvj_pngSize);
    bypassButton.logo = emblemImage;
    bypassButton.repaint();
    addAndMakeVisible (bypassButton);

    auto& apvts = audioProcessor.apvts;
    bypassAttachment = std::make_unique<ButtonAttachment> (apvts, "bypass", bypassButton);

    setupKnob (inputKnob, inputLabel, "INPUT", "Ganancia de entrada (0 a +24 dB): empuja el circuito");
    setupKnob (driveKnob, driveLabel, "DRIVE", "Cantidad de caracter analogico (0 a 100%)");
    setupKnob (outputKnob, outputLabel, "OUTPUT", "Nivel de salida (-20 a +12 dB)");

    // The attachments give each knob its parameter's range, step, default (double-click) and
    // text conversions; the editor's own value display replaces the texts afterwards.
    inputAttachment = std::make_unique<SliderAttachment> (apvts, "input", inputKnob);
    driveAttachment = std::make_unique<SliderAttachment> (apvts, "drive", driveKnob);
    outputAttachment = std::make_unique<SliderAttachment> (apvts, "output", outputKnob);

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

    presetBox.setTextWhenNothingSelected ("Custom");
    presetBox.setTooltip ("Presets de fabrica y de usuario");
    presetBox.onChange = [this]
    { presetBoxChanged(); };

    addAndMakeVisible (presetBox);
    addAndMakeVisible (presetBackButton);
    addAndMakeVisible (presetNextButton);
    addAndMakeVisible (presetSaveButton);
    addAndMakeVisible (presetDeleteButton);
    presetBackButton.setTooltip ("Preset anterior");
    presetNextButton.setTooltip ("Preset siguiente");
    presetSaveButton.setTooltip ("Guardar preset de usuario");
    presetDeleteButton.setTooltip ("Borrar preset de usuario");
    presetBackButton.onClick = [this]
    { stepPreset (-1); };
    presetNextButton.onClick = [this]
    { stepPreset (+1); };
    presetSaveButton.onClick = [this]
    { onSaveClicked(); };
    presetDeleteButton.onClick = [this]
    { onDeleteClicked(); };

    presetNameEditor.setFont (TVJ::makeFont (14.0f, true, 0.0f));
    presetNameEditor.setJustification (juce::Justification::centredLeft);
    presetNameEditor.setSelectAllWhenFocused (true);
    presetNameEditor.setTextToShowWhenEmpty ("Preset name...", TVJ::Col::metalDark.withAlpha (0.6f));
    presetNameEditor.setInputRestrictions (40, {});
    presetNameEditor.onReturnKey = [this]
    { commitSave(); };
    presetNameEditor.onEscapeKey = [this]
    { hideSaveEditor(); };

    // JUCE reports a focus loss asynchronously, after the event that caused it. By then the
    // name editor may already be closed (a commit, Escape), or "OK" may be held down, its click
    // still to arrive. Closing in either case would undo that click, or overwrite "SAVED!"/"ERROR"
    // with "SAVE" before their ticks run out, so the late handler closes the editor only when it
    // is still open and the focus went somewhere else. While "OK" is held it looks again until
    // the button is let go: a press dragged off the button is no click, and the loss then stands.
    presetNameEditor.onFocusLost = [this]
    {
        if (presetNameEditor.isVisible() && presetSaveButton.isDown())
        {
            juce::Timer::callAfterDelay (50, [safe = juce::Component::SafePointer<BrisvaneEditor> (this)]
                                         {
                if (safe != nullptr && safe->presetNameEditor.onFocusLost != nullptr)
                    safe->presetNameEditor.onFocusLost(); });
            return;
        }

        if (nameEditorFocusLossShouldClose())
            hideSaveEditor();
    };
    addChildComponent (presetNameEditor);

    // Sliders and combo boxes copy some colours into their inner labels when those are made,
    // which happened before they had a parent with our look-and-feel; JUCE 7 does not tell a
    // component when a new parent brings a new look-and-feel, so tell every child once here.
    sendLookAndFeelChange();

    refreshPresetList();

    knobStripImage = knobStripJob.take();
    meterStripImage = meterStripJob.take();
    lookAndFeel.knobStrip = knobStripImage;

    // Both meters share the one decoded strip (juce::Image shares its pixels).
    inMeter.filmStrip = meterStripImage;
    inMeter.repaint();
    outMeter.filmStrip = meterStripImage;
    outMeter.repaint();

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
    panelImage = {};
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
    auto area = getLocalBounds();

    headerArea = area.removeFromTop (72);
    footerArea = area.removeFromBottom (40);
    area.removeFromTop (12);
    area = area.reduced (18, 0);

    presetBarArea = area.removeFromTop (32);
    area.removeFromTop (14);
    const auto meterArea = area.removeFromTop (240);
    area.removeFromTop (12);
    knobArea = area;

    // Two 190 × 240 meters with a 24 px gap, centred on the meter band.
    const int meterCentreX = meterArea.getX() + meterArea.getWidth() / 2;
    const int meterTop = meterArea.getY() + (meterArea.getHeight() - 240) / 2;
    inMeter.setBounds (meterCentreX - 202, meterTop, 190, 240);
    outMeter.setBounds (meterCentreX + 12, meterTop, 190, 240);

    // Knob row: the larger drive knob in the centre, input and output either side.
    auto row = knobArea.reduced (18, 14);
    const int columnWidth = std::min (190, row.getWidth() / 2);
    const int side = (row.getWidth() - columnWidth) / 2;

    juce::Rectangle<int> centre (row.getX() + side, row.getY(), columnWidth, row.getHeight());
    driveLabel.setBounds (centre.removeFromTop (20));
    driveKnob.setBounds (centre);

    auto left = row.removeFromLeft (side).reduced (8, 18);
    inputLabel.setBounds (left.removeFromTop (16));
    inputKnob.setBounds (left);

    auto right = row.removeFromRight (side).reduced (8, 18);
    outputLabel.setBounds (right.removeFromTop (16));
    outputKnob.setBounds (right);

    // Preset bar: < [box] > SAVE DELETE.
    auto bar = presetBarArea;
    presetDeleteButton.setBounds (bar.removeFromRight (92));
    bar.removeFromRight (6);
    presetSaveButton.setBounds (bar.removeFromRight (72));
    bar.removeFromRight (12);
    presetBackButton.setBounds (bar.removeFromLeft (34));
    presetNextButton.setBounds (bar.removeFromRight (34));
    presetBox.setBounds (bar.reduced (6, 0));
    presetNameEditor.setBounds (presetBox.getBounds());

    // The bypass emblem sits at the right of the footer, as wide as its aspect ratio asks.
    const int buttonHeight = std::max (0, footerArea.getHeight() - 8);
    const int buttonWidth = emblemImage.isValid()
                                ? juce::roundToInt ((float) buttonHeight * (float) emblemImage.getWidth() / (float) emblemImage.getHeight())
                                : 46;
    bypassButton.setBounds (footerArea.getX() + std::max (0, footerArea.getWidth() - 24) - buttonWidth,
                            footerArea.getY() + 4,
                            buttonWidth,
                            buttonHeight);
}

//==============================================================================
void BrisvaneEditor::paint (juce::Graphics& g)
{
    namespace Col = TVJ::Col;

    const auto bounds = getLocalBounds().toFloat();
    const float width = bounds.getWidth();
    const float height = bounds.getHeight();

    // Background: a dark vertical gradient, the brushed-metal plate over it, a vignette and a
    // light outer and dark inner bevel.
    g.setGradientFill (juce::ColourGradient (Col::bg, 0.0f, 0.0f, Col::panel, 0.0f, height, false));
    g.fillAll();

    if (panelImage.isValid())
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (panelImage, bounds, juce::RectanglePlacement::stretchToFit);

        const float cx = bounds.getX() + width / 2.0f;
        const float cy = bounds.getY() + height / 2.0f;
        g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, cx, cy, juce::Colours::black.withAlpha (0.55f), cx, -0.25f * height, true));
        g.fillRect (bounds);

        g.setColour (Col::metalLight.withAlpha (0.18f));
        g.drawRoundedRectangle (bounds.reduced (1.5f), 6.0f, 1.5f);

        g.setColour (juce::Colours::black.withAlpha (0.8f));
        g.drawRoundedRectangle (bounds.reduced (4.5f), 4.0f, 1.5f);
    }

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    // Wordmark at the left of the header, at most 220 px wide.
    if (wordmarkImage.isValid())
    {
        const int band = std::max (0, std::max (0, headerArea.getHeight() - 14) - 18);
        const float aspect = (float) wordmarkImage.getWidth() / (float) wordmarkImage.getHeight();
        float drawnWidth = aspect * (float) band;
        float drawnHeight = (float) band;

        if (drawnWidth > 220.0f)
        {
            drawnWidth = 220.0f;
            drawnHeight = 220.0f / aspect;
        }

        const float left = (float) headerArea.getX() + 24.0f;
        const int centreY = headerArea.getY() + 14 + band / 2;

        g.setOpacity (1.0f);
        g.drawImage (wordmarkImage, { left, (float) centreY - drawnHeight / 2.0f, drawnWidth, drawnHeight }, juce::RectanglePlacement::centred);
    }

    // Title and subtitle, right-aligned above the rule.
    g.setColour (Col::metalLight);
    g.setFont (TVJ::makeFont (22.0f, true, 0.3f));
    g.drawText ("BRISVANE",
                nonNegative (headerArea.getX(), headerArea.getY(), headerArea.getWidth() - 24, headerArea.getHeight() - 22),
                juce::Justification::bottomRight,
                true);

    g.setColour (Col::gold);
    g.setFont (TVJ::makeFont (10.0f, true, 0.35f));
    g.drawText ("ANALOG TONE SHAPER",
                nonNegative (headerArea.getX(), headerArea.getY(), headerArea.getWidth() - 24, headerArea.getHeight() - 8),
                juce::Justification::bottomRight,
                true);

    // Gold rule under the header, bright in the middle and fading out at both ends, with a
    // faint glow over it.
    {
        const float y = (float) (headerArea.getY() + headerArea.getHeight());
        const float x0 = 24.0f;
        const float x1 = width - 24.0f;

        juce::ColourGradient line (Col::gold.withAlpha (0.0f), x0, y, Col::gold.withAlpha (0.0f), x1, y, false);
        line.addColour (0.5, Col::goldBright);
        g.setGradientFill (line);
        g.fillRect (x0, y, width - 48.0f, 1.5f);

        juce::ColourGradient glow (Col::gold.withAlpha (0.0f), x0, y, Col::gold.withAlpha (0.0f), x1, y, false);
        glow.addColour (0.5, Col::gold.withAlpha (0.25f));
        g.setGradientFill (glow);
        g.fillRect (x0, y - 3.0f, width - 48.0f, 7.0f);
    }

    // The recessed panel behind the knobs, with a rim lit from the top left.
    {
        const auto k = knobArea.toFloat();

        g.setColour (juce::Colours::black.withAlpha (0.38f));
        g.fillRoundedRectangle (k, 8.0f);

        g.setGradientFill (juce::ColourGradient (Col::metalLight.withAlpha (0.35f), k.getX(), k.getY(), Col::metalDark.withAlpha (0.1f), k.getRight(), k.getBottom(), false));
        g.drawRoundedRectangle (k.getX() + 0.5f, k.getY() + 0.5f, std::max (0.0f, k.getWidth() - 1.0f), std::max (0.0f, k.getHeight() - 1.0f), 8.0f, 1.0f);

        g.setColour (juce::Colours::black.withAlpha (0.85f));
        g.fillRect (k.getX() + 8.0f, k.getY(), k.getWidth() - 16.0f, 2.0f);

        g.setColour (Col::metalLight.withAlpha (0.1f));
        g.fillRect (k.getX() + 8.0f, k.getY() + 2.0f, k.getWidth() - 16.0f, 1.0f);
    }

    // Maker and version in the footer.
    g.setColour (Col::metalDark.withAlpha (0.6f));
    g.setFont (TVJ::makeFont (11.0f, true, 0.2f));
    g.drawText ("TOVARIN  |  BRISVANE  v1.2",
                nonNegative (footerArea.getX() + 28, footerArea.getY(), footerArea.getWidth() - 28, footerArea.getHeight()),
                juce::Justification::centredLeft,
                true);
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
}

float BrisvaneEditor::meterBallistics (float level, float peak) noexcept
{
    // Attack closes 70 % of the gap per tick (≈ 28 ms), release 15 % (≈ 205 ms). A comparison
    // that fails on a NaN takes the release branch.
    if (peak > level)
        return level * 0.3f + peak * 0.7f;

    return level * 0.85f + peak * 0.15f;
}

int BrisvaneEditor::meterFrameForLevel (float level) noexcept
{
    if (! (level > 0.0f))
        return 0;

    const float db = std::max (20.0f * std::log10 (level), -60.0f);
    const float position = (db + 23.0f) / 23.0f;

    if (position < 0.0f)
        return 0;

    return juce::jlimit (0, 127, juce::roundToInt (std::min (position, 1.0f) * 127.0f));
}

void BrisvaneEditor::updateMeter (VUMeter& meter, float peak)
{
    meter.level = meterBallistics (meter.level, peak);

    const int frame = meterFrameForLevel (meter.level);

    // A steady level or silence repaints nothing.
    if (frame != meter.frameIndex)
    {
        meter.frameIndex = frame;
        meter.repaint();
    }
}

//==============================================================================
void BrisvaneEditor::runCaptionCountdowns()
{
    if (deleteCaptionTicks > 0 && --deleteCaptionTicks == 0)
    {
        deleteArmed = false;
        deleteArmedFor.clear();
        presetDeleteButton.setButtonText ("DELETE");
    }

    if (saveCaptionTicks > 0 && --saveCaptionTicks == 0)
        presetSaveButton.setButtonText ("SAVE");
}

void BrisvaneEditor::refreshPresetList()
{
    presetBox.clear (juce::dontSendNotification);

    presetBox.addSectionHeading ("FACTORY");
    const auto& factory = PresetManager::factory();

    for (size_t row = 0; row < factory.size(); ++row)
        presetBox.addItem (factory[row].name, (int) row + 1);

    const auto userNames = audioProcessor.presetManager.getUserPresetNames();

    if (! userNames.isEmpty())
    {
        presetBox.addSeparator();
        presetBox.addSectionHeading ("USER");

        for (int i = 0; i < userNames.size(); ++i)
            presetBox.addItem (userNames[i], 1001 + i);
    }

    selectCurrentPresetInBox();
}

void BrisvaneEditor::selectCurrentPresetInBox()
{
    const auto name = audioProcessor.presetManager.getActivePresetName();

    // Factory items come first, so a name that is both selects the factory item.
    for (int i = 0; i < presetBox.getNumItems(); ++i)
    {
        if (presetBox.getItemText (i) == name)
        {
            presetBox.setSelectedItemIndex (i, juce::dontSendNotification);
            return;
        }
    }

    presetBox.setSelectedId (0, juce::dontSendNotification);
}

void BrisvaneEditor::presetBoxChanged()
{
    const int id = presetBox.getSelectedId();

    if (id <= 0)
        return;

    if (id <= 1000)
        audioProcessor.presetManager.applyFactoryPreset (id - 1);
    else
        audioProcessor.presetManager.loadUserPreset (presetBox.getText());
}

void BrisvaneEditor::stepPreset (int delta)
{
    const int count = presetBox.getNumItems();

    if (count == 0)
        return;

    const int index = presetBox.getSelectedItemIndex();
    int candidate = index < 0 ? (delta > 0 ? 0 : count - 1)
                              : (index + delta + count) % count;

    for (int tried = 1; presetBox.getItemId (candidate) <= 0 && tried < count; ++tried)
        candidate = (candidate + delta + count) % count;

    if (presetBox.getItemId (candidate) > 0)
        presetBox.setSelectedItemIndex (candidate, juce::sendNotificationSync);
}

void BrisvaneEditor::onSaveClicked()
{
    // While the name editor is open this button is its "OK".
    if (presetNameEditor.isVisible())
    {
        commitSave();
        return;
    }

    auto& presets = audioProcessor.presetManager;
    const auto activeName = presets.getActivePresetName();

    presetNameEditor.setBounds (presetBox.getBounds());
    presetNameEditor.setText (presets.getUserPresetFile (activeName).existsAsFile() ? activeName : juce::String ("My Preamp"), false);
    presetNameEditor.setVisible (true);
    presetNameEditor.toFront (true);
    presetNameEditor.grabKeyboardFocus();
    presetNameEditor.selectAll();

    presetSaveButton.setButtonText ("OK");
}

void BrisvaneEditor::commitSave()
{
    auto& presets = audioProcessor.presetManager;
    const auto name = presets.makeUserPresetName (presetNameEditor.getText());

    presetNameEditor.setVisible (false);
    presetSaveButton.setButtonText ("SAVE");

    if (name.isEmpty())
        return;

    if (presets.saveUserPreset (name))
    {
        refreshPresetList();
        saveCaptionTicks = savedCaptionTicks;
        presetSaveButton.setButtonText ("SAVED!");
    }
    else
    {
        saveCaptionTicks = errorCaptionTicks;
        presetSaveButton.setButtonText ("ERROR");
    }

    repaint (presetBarArea);
}

void BrisvaneEditor::hideSaveEditor()
{
    presetNameEditor.setVisible (false);
    presetSaveButton.setButtonText ("SAVE");
}

bool BrisvaneEditor::nameEditorFocusLossShouldClose() const
{
    // Already closed by a commit or Escape: the caption is theirs now.
    if (! presetNameEditor.isVisible())
        return false;

    // The focus came back, or a click on "OK" is under way: that click commits the save.
    if (presetNameEditor.hasKeyboardFocus (true) || presetSaveButton.isDown())
        return false;

    return true;
}

void BrisvaneEditor::onDeleteClicked()
{
    auto& presets = audioProcessor.presetManager;
    const auto name = presets.getActivePresetName();

    if (! presets.getUserPresetFile (name).existsAsFile())
    {
        presetDeleteButton.setButtonText ("USER ONLY");
        deleteArmed = false;
        deleteArmedFor.clear();
        deleteCaptionTicks = userOnlyCaptionTicks;
        return;
    }

    if (deleteArmed && name == deleteArmedFor)
    {
        presets.deleteUserPreset (name);
        deleteArmed = false;
        deleteArmedFor.clear();
        deleteCaptionTicks = 0;
        presetDeleteButton.setButtonText ("DELETE");
        refreshPresetList();
        return;
    }

    // First click, or the active preset changed since the delete was armed: ask about this one.
    deleteArmed = true;
    deleteArmedFor = name;
    deleteCaptionTicks = sureCaptionTicks;
    presetDeleteButton.setButtonText ("SURE?");
}

//==============================================================================
juce::AudioProcessorEditor* BrisvaneProcessor::createEditor() { return new BrisvaneEditor (*this); }
