#include "PresetBrowserFixture.h"

#include "PresetBrowserXInput.h"

#include <gtest/gtest.h>

namespace PresetBrowserTesting
{
namespace
{
    // Where the window sits on the (window-manager-less) Xvfb screen.
    constexpr int windowX = 40;
    constexpr int windowY = 40;

    juce::File vendorFolder()
    {
        return TestEnvironment::presetFolder().getParentDirectory().getParentDirectory();
    }

    /** Makes every folder on the way writable again, so that it can be removed. */
    void makeWritable (const juce::File& f)
    {
        if (f.isDirectory())
        {
            f.setReadOnly (false, false);

            for (const auto& child : f.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
                makeWritable (child);
        }
    }
} // namespace

juce::File presetFile (const juce::String& fileNameWithoutExtension)
{
    return juce::File (TestEnvironment::presetFolder().getFullPathName() + "/" + fileNameWithoutExtension + ".tvpre");
}

juce::File writePresetFile (const juce::String& fileNameWithoutExtension, const Setting& s)
{
    juce::XmlElement root ("PARAMS");

    for (const auto& [id, value] : { std::pair{ "bypass", s.bypass }, { "input", s.input }, { "drive", s.drive }, { "output", s.output } })
    {
        auto* child = root.createNewChildElement ("PARAM");
        child->setAttribute ("id", id);
        child->setAttribute ("value", (double) value);
    }

    TestEnvironment::presetFolder().createDirectory();
    const auto file = presetFile (fileNameWithoutExtension);
    EXPECT_TRUE (root.writeTo (file)) << file.getFullPathName();
    return file;
}

void resetPresetFolder()
{
    makeWritable (vendorFolder());
    vendorFolder().deleteRecursively();
}

juce::StringArray presetFileNames()
{
    juce::StringArray names;

    for (const auto& f : TestEnvironment::presetFolder().findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        names.add (f.getFileName());

    names.sort (true);
    return names;
}

//==============================================================================
EditorWindow::EditorWindow()
    : plugin (std::make_unique<BrisvaneProcessor>())
{
    showEditor();
}

EditorWindow::~EditorWindow()
{
    closeEditor();
    plugin.reset();
}

void EditorWindow::reopenEditor()
{
    closeEditor();
    showEditor();
}

void EditorWindow::showEditor()
{
    editorComponent.reset (dynamic_cast<BrisvaneEditor*> (plugin->createEditorIfNeeded()));

    if (editorComponent == nullptr)
    {
        ADD_FAILURE() << "the processor made no BrisvaneEditor";
        return;
    }

    // Deterministic ticks: the test calls timerCallback itself.
    editorComponent->stopTimer();

    // Out of the way until the first event moves it: the real pointer decides what JUCE
    // thinks the mouse is over (buttons, popup menus).
    if (XInput::isAvailable())
        XInput::moveTo (1270, 1010);
    else
        juce::Desktop::setMousePosition ({ 1270, 1010 });

    editorComponent->setTopLeftPosition (windowX, windowY);
    editorComponent->addToDesktop (0);
    editorComponent->setVisible (true);
    editorComponent->toFront (true);

    const bool focused = TestEnvironment::pumpUntil ([this]
                                                     {
                                                             auto* p = editorComponent->getPeer();

                                                             if (p == nullptr || ! editorComponent->isShowing())
                                                                 return false;

                                                             if (! p->isFocused())
                                                                 p->grabFocus();

                                                             return p->isFocused(); },
                                                     5000);
    EXPECT_TRUE (focused) << "the editor's window never got the keyboard focus";
    settle();
}

void EditorWindow::closeEditor()
{
    // A popup refers to the box: close it first.
    juce::PopupMenu::dismissAllActiveMenus();
    settle();

    if (buttonHeld && XInput::isAvailable())
        XInput::releaseLeft();

    buttonHeld = false;
    editorComponent.reset();
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    settle();
}

juce::ComponentPeer& EditorWindow::peer()
{
    auto* p = editor().getPeer();
    jassert (p != nullptr);
    return *p;
}

void EditorWindow::settle()
{
    TestEnvironment::pumpMessages (20);
}

void EditorWindow::tick (int ticks)
{
    for (int i = 0; i < ticks; ++i)
        editor().timerCallback();
}

//==============================================================================
juce::Point<float> EditorWindow::centreInPeer (juce::Component& c)
{
    const auto local = editor().getLocalPoint (&c, c.getLocalBounds().getCentre());

    // The event must land on the component meant, not on something lying over it.
    auto* hit = editor().getComponentAt (local);
    EXPECT_TRUE (hit == &c || c.isParentOf (hit))
        << "the point " << local.toString() << " hits "
        << (hit != nullptr ? hit->getName() + " (" + typeid (*hit).name() + ")" : juce::String ("nothing"));

    return local.toFloat();
}

void EditorWindow::mouseEvent (juce::Point<float> positionInPeer, bool buttonDown)
{
    const auto screen = editor().localPointToGlobal (positionInPeer).roundToInt();

    if (XInput::isAvailable())
    {
        // Real X input: the server moves the pointer and presses the button, and JUCE's own
        // event handling turns that into mouse events. The caller runs the message loop.
        if (juce::Desktop::getMousePosition() != screen)
        {
            EXPECT_TRUE (XInput::moveTo (screen.x, screen.y));
        }

        if (buttonDown != buttonHeld)
        {
            EXPECT_TRUE (buttonDown ? XInput::pressLeft() : XInput::releaseLeft());
        }
    }
    else
    {
        // Without XTEST the events enter through the window's peer. The real pointer follows
        // them, because JUCE asks the X server where the mouse is for hover states and popups;
        // JUCE also reads the real (released) button now and then, which the check below catches.
        if (juce::Desktop::getMousePosition() != screen)
        {
            juce::Desktop::setMousePosition (screen);
            settle();
        }

        if (buttonDown && buttonHeld && ! juce::Desktop::getInstance().getMainMouseSource().isDragging())
            ADD_FAILURE() << "JUCE dropped the held mouse button";

        const auto mods = buttonDown ? juce::ModifierKeys::currentModifiers.withFlags (juce::ModifierKeys::leftButtonModifier)
                                     : juce::ModifierKeys::currentModifiers.withoutMouseButtons();
        juce::ModifierKeys::currentModifiers = mods;

        peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                 positionInPeer,
                                 mods,
                                 juce::MouseInputSource::defaultPressure,
                                 juce::MouseInputSource::defaultOrientation,
                                 juce::Time::currentTimeMillis());
    }

    lastPosition = positionInPeer;
    buttonHeld = buttonDown;
}

void EditorWindow::mouseDown (juce::Component& c)
{
    const auto position = centreInPeer (c);
    mouseEvent (position, false); // the move there, then the press
    mouseEvent (position, true);
}

void EditorWindow::mouseUp (juce::Component& c)
{
    // Released where the component is: when that is not where the button went down, the mouse
    // moves there first with the button held, as the X server reports it.
    const auto position = editor().getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();

    if (buttonHeld && position != lastPosition)
        mouseEvent (position, true);

    mouseEvent (position, false);
}

void EditorWindow::click (juce::Component& c)
{
    mouseDown (c);
    settle();
    mouseUp (c);
    settle();

    // Two clicks on one spot within JUCE's double-click time would count as a double click.
    juce::Thread::sleep (juce::MouseEvent::getDoubleClickTimeout() / 4);
}

void EditorWindow::drag (juce::Component& c, int dx, int dy)
{
    auto position = centreInPeer (c);
    mouseEvent (position, false);
    mouseEvent (position, true);
    settle();

    constexpr int steps = 8;
    const juce::Point<float> step ((float) dx / steps, (float) dy / steps);

    for (int i = 0; i < steps; ++i)
    {
        position += step;
        mouseEvent (position, true);
        settle();
    }

    mouseEvent (position, false);
    settle();
}

void EditorWindow::press (const juce::KeyPress& key)
{
    // The window with the X focus receives the key; JUCE hands it to the focused component,
    // or to the modal one (a popup menu) when that blocks it.
    peer().handleKeyPress (key);
    settle();
}

void EditorWindow::type (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        // JUCE's X peer reports letters with the upper-case key code and the character typed.
        const int keyCode = juce::CharacterFunctions::isLetter (c) ? (int) juce::CharacterFunctions::toUpperCase (c) : (int) c;
        peer().handleKeyPress (juce::KeyPress (keyCode, juce::ModifierKeys(), c));
    }

