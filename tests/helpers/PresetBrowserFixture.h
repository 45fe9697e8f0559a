// A real editor in a top-level window under X, driven as a user drives it. The mouse is real X
// input (XTEST), so JUCE's own event handling sees it and the X server's pointer and button state
// agree with it; without XTEST, mouse events enter through the window's ComponentPeer. Keys enter
// through the peer. The message loop runs between steps, so that JUCE's asynchronous messages
// (focus loss, Return, popup results) arrive as they would.
#pragma once

#include "EditorParts.h"
#include "TestEnvironment.h"
#include "editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include <memory>
#include <ostream>

namespace juce
{
// Readable failure messages for the values these tests compare.
inline void PrintTo (const StringArray& a, std::ostream* os) { *os << "{ " << a.joinIntoString (" | ") << " }"; }
inline void PrintTo (const Range<int>& r, std::ostream* os) { *os << "[" << r.getStart() << ", " << r.getEnd() << ")"; }
} // namespace juce

namespace PresetBrowserTesting
{
/** The four parameters in their own units: dB, 0..1, dB, 0 or 1. */
struct Setting
{
    float input = 0.0f;
    float drive = 0.0f;
    float output = 0.0f;
    float bypass = 0.0f;
};

/** The preset folder's file for a name, joined as the product joins it (no legal-name step). */
juce::File presetFile (const juce::String& fileNameWithoutExtension);

/** Writes a preset file as the product does: root PARAMS, one PARAM (id, value) per parameter. */
juce::File writePresetFile (const juce::String& fileNameWithoutExtension, const Setting&);

/** Removes the preset folder and what leads to it, so that a test starts with no user presets.
    Undoes a path that an earlier test turned into a file. */
void resetPresetFolder();

/** Names of the preset files in the folder, sorted. */
juce::StringArray presetFileNames();

//==============================================================================
class EditorWindow
{
public:
    /** A new processor and its editor, on the desktop at a fixed place, shown and focused. The
        editor's timer is stopped: ticks come only from tick(). */
    EditorWindow();
    ~EditorWindow();

    /** Closes the editor and opens a new one on the same processor, as a host does when the
        user closes and reopens the plug-in's window. */
    void reopenEditor();

    BrisvaneProcessor& processor() noexcept { return *plugin; }
    BrisvaneEditor& editor() noexcept { return *editorComponent; }
    juce::ComponentPeer& peer();

    // Widgets, found in the component tree by their IDs.
    juce::ComboBox& box() { return EditorParts::presetBox (editor()); }
    juce::TextButton& back() { return EditorParts::backButton (editor()); }
    juce::TextButton& next() { return EditorParts::nextButton (editor()); }
    juce::TextButton& save() { return EditorParts::saveButton (editor()); }
    juce::TextButton& del() { return EditorParts::deleteButton (editor()); }
    juce::TextEditor& nameEditor() { return EditorParts::nameEditor (editor()); }
    juce::Slider& driveKnob() { return EditorParts::driveKnob (editor()); }
    juce::Slider& inputKnob() { return EditorParts::inputKnob (editor()); }
    juce::Button& bypass() { return EditorParts::bypassButton (editor()); }

    //==============================================================================
    /** The mouse over the centre of the component (it must be the topmost one there, or
        inside it), then button down, then up, with the message loop run after each. */
    void click (juce::Component&);

    /** The halves of a click; the caller runs the message loop. A release over another
        component than the press drags there first. */
    void mouseDown (juce::Component&);
    void mouseUp (juce::Component&);

    /** A drag with the left button from the component's centre by (dx, dy) pixels, in steps. */
    void drag (juce::Component&, int dx, int dy);

    /** A key press to the focused component, then the message loop runs. */
    void press (const juce::KeyPress&);

    /** Each character as its own key press, as a keyboard types it. */
    void type (const juce::String&);

    /** Runs the message loop briefly (delivers posted messages). */
    static void settle();

    /** Ticks of the editor's timer (caption countdowns and meters), called directly. */
    void tick (int ticks = 1);

    //==============================================================================
    /** Opens the box's popup with a click and picks the item with the popup's own keys
        (Up/Down from the item it opens on, then Return), as a keyboard user does. */
    void chooseInBox (const juce::String& itemText);

    /** The same for the item at an index (headings and separators not counted). */
    void chooseItemAt (int index);

    /** Opens the popup and presses Return on the item it opens on: the shown item again. */
    void rechooseShownItem();

    //==============================================================================
    Setting setting() const;
    juce::String activeName() const;

    /** What the box shows: the selected item's text, or "Custom" when nothing is selected
        (drawn by the look-and-feel; the box's own text is then empty). */
    juce::String shownText();

    /** The box's items, headings and separators left out. */
    juce::StringArray itemTexts();

    /** The box's whole menu in order: "[HEADING]", "---" for a separator, "text #id" for an item. */
    juce::StringArray menuEntries();

private:
    void showEditor();
    void closeEditor();
    juce::Point<float> centreInPeer (juce::Component&);
    void mouseEvent (juce::Point<float> positionInPeer, bool buttonDown);
    juce::Component* openPopup();

    std::unique_ptr<BrisvaneProcessor> plugin;
    std::unique_ptr<BrisvaneEditor> editorComponent;
    juce::Point<float> lastPosition;
    bool buttonHeld = false;
};
} // namespace PresetBrowserTesting
