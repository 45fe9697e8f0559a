// A plain top-level window for a plug-in's editor, as a host's plug-in window holds it: at the
// top left of the screen, always the editor's size, black wherever the editor leaves anything
// uncovered. The window tests and brisvane-host's screenshot command show editors in it.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Hosting
{
class EditorWindow final : public juce::Component
{
public:
    /** Shows the editor (in-process or hosted) on the desktop at once. The editor must outlive
        the window. */
    explicit EditorWindow (juce::Component& editorToShow);
    ~EditorWindow() override;

    void paint (juce::Graphics&) override;
    void childBoundsChanged (juce::Component*) override;

    /** Runs the message loop until the window is on screen, or the time is up; whether it is. */
    bool waitUntilShowing (int timeoutMilliseconds = 3000);

private:
    juce::Component& editor;

    JUCE_DECLARE_NON_COPYABLE (EditorWindow)
};
} // namespace Hosting
