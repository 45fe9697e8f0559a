// Test access to the editor's private members (the editor names BrisvaneEditorProbe its friend).
// The one definition of the probe in the test programs: every test that reaches inside the
// editor goes through these functions.
#pragma once

#include "editor/PluginEditor.h"

// Every function is static and hands back the member itself or a copy of its value, so the probe
// keeps no state of its own. What comes back as a non-const reference is the editor's live object:
// a test can change it as well as read it, and must not use it after the editor is deleted. A
// member renamed in the editor needs its new name only here, as tests use the probe's shorter
// names.
struct BrisvaneEditorProbe
{
    // Controls
    static LogoBypassButton& bypassButton (BrisvaneEditor& e) noexcept { return e.bypassButton; }
    static juce::Slider& inputKnob (BrisvaneEditor& e) noexcept { return e.inputKnob; }
    static juce::Slider& driveKnob (BrisvaneEditor& e) noexcept { return e.driveKnob; }
    static juce::Slider& outputKnob (BrisvaneEditor& e) noexcept { return e.outputKnob; }
    static juce::Label& inputLabel (BrisvaneEditor& e) noexcept { return e.inputLabel; }
    static juce::Label& driveLabel (BrisvaneEditor& e) noexcept { return e.driveLabel; }
    static juce::Label& outputLabel (BrisvaneEditor& e) noexcept { return e.outputLabel; }

    // Preset bar
    static juce::ComboBox& presetBox (BrisvaneEditor& e) noexcept { return e.presetBox; }
    static juce::TextButton& backButton (BrisvaneEditor& e) noexcept { return e.presetBackButton; }
    static juce::TextButton& nextButton (BrisvaneEditor& e) noexcept { return e.presetNextButton; }
    static juce::TextButton& saveButton (BrisvaneEditor& e) noexcept { return e.presetSaveButton; }
    static juce::TextButton& deleteButton (BrisvaneEditor& e) noexcept { return e.presetDeleteButton; }
    static juce::TextEditor& nameEditor (BrisvaneEditor& e) noexcept { return e.presetNameEditor; }

    // The caption state comes back by value from a const editor, so a test can watch it but not
    // set it. Ask again after each step, as an earlier result does not follow the editor.
    static int deleteCaptionTicks (const BrisvaneEditor& e) noexcept { return e.deleteCaptionTicks; }
    static bool deleteArmed (const BrisvaneEditor& e) noexcept { return e.deleteArmed; }
    static int saveCaptionTicks (const BrisvaneEditor& e) noexcept { return e.saveCaptionTicks; }

    // Meters
    static VUMeter& inMeter (BrisvaneEditor& e) noexcept { return e.inMeter; }
    static VUMeter& outMeter (BrisvaneEditor& e) noexcept { return e.outMeter; }

    // Images, look-and-feel and layout bands
    static juce::Image& wordmarkImage (BrisvaneEditor& e) noexcept { return e.wordmarkImage; }
    static juce::Image& emblemImage (BrisvaneEditor& e) noexcept { return e.emblemImage; }
    static juce::Image& panelImage (BrisvaneEditor& e) noexcept { return e.panelImage; }
    static juce::Image& knobStripImage (BrisvaneEditor& e) noexcept { return e.knobStripImage; }
    static juce::Image& meterStripImage (BrisvaneEditor& e) noexcept { return e.meterStripImage; }
    static TVJ::LookAndFeel& lookAndFeel (BrisvaneEditor& e) noexcept { return e.lookAndFeel; }

    // The bands are copies, so a rectangle kept from before a layout change still holds the old
    // bounds.
    static juce::Rectangle<int> headerArea (const BrisvaneEditor& e) noexcept { return e.headerArea; }
    static juce::Rectangle<int> presetBarArea (const BrisvaneEditor& e) noexcept { return e.presetBarArea; }
    static juce::Rectangle<int> knobArea (const BrisvaneEditor& e) noexcept { return e.knobArea; }
    static juce::Rectangle<int> footerArea (const BrisvaneEditor& e) noexcept { return e.footerArea; }
};
