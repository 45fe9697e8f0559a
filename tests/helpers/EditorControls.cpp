/*
 * Finds an editor's controls from outside by component type, range and name, then works them as a
 * user would. A test calls findControls first, checks isComplete, and only then hands the struct
 * to saveThroughEditor, which dereferences its pointers unchecked. The pointers are not owned and
 * last only as long as the editor.
 */
#include "EditorControls.h"

#include "TestEnvironment.h"

namespace EditorTest
{
bool EditorControls::isComplete() const noexcept
{
    return input != nullptr && drive != nullptr && output != nullptr && bypass != nullptr && presetBox != nullptr
           && back != nullptr && next != nullptr && save != nullptr && remove != nullptr && nameEditor != nullptr;
}

EditorControls findControls (juce::Component& editor)
{
    EditorControls c;

    // Only direct children are searched, and if two match the same slot the later one wins.
    for (auto* child : editor.getChildren())
    {
        if (auto* slider = dynamic_cast<juce::Slider*> (child))
        {
            const auto top = slider->getMaximum();

            // The range's upper end tells the sliders apart, by exact comparison; one with another
            // maximum is skipped and its pointer stays null.
            if (top == 24.0)
                c.input = slider;
            else if (top == 1.0)
                c.drive = slider;
            else if (top == 12.0)
                c.output = slider;
        }
        else if (auto* box = dynamic_cast<juce::ComboBox*> (child))
        {
            c.presetBox = box;
        }
        else if (auto* textEditor = dynamic_cast<juce::TextEditor*> (child))
        {
            c.nameEditor = textEditor;
        }
        else if (auto* textButton = dynamic_cast<juce::TextButton*> (child))
        {
            const auto name = textButton->getName();

            if (name == "<")
                c.back = textButton;
            else if (name == ">")
                c.next = textButton;
            else if (name == "SAVE")
                c.save = textButton;
            else if (name == "DELETE")
                c.remove = textButton;
        }
        else if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getName() == "Bypass")
        {
            // A TextButton never gets this far, since the branch above takes it whatever its name.
            c.bypass = button;
        }
    }

    return c;
}

juce::String saveThroughEditor (const EditorControls& c, const juce::String& name)
{
    // A click reaches the button as a posted message, as a real one does.
    c.save->triggerClick();
    TestEnvironment::pumpUntil ([&]
                                { return c.nameEditor->isVisible(); },
                                2000);

    c.nameEditor->setText (name, false);
    // The same button serves both steps: the first click brings up the name field, this one
    // confirms the name and hides it.
    c.save->triggerClick();
    TestEnvironment::pumpUntil ([&]
                                { return ! c.nameEditor->isVisible(); },
                                2000);

    return c.save->getButtonText();
}
} // namespace EditorTest
