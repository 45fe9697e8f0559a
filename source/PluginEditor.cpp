/*
 * Paints one centred title on a flat background in a fixed-size window.
 */
#include "PluginEditor.h"

#include "PluginProcessor.h"

// TEMPORARY placeholder editor (see the header).
BrisvaneEditor::BrisvaneEditor (BrisvaneProcessor& p)
    : AudioProcessorEditor (p)
{
    setResizable (false, false);
    // JUCE expects an editor to have its size before its constructor ends.
    setSize (680, 620);
}

BrisvaneEditor::~BrisvaneEditor() = default;

void BrisvaneEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff0b0b0f));
    g.setColour (juce::Colour (0xffb8b8b8));
    g.setFont (16.0f);
    g.drawText ("BRISVANE", getLocalBounds(), juce::Justification::centred, true);
}

// There are no child components to lay out.
void BrisvaneEditor::resized() {}
