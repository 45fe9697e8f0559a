/*
 * Puts a borrowed editor component on the desktop and ties the window's size to it: a change of
 * the editor's bounds comes back through childBoundsChanged, which resizes the window to match.
 */
#include "EditorWindow.h"

namespace Hosting
{
EditorWindow::EditorWindow (juce::Component& editorToShow)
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

EditorWindow::~EditorWindow()
{
    // The editor belongs to whoever made it, and may live on after the window.
    removeChildComponent (&editor);
    removeFromDesktop();
}

void EditorWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void EditorWindow::childBoundsChanged (juce::Component*)
{
    setSize (editor.getWidth(), editor.getHeight());
}

bool EditorWindow::waitUntilShowing (int timeoutMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;

    while (getPeer() == nullptr || ! isShowing())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return getPeer() != nullptr && isShowing();

        // The peer is shown through messages, so the wait dispatches them in slices of 5 ms; a
        // plain sleep would hold up the very events it waits for.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return true;
}
} // namespace Hosting
