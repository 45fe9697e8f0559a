// A real top-level window for the window tests: it shows an editor (in-process or hosted) at
// the top left of the screen, as large as the editor, the way a host's plug-in window does.
#pragma once

#include "TestEnvironment.h"

#include <juce_gui_basics/juce_gui_basics.h>

class EditorWindow final : public juce::Component
{
public:
    explicit EditorWindow (juce::Component& editorToShow)
        : editor (editorToShow)
    {
        setOpaque (true);
        addAndMakeVisible (editor);
        editor.setTopLeftPosition (0, 0);
        setBounds (0, 0, editor.getWidth(), editor.getHeight());
        addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        setVisible (true);
        toFront (false);
    }

    ~EditorWindow() override
    {
        removeChildComponent (&editor);
        removeFromDesktop();
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::black);
    }

    void childBoundsChanged (juce::Component*) override
    {
        setSize (editor.getWidth(), editor.getHeight());
    }

    /** Pumps the message loop until the window is on screen (or the time is up). */
    bool waitUntilShowing (int timeoutMilliseconds = 3000)
    {
        return TestEnvironment::pumpUntil ([this]
                                           { return getPeer() != nullptr && isShowing(); },
                                           timeoutMilliseconds);
    }

private:
    juce::Component& editor;

    JUCE_DECLARE_NON_COPYABLE (EditorWindow)
};
