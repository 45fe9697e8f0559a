// The editor's controls found as a user meets them: among its direct children, by what they show
// or control, with no access to its members. Also the editor's save flow, clicked through.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace EditorTest
{
/** Any of them is nullptr when the editor does not have it. */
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
} // namespace EditorTest