    settle();
}

//==============================================================================
juce::Component* EditorWindow::openPopup()
{
    click (box());

    TestEnvironment::pumpUntil ([]
                                { return juce::Component::getCurrentlyModalComponent() != nullptr; },
                                3000);
    settle();
    return juce::Component::getCurrentlyModalComponent();
}

void EditorWindow::chooseInBox (const juce::String& itemText)
{
    const int index = itemTexts().indexOf (itemText);

    if (index < 0)
    {
        ADD_FAILURE() << "no item \"" << itemText << "\" in the box";
        return;
    }

    chooseItemAt (index);
}

void EditorWindow::chooseItemAt (int target)
{
    const int current = box().getSelectedItemIndex();

    if (openPopup() == nullptr)
    {
        ADD_FAILURE() << "the box's popup did not open";
        return;
    }

    // The popup opens with the selected item highlighted, or none ("Custom"); Up and Down
    // move over items only, never headings or separators.
    const int steps = current < 0 ? target + 1 : target - current;
    const auto key = steps < 0 ? juce::KeyPress (juce::KeyPress::upKey) : juce::KeyPress (juce::KeyPress::downKey);

    for (int i = 0; i < std::abs (steps); ++i)
        peer().handleKeyPress (key);

    press (juce::KeyPress (juce::KeyPress::returnKey));

    EXPECT_TRUE (TestEnvironment::pumpUntil ([]
                                             { return juce::Component::getCurrentlyModalComponent() == nullptr; },
                                             3000));
    settle();
}

void EditorWindow::rechooseShownItem()
{
    if (openPopup() == nullptr)
    {
        ADD_FAILURE() << "the box's popup did not open";
        return;
    }

    press (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (TestEnvironment::pumpUntil ([]
                                             { return juce::Component::getCurrentlyModalComponent() == nullptr; },
                                             3000));
    settle();
}

//==============================================================================
Setting EditorWindow::setting() const
{
    auto raw = [this] (const char* id)
    { return plugin->apvts.getRawParameterValue (id)->load(); };
    return { raw ("input"), raw ("drive"), raw ("output"), raw ("bypass") };
}

juce::String EditorWindow::activeName() const
{
    return plugin->presetManager.getActivePresetName();
}

juce::String EditorWindow::shownText()
{
    return box().getSelectedId() == 0 ? box().getTextWhenNothingSelected() : box().getText();
}

juce::StringArray EditorWindow::itemTexts()
{
    juce::StringArray texts;

    for (int i = 0; i < box().getNumItems(); ++i)
        texts.add (box().getItemText (i));

    return texts;
}

juce::StringArray EditorWindow::menuEntries()
{
    juce::StringArray entries;

    for (juce::PopupMenu::MenuItemIterator it (*box().getRootMenu()); it.next();)
    {
        const auto& item = it.getItem();

        if (item.isSectionHeader)
            entries.add ("[" + item.text + "]");
        else if (item.isSeparator)
            entries.add ("---");
        else
            entries.add (item.text + " #" + juce::String (item.itemID));
    }

    return entries;
}
} // namespace PresetBrowserTesting
