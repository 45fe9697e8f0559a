// The editor's controls, meters and preset bar as the component tree holds them: each child of
// the editor goes by a component ID. A part that is missing, or of another type, throws, and the
// test that asked for it fails.
#pragma once

#include "editor/LogoBypassButton.h"
#include "editor/VUMeter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <stdexcept>

namespace EditorParts
{
/** The child of the editor with this component ID, as the type it must be. */
template <typename Part>
Part& find (juce::Component& editor, juce::StringRef id)
{
    if (auto* part = dynamic_cast<Part*> (editor.findChildWithID (id)))
        return *part;

    throw std::logic_error ("the editor has no child \"" + juce::String (id).toStdString() + "\" of the type asked for");
}

inline LogoBypassButton& bypassButton (juce::Component& e) { return find<LogoBypassButton> (e, "bypassButton"); }
inline juce::Slider& inputKnob (juce::Component& e) { return find<juce::Slider> (e, "inputKnob"); }
inline juce::Slider& driveKnob (juce::Component& e) { return find<juce::Slider> (e, "driveKnob"); }
inline juce::Slider& outputKnob (juce::Component& e) { return find<juce::Slider> (e, "outputKnob"); }
inline juce::Label& inputLabel (juce::Component& e) { return find<juce::Label> (e, "inputLabel"); }
inline juce::Label& driveLabel (juce::Component& e) { return find<juce::Label> (e, "driveLabel"); }
inline juce::Label& outputLabel (juce::Component& e) { return find<juce::Label> (e, "outputLabel"); }

inline juce::ComboBox& presetBox (juce::Component& e) { return find<juce::ComboBox> (e, "presetBox"); }
inline juce::TextButton& backButton (juce::Component& e) { return find<juce::TextButton> (e, "presetBack"); }
inline juce::TextButton& nextButton (juce::Component& e) { return find<juce::TextButton> (e, "presetNext"); }
inline juce::TextButton& saveButton (juce::Component& e) { return find<juce::TextButton> (e, "presetSave"); }
inline juce::TextButton& deleteButton (juce::Component& e) { return find<juce::TextButton> (e, "presetDelete"); }
inline juce::TextEditor& nameEditor (juce::Component& e) { return find<juce::TextEditor> (e, "presetName"); }

inline VUMeter& inMeter (juce::Component& e) { return find<VUMeter> (e, "inMeter"); }
inline VUMeter& outMeter (juce::Component& e) { return find<VUMeter> (e, "outMeter"); }
} // namespace EditorParts
